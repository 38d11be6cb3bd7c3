#!/usr/bin/env bash
# Smoke tests of real windows on a virtual X display (xvfb-run), each run in
# its own temporary HOME and XDG folders:
#   smoke.sh scheme SCHEME_PROBE
#       the app:// page calls plain HTTP on another address and keeps its
#       browser storage from one run to the next
#   smoke.sh window VELMOR X11_WINDOW_PROBE
#       the program's window on a first run (no role file: no database) and
#       on a primary (database opened, page drawn, the web engine's helpers
#       holding none of its sockets); it opens no larger than the screen;
#       closing it exits 0
#   smoke.sh signin VELMOR X11_WINDOW_PROBE COMMAND_BRIDGE
#       a shop set up through the command bridge (primary role, business name,
#       first owner with PIN 123456); the program shows the PIN screen, the
#       six digits are typed into its window, and the application's shell is
#       drawn in its place
# Exits 77, which the test runner counts as skipped, when xvfb-run (or for
# signin, xdotool) is missing.
set -euo pipefail

mode=${1:?mode}
shift

if [[ -z "${SMOKE_ON_VIRTUAL_DISPLAY:-}" ]]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed (Debian package xvfb); skipping"
    exit 77
  fi
  export SMOKE_ON_VIRTUAL_DISPLAY=1
  # A laptop's screen, smaller than the window's own 1920×1080: the window
  # must open small enough to be seen whole, and a screenshot sees all of it.
  exec xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" bash "$0" "$mode" "$@"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/smoke-$mode.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch/home
export XDG_DATA_HOME=$scratch/data
export XDG_CACHE_HOME=$scratch/cache
export XDG_CONFIG_HOME=$scratch/config
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# No accessibility bus on a virtual display; without this GTK waits for one.
export NO_AT_BRIDGE=1
# GTK and WebKit keep caches until the process ends by design; a sanitized
# build's leak checker leaves those out and still checks the rest.
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0

failures=0
pass() { echo "pass: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits up to $2 seconds for process $1 to end and sets exit_status to its
# status, or to "running" after killing it when it did not end in time. Not
# run in a subshell: only the shell that started the process can wait for it.
wait_for_exit() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      exit_status=0
      wait "$pid" || exit_status=$?
      return
    fi
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit_status=running
}

# Waits up to $2 seconds for file $1 to exist.
wait_for_file() {
  local file=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    [[ -e $file ]] && return 0
    sleep 0.1
  done
  return 1
}

show_log() {
  echo "--- $1"
  cat "$1" || true
  echo "---"
}

