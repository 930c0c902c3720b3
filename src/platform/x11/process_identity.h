#pragma once

#include <string>
#include <string_view>

#include "platform/process.h"

namespace dowsel::platform::x11 {

// An application whose process Dowsel may not signal (the server could not name it, or it runs on another
// machine) gets an id of its own from here up. Linux hands out pids below 2^22, so such an id never names a
// process: were it ever passed to kill() it would fail, where a negative id would name a process group.
inline constexpr ProcessId firstWindowsOnlyApp = ProcessId{1} << 30;
inline constexpr bool isWindowsOnly(ProcessId app) { return app >= firstWindowsOnlyApp; }

// Whether the process belongs to the user running Dowsel: another user's process is never ours to quit.
bool ownedByUs(ProcessId pid);

// Whether a process's /proc/PID/status text shows a handler for the signal (its SigCgt mask).
bool catchesSignal(std::string_view status, int signal);
// The same for a running process; false when its status cannot be read.
bool catchesSignal(ProcessId pid, int signal);

// Whether a command name is that of a program that carries other machines' X clients to this display (ssh -X).
bool isForwarderName(std::string_view command);
// The same for a running process, by its command name and its executable's file name.
bool isForwarder(ProcessId pid);

// Whether a window's WM_CLIENT_MACHINE names this machine, whose host name is given. None set: this machine (the
// server named a local process). A host's short and full names are the same machine; case does not count.
bool isThisMachine(std::string_view clientMachine, std::string_view hostName);
// This machine's host name.
std::string hostName();

}  // namespace dowsel::platform::x11
