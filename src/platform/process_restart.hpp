// Starting the program again in place of the running one (after a staged
// restore or an update). The restart replaces the process image and keeps
// the process: whatever started the program keeps watching the same process
// and gets its exit status, and no thread of the old run is left to touch
// the database or the network port while the new run takes them over. What
// the old image leaves behind must therefore go first: its child processes
// (the web engine's helpers, which the new image knows nothing of and would
// never reap) and every descriptor it holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace shop::platform {

// The processes whose parent is this one, running or not yet reaped.
std::vector<pid_t> child_processes();

// Asks every child process to end, kills those still running after `grace`,
// and reaps them all, so none is left as a zombie. Returns the children that
// could not be reaped (stuck in the kernel even after SIGKILL).
std::vector<pid_t> end_child_processes(std::chrono::milliseconds grace);

// Runs `program` with `arguments` (the first being the program's name as
// started) in place of this process, after ending the child processes and
// marking every descriptor above standard error close-on-exec. Returns only
// when the program cannot be started, with the reason; the children are left
// alone when the program is not there to be run.
std::string restart_in_place(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace shop::platform