# The window opens at 1920×1080 or at the screen's size, whichever is
# smaller (without a window manager the work area is the whole screen).
check_window_size() {
  local probe=$1 title=$2 sizes window screen
  if ! sizes=$("$probe" size "$title" --timeout 5); then
    fail "could not read the size of the window"
    return
  fi
  read -r window screen <<<"$sizes"
  local screen_width=${screen%x*} screen_height=${screen#*x}
  local expected="$((screen_width < 1920 ? screen_width : 1920))x$((screen_height < 1080 ? screen_height : 1080))"
  if [[ $window == "$expected" ]]; then
    pass "the window opened at $window on a $screen screen"
  else
    fail "the window opened at $window on a $screen screen, not at $expected"
  fi
}

# Keeps a picture for review when the test runner asks for them.
keep_picture() {
  local picture=$1 name=$2
  if [[ -n ${SMOKE_ARTIFACTS:-} && -e $picture ]]; then
    mkdir -p "$SMOKE_ARTIFACTS"
    cp "$picture" "$SMOKE_ARTIFACTS/$name"
  fi
}

scheme_case() {
  local probe=$1 folder=$scratch/probe-data
  mkdir -p "$folder"
  if "$probe" --data-dir "$folder" --write first-run --expect-nothing; then
    pass "first run: fetch across origins, storage written"
  else
    fail "first run of the scheme probe"
  fi
  if "$probe" --data-dir "$folder" --write second-run --expect first-run; then
    pass "second run read what the first wrote"
  else
    fail "second run of the scheme probe"
  fi
  if [[ -n $(find "$folder/web" -type f 2>/dev/null) ]]; then
    pass "the browser storage lies in the data folder"
  else
    fail "nothing was stored under $folder/web"
  fi
}

window_case() {
  local velmor=$1 probe=$2 title=Velmor
  local folder=$XDG_DATA_HOME/com.velmor.app
  local database=$folder/harbek.sqlite
  local pid colours exit_status

  echo "start 1: no role file"
  "$velmor" >"$scratch/first.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if "$probe" find "$title" --timeout 60 >/dev/null; then
    pass "a window titled $title appeared"
  else
    fail "no window titled $title"
  fi
  check_window_size "$probe" "$title"
  if [[ ! -e $database ]]; then pass "no database on a first run"; else fail "a first run created $database"; fi
  "$probe" close "$title" --timeout 5 || fail "could not ask the window to close"
  wait_for_exit "$pid" 30
  if [[ $exit_status == 0 ]]; then pass "exit status 0 after the window closed"; else fail "exit status $exit_status"; fi
  if [[ ! -e $database ]]; then pass "still no database after exit"; else fail "$database exists after a first run"; fi
  [[ $failures == 0 ]] || show_log "$scratch/first.log"

  echo "start 2: primary role file"
  mkdir -p -m 0700 "$folder"
  # As the program writes the file for a primary.
  printf '{\n  "role": "primary"\n}' >"$folder/terminal_config.json"
  chmod 0600 "$folder/terminal_config.json"
  "$velmor" >"$scratch/second.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if "$probe" find "$title" --timeout 60 >/dev/null; then
    pass "a window titled $title appeared"
  else
    fail "no window titled $title"
  fi
  if wait_for_file "$database" 20; then pass "the database was opened"; else fail "no $database"; fi
  local picture=$scratch/window.ppm
  if colours=$("$probe" shot "$title" "$picture" --min-colours 10 --timeout 30); then
    pass "the window shows a drawn page ($colours colours)"
  else
    fail "the window looks blank (${colours:-no} colours)"
  fi
  keep_picture "$picture" primary-window.ppm
  check_children_hold_no_sockets "$pid"
  "$probe" close "$title" --timeout 5 || fail "could not ask the window to close"
  wait_for_exit "$pid" 30
  if [[ $exit_status == 0 ]]; then pass "exit status 0 after the window closed"; else fail "exit status $exit_status"; fi
  [[ $failures == 0 ]] || show_log "$scratch/second.log"
}

# The sockets process $1 holds, one "socket:[inode]" a line.
sockets_of() {
  local fd
  for fd in /proc/"$1"/fd/*; do readlink "$fd" 2>/dev/null || true; done | grep '^socket:' | sort -u || true
}

# The web engine's helper processes run beside the window; none of them may
# hold one of the program's own sockets (its network listener above all),
# or a restart of the program finds its port taken.
check_children_hold_no_sockets() {
  local pid=$1 children child shared own
  own=$(sockets_of "$pid")
  children=$(ps -o pid= --ppid "$pid" | tr -d ' ' || true)
  if [[ -z $children ]]; then
    fail "the window runs no helper processes to look at"
    return
  fi
  for child in $children; do
    shared=$(comm -12 <(echo "$own") <(sockets_of "$child"))
    if [[ -z $shared ]]; then
      pass "helper $(cat /proc/"$child"/comm 2>/dev/null) holds none of the program's sockets"
    else
      fail "helper $(cat /proc/"$child"/comm 2>/dev/null) holds the program's sockets: $shared"
    fi
  done
}

signin_case() {
  local velmor=$1 probe=$2 bridge=$3 title=Velmor
  local folder=$XDG_DATA_HOME/com.velmor.app
  local pid port window colours exit_status i
  if ! command -v xdotool >/dev/null; then
    echo "xdotool is not installed (Debian package xdotool); skipping"
    exit 77
  fi

  echo "the shop, set up through the command bridge"
  "$bridge" --data-dir "$folder" --port 0 >"$scratch/bridge.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for ((i = 0; i < 100; i++)); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1://p' "$scratch/bridge.log")
    [[ -n $port ]] && break
    sleep 0.1
  done
  if [[ -z $port ]]; then
    fail "the command bridge did not start"
    show_log "$scratch/bridge.log"
    return
  fi
  local step command arguments reply
  local steps=(
    'confirm_primary_setup {}'
    'update_settings {"settings":{"business_name":"Hodan Traders"}}'
    'create_first_user {"input":{"name":"Amina","pin":"123456"}}'
  )
  for step in "${steps[@]}"; do
    command=${step%% *} arguments=${step#* }
    if reply=$(curl -sS --fail-with-body -X POST -H 'Content-Type: application/json' --data "$arguments" \
      "http://127.0.0.1:$port/invoke/$command" 2>&1); then
      pass "$command answered $reply"
    else
      fail "$command answered $reply"
    fi
  done
  kill "$pid"
  wait_for_exit "$pid" 10
  [[ $failures == 0 ]] || return

  echo "signing in to the program"
  "$velmor" >"$scratch/velmor.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  if window=$("$probe" find "$title" --timeout 60); then
    pass "a window titled $title appeared"
  else
    fail "no window titled $title"
    show_log "$scratch/velmor.log"
    return
  fi
  local pin_screen=$scratch/pin-screen.ppm signed_in=$scratch/signed-in.ppm
  if colours=$("$probe" shot "$title" "$pin_screen" --min-colours 10 --settled --timeout 60); then
    pass "the PIN screen is drawn and still ($colours colours)"
  else
    fail "no settled PIN screen (${colours:-no} colours)"
  fi
  keep_picture "$pin_screen" signin-pin-screen.ppm

  # Typed as a person would, through the X server into the focused window.
  if xdotool windowfocus --sync "$((window))" && xdotool type --delay 150 123456; then
    pass "typed the PIN into the window"
  else
    fail "could not type into the window"
  fi
  # The PIN's dots filling in or a refusal's line change a few pixels; the
  # shell in place of the PIN screen changes a good part of them.
  local seen
  if seen=$("$probe" shot "$title" "$signed_in" --min-colours 10 --settled --differs-from "$pin_screen" \
    --min-share 0.2 --timeout 60); then
    pass "the shell is drawn after the PIN (a share of ${seen##*$'\n'} of the pixels changed)"
  else
    fail "the window still looks like the PIN screen (a share of ${seen##*$'\n'} of the pixels changed)"
  fi
  keep_picture "$signed_in" signin-shell.ppm

  "$probe" close "$title" --timeout 5 || fail "could not ask the window to close"
  wait_for_exit "$pid" 30
  if [[ $exit_status == 0 ]]; then pass "exit status 0 after the window closed"; else fail "exit status $exit_status"; fi
  [[ $failures == 0 ]] || show_log "$scratch/velmor.log"
}

for program in "$@"; do
  [[ -x $program ]] || { echo "FAIL: $program is not a built program"; exit 1; }
done

case $mode in
  scheme) scheme_case "$@" ;;
  window) window_case "$@" ;;
  signin) signin_case "$@" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

echo "$failures failed"
[[ $failures == 0 ]]
