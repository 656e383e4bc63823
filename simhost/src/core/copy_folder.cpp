// The private folder for plug-in copies, and the removal of stale ones.
#include "copy_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "simhost/exit_cleanup.h"

#if defined(_WIN32)
#include <windows.h>

#include "simhost/utf16_paths.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace simhost {
namespace {

// kwz-plugin-copies-PID-UNIQUE: the process that made it, and what makes it unique.
const char kFolderPrefix[] = "kwz-plugin-copies-";

// The process id in a folder name of ours, or 0 when the name is not ours.
unsigned long OwnerProcess(const std::string& name) {
  // The prefix's length, without the array's terminating null.
  const size_t prefix = sizeof kFolderPrefix - 1;
  if (name.compare(0, prefix, kFolderPrefix) != 0) return 0;
  size_t i = prefix;
  unsigned long process = 0;
  // Reads at most 10 digits as the process id.
  while (i < name.size() && i < prefix + 10 && name[i] >= '0' && name[i] <= '9') {
    process = process * 10 + static_cast<unsigned long>(name[i] - '0');
    ++i;
  }
  // Refuses a name with no digits, no '-' after them, nothing after the '-', or more than 16
  // characters after it. For "kwz-plugin-copies-123-abc", i stops at 21 (the '-'), size 25 - 21 =
  // 4, and 123 is returned. A process id of 0 reads as not ours.
  if (i == prefix || i + 1 >= name.size() || name[i] != '-' || name.size() - i > 17) return 0;
  // The part after the '-' may hold only ASCII letters and digits.
  for (++i; i < name.size(); ++i) {
    const char c = name[i];
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!plain) return 0;
  }
  return process;
}

#if defined(_WIN32)

std::string TemporaryRoot() {
  wchar_t buffer[MAX_PATH + 2];
  // GetTempPathW answers with a length larger than the buffer when the path does not fit. That
  // case and failure both fall back to the current folder.
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH + 1) return ".\\";
  return Utf8Path(std::wstring(buffer, length));  // ends with a backslash
}

bool ProcessIsGone(unsigned long process) {
  HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  // Only "no such process" counts as gone. Other failures, such as a denied access, leave the
  // folder alone.
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(handle, &code) != 0 && code != STILL_ACTIVE;
  CloseHandle(handle);
  return ended;
}

void RemoveStaleFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Subfolders and reparse points are not entered or deleted. If any remain, RemoveDirectoryW
      // fails and the folder stays.
      if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
      }
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

void RemoveStaleFolders(const std::string& root) {
  const std::wstring wideRoot = WidePath(root);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((wideRoot + WidePath(kFolderPrefix) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Reparse points are excluded, so a link named like one of ours is never followed.
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    const unsigned long process = OwnerProcess(Utf8Path(found.cFileName));
    // The current process's own folders are never removed, even ones this process made earlier.
    if (folder && process != 0 && process != GetCurrentProcessId() && ProcessIsGone(process)) {
      RemoveStaleFolder(wideRoot + found.cFileName);
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

bool MakeFolder(const std::string& root, std::string& folder, std::string& reason) {
  // A new name until one is free: the folder inherits the temporary folder's
  // permissions, which are the user's own.
  const std::string stem = root + kFolderPrefix + std::to_string(GetCurrentProcessId()) + "-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    // The suffix is decimal and below 1000000, so the name passes OwnerProcess's rules.
    folder = stem + std::to_string((GetTickCount() + attempt * 7919u) % 1000000u);
    if (CreateDirectoryW(WidePath(folder).c_str(), nullptr) != 0) return true;
    // Any error other than a taken name ends the attempts at once. The reason reports the last
    // error.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  reason = "Windows error " + std::to_string(GetLastError());
  return false;
}

#else

std::string TemporaryRoot() {
  const char* variable = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset. The slash added next lets names be appended directly.
  std::string root = variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
  if (root.back() != '/') root += '/';
  return root;
}

bool ProcessIsGone(unsigned long process) {
  // A larger value cannot be a pid_t, so such a folder is treated as still in use.
  if (process > static_cast<unsigned long>(INT32_MAX)) return false;
  // Signal 0 only tests for the process. EPERM (a process of another user) is not ESRCH, so it
  // counts as alive.
  return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

// Removes the files directly inside folder and then the folder, through a
// descriptor of the folder itself: a symbolic link put in its place is not
// followed, and nothing outside it is touched.
void RemoveStaleFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  // Only a folder owned by the current user is emptied.
  if (fstat(descriptor, &status) != 0 || status.st_uid != getuid()) {
    close(descriptor);
    return;
  }
  // On success the stream owns the descriptor and closedir closes it. On failure it is still ours
  // to close.
  DIR* entries = fdopendir(descriptor);
  if (entries == nullptr) {
    close(descriptor);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      // A flags value of 0 removes only non-directories. A subfolder stays, and the rmdir below
      // then fails.
      unlinkat(dirfd(entries), entry->d_name, 0);
    }
  }
  closedir(entries);
  rmdir(folder.c_str());
}

void RemoveStaleFolders(const std::string& root) {
  DIR* entries = opendir(root.c_str());
  if (entries == nullptr) return;
  const unsigned long self = static_cast<unsigned long>(getpid());
  while (const dirent* entry = readdir(entries)) {
    const unsigned long process = OwnerProcess(entry->d_name);
    if (process == 0 || process == self) continue;
    const std::string folder = root + entry->d_name;
    struct stat status {};
    // lstat, so a symbolic link with our naming is not taken for a folder.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) continue;
    if (ProcessIsGone(process)) RemoveStaleFolder(folder);
  }
  closedir(entries);
}

bool MakeFolder(const std::string& root, std::string& folder, std::string& reason) {
  std::string name = root + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(&name[0]) == nullptr) {  // mode 0700
    reason = std::strerror(errno);
    return false;
  }
  folder = name;
  return true;
}

#endif

}  // namespace

char PathSeparator() {
#if defined(_WIN32)
  return '\\';
#else
  return '/';
#endif
}

// Made once per process under the mutex, so concurrent first calls share one folder. After a
// failure, made stays empty and the next call tries again, stale removal included.
bool PluginCopyFolder(std::string& folder, std::string& error) {
  static std::mutex mutex;
  static std::string made;
  std::lock_guard<std::mutex> lock(mutex);
  if (made.empty()) {
    const std::string root = TemporaryRoot();
    RemoveStaleFolders(root);
    std::string reason;
    std::string path;
    if (!MakeFolder(root, path, reason)) {
      error = "cannot make a private folder for plug-in copies in " + root + ": " + reason;
      return false;
    }
    // Registered before the folder is published, so every caller's folder is removed at exit.
    RemoveAtExit(path);
    made = path;
  }
  folder = made;
  return true;
}

}  // namespace simhost
