// Files and folders that must not outlive the process: plug-in copies, their
// private folder, an output being written. Each is registered while it exists
// and removed however the process ends: at exit, and on a signal that stops it
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGXFSZ) or a crash's
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS) by a handler that removes them
// and then lets the signal end the process as it would have; under Windows on
// Ctrl-C, Ctrl-Break and the console's closing. Timer and user signals are left
// to the tools that use them. A signal that already has a handler (a sanitizer's, a fuzzer's, or
// SIG_IGN) keeps it. Under Windows a library that is still loaded cannot be
// deleted: its copy is left to the next start's removal of stale folders.
#pragma once

#include <string>

namespace simhost {

// Registers path (a file, or an empty folder) for removal. Returns a handle for
// ForgetAtExit, or -1 when the table is full (the path is then not removed).
// Files are removed before folders. Safe from any thread.
int RemoveAtExit(const std::string& path);

// The path was removed, or is to be kept: no longer removed at exit.
void ForgetAtExit(int handle);

}  // namespace simhost
