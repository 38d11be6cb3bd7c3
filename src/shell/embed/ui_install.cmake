# Installs the interface's npm packages with `npm ci` unless node_modules
# already matches package-lock.json. Run as:
#   cmake -DUI_DIR=ui [-DNPM=npm] -P ui_install.cmake
# or include() it and call ui_install(<ui dir> <npm>).
cmake_minimum_required(VERSION 3.25)

function(ui_install ui_dir npm)
  set(lock "${ui_dir}/package-lock.json")
  if(NOT EXISTS "${lock}")
    message(FATAL_ERROR "${lock} is missing; the interface's packages cannot be installed reproducibly")
  endif()
  file(SHA256 "${lock}" lock_hash)
  # Written after a successful install: the digest of the lock it installed.
  set(stamp "${ui_dir}/node_modules/.installed-lock-sha256")
  # npm's own record of what node_modules holds, written after each install.
  set(npm_record "${ui_dir}/node_modules/.package-lock.json")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" installed_hash)
    if(installed_hash STREQUAL lock_hash)
      return()
    endif()
  elseif(EXISTS "${npm_record}" AND NOT "${lock}" IS_NEWER_THAN "${npm_record}")
    # Installed by hand after the lock last changed: take it as current.
    file(WRITE "${stamp}" "${lock_hash}")
    return()
  endif()
  message(STATUS "Installing the interface's packages (npm ci)")
  execute_process(COMMAND "${npm}" ci --no-audit --no-fund
                  WORKING_DIRECTORY "${ui_dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci failed in ${ui_dir} (status ${status})")
  endif()
  file(WRITE "${stamp}" "${lock_hash}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED UI_DIR)
    message(FATAL_ERROR "pass -DUI_DIR=<the interface's folder>")
  endif()
  if(NOT DEFINED NPM)
    set(NPM npm)
  endif()
  ui_install("${UI_DIR}" "${NPM}")
endif()
