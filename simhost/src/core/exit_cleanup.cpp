// The table of paths removed at exit, and the handlers that remove them when a
// signal or the console ends the process. The handlers touch only this table of
// fixed arrays and call only async-signal-safe functions (unlink, rmdir, sigaction,
// raise); each entry is published by an atomic state, so a handler never reads an
// entry that is being written.
#include "simhost/exit_cleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>

#include "simhost/utf16_paths.h"
#else
#include <unistd.h>
#endif

namespace simhost {
namespace {

constexpr int kEntries = 64;
constexpr size_t kPathBytes = 4096;

enum EntryState : int { kFree = 0, kWriting = 1, kReady = 2 };

struct Entry {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};

Entry g_entries[kEntries];

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

void RemoveFile(const char* path) {
#if defined(_WIN32)
  DeleteFileW(WidePath(path).c_str());
#else
  unlink(path);
#endif
}

void RemoveFolder(const char* path) {
#if defined(_WIN32)
  RemoveDirectoryW(WidePath(path).c_str());
#else
  rmdir(path);
#endif
}

// Files first (a folder's removal fails while it holds one), then folders; a
// path of the wrong kind fails harmlessly. Entries stay registered: a second
// signal during the first's handler removes nothing twice that exists.
void RemoveEverything() {
  for (Entry& entry : g_entries) {
    if (entry.state.load() == kReady) RemoveFile(entry.path);
  }
  for (Entry& entry : g_entries) {
    if (entry.state.load() == kReady) RemoveFolder(entry.path);
  }
}

void RemoveAtNormalExit() { RemoveEverything(); }

#if defined(_WIN32)
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RemoveEverything();
      break;
    default:
      break;
  }
  return FALSE;  // the next handler (the system's) ends the process as before
}

void InstallHandlers() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }
#else
// The signals that end the process when something stops it or it crashes. The
// timer and user signals (SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2) are left
// alone although their default action ends the process too: profilers and test
// drivers install their own handlers for them, and one installed here first would
// keep theirs out (libFuzzer's run timer is SIGALRM).
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGXFSZ,
                              SIGSYS, SIGSEGV, SIGBUS, SIGILL,  SIGFPE,  SIGABRT};

extern "C" void OnEndingSignal(int signal) {
  const int saved = errno;
  RemoveEverything();
  // SA_RESETHAND has restored the default action: the signal, raised again, is
  // delivered when this handler returns and ends the process as it would have.
  raise(signal);
  errno = saved;
}

void InstallHandlers() {
  for (const int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction handler {};
    handler.sa_handler = &OnEndingSignal;
    sigemptyset(&handler.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&handler.sa_mask, other);
    handler.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(signal, &handler, nullptr);
  }
}
#endif

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(&RemoveAtNormalExit);
    InstallHandlers();
  });
}

}  // namespace

int RemoveAtExit(const std::string& path) {
  if (path.empty() || path.size() >= kPathBytes || path.find('\0') != std::string::npos) return -1;
  InstallOnce();
  for (int i = 0; i < kEntries; ++i) {
    int expected = kFree;
    if (!g_entries[i].state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(g_entries[i].path, path.c_str(), path.size() + 1);
    g_entries[i].state.store(kReady);
    return i;
  }
  return -1;
}

void ForgetAtExit(int handle) {
  if (handle < 0 || handle >= kEntries) return;
  g_entries[handle].state.store(kFree);
}

}  // namespace simhost
