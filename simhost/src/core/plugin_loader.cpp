// Fresh-copy loading of plug-in libraries through the platform's loader.
#include "simhost/plugin_loader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "copy_folder.h"
#include "simhost/exit_cleanup.h"

#if defined(_WIN32)
#include <windows.h>

#include "simhost/utf16_paths.h"
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace simhost {
namespace {

#if defined(_WIN32)
// The platform's library suffix: CopyName adds it when the source name has no usable extension,
// and PluginBesideExecutable adds it to a bare base name.
const char kLibrarySuffix[] = ".dll";
#else
const char kLibrarySuffix[] = ".so";
#endif

// The file name of path without its folder.
std::string BaseName(const std::string& path) {
  // Both separators count, so Windows and POSIX paths both split here; a path with neither comes
  // back whole, and one that ends in a separator gives an empty name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NAME-N.EXT: the library's own name, so that the loader's messages stay
// readable, with a number unique in this process. A name without an extension
// gets the platform's library suffix: Windows' loader would add ".dll" to it and
// then look for a file that is not there.
std::string CopyName(const std::string& path) {
  // The counter is atomic, so copies made from several threads still get distinct numbers. It is
  // never reset, so numbers keep rising across loads of the same library.
  static std::atomic<int> counter{0};
  std::string stem = BaseName(path);
  std::string suffix;
  const size_t dot = stem.find_last_of('.');
  // The check dot > 0 keeps a leading dot as part of the name: ".hidden" stays the stem with no
  // suffix, while "libfoo.so" splits into "libfoo" and ".so".
  if (dot != std::string::npos && dot > 0) {
    suffix = stem.substr(dot);
    stem.resize(dot);
  }
  // An empty stem, as from a path that ends in a separator, or an overlong one falls back to a
  // fixed name. This keeps the copy's file name short.
  if (stem.empty() || stem.size() > 100) stem = "plugin";
  // A bare "." or an overlong suffix is replaced. For example, "plug.in.x." splits into stem
  // "plug.in.x" and suffix ".", so on POSIX it becomes "plug.in.x-N.so". "libfoo" has no dot, so
  // it also gets the platform suffix.
  if (suffix.size() <= 1 || suffix.size() > 16) suffix = kLibrarySuffix;
  // The counter is pre-incremented, so the first copy of /opt/libfoo.so in a process is named
  // libfoo-1.so.
  return stem + "-" + std::to_string(++counter) + suffix;
}

#if defined(_WIN32)

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When FormatMessageW fails, it returns 0 and leaves text null. The message is then empty, and
  // only the error number is returned.
  std::wstring message(text != nullptr ? text : L"", length);
  LocalFree(text);
  // System messages end with a period and CR LF. These are trimmed so the text can sit inside the
  // caller's parentheses.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L'.')) {
    message.pop_back();
  }
  const std::string number = "Windows error " + std::to_string(error);
  // The result reads "text (Windows error N)", or just "Windows error N" when the system has no
  // text for the code.
  return message.empty() ? number : Utf8Path(message) + " (" + number + ")";
}

// Why LoadLibrary refused the copy, in a user's words.
std::string LoadFailureReason(DWORD error) {
  // Common loader refusals get a plain explanation. Any other code falls back to the system's own
  // text and number.
  switch (error) {
    case ERROR_BAD_EXE_FORMAT:
      return "not a 32-bit Windows DLL";
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return "a DLL built for another processor";
    case ERROR_MOD_NOT_FOUND:
      return "a DLL it needs is missing";
    case ERROR_PROC_NOT_FOUND:
      return "a function it imports is missing from the DLL that should export it";
    case ERROR_DLL_INIT_FAILED:
      return "its start-up code (DllMain) failed";
    default:
      return SystemMessage(error);
  }
}

// Appends the whole file to bytes. On failure, error names path, and bytes may already hold part
// of the file.
bool ReadLibrary(const std::string& path, std::string& bytes, std::string& error) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot read " + path + ": " + SystemMessage(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  // Only a disk file that is not a directory is read. Pipes, consoles and directories all get the
  // same "not a regular file" message.
  const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) != 0 &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!regular) {
    CloseHandle(file);
    error = path + " is not a regular file";
    return false;
  }
  char buffer[65536];
  DWORD got = 0;
  BOOL read = FALSE;
  while ((read = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) != 0 && got > 0) bytes.append(buffer, got);
  // A read that failed part way must not pass for the end of the file: the copy
  // would be loaded cut short.
  const DWORD failure = read == 0 ? GetLastError() : ERROR_SUCCESS;
  CloseHandle(file);
  if (failure != ERROR_SUCCESS) {
    error = "cannot read " + path + ": " + SystemMessage(failure);
    return false;
  }
  return true;
}

bool WriteCopy(const std::string& copy, const std::string& bytes, std::string& reason) {
  HANDLE file =
      CreateFileW(WidePath(copy).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = SystemMessage(GetLastError());
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    // Each call writes at most 1 MiB, which keeps the count within the DWORD that WriteFile takes.
    // A 3 MiB library takes three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    // A write that reports zero bytes counts as a failure, so the loop cannot spin without
    // progress.
    if (WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) == 0 || wrote == 0) {
      reason = SystemMessage(GetLastError());
      CloseHandle(file);
      return false;
    }
    done += wrote;
  }
  // A failing close is reported like a failed write, so the copy is not loaded.
  if (CloseHandle(file) == 0) {
    reason = SystemMessage(GetLastError());
    return false;
  }
  return true;
}

// The result is ignored, so removing a file that does not exist passes silently.
void RemoveCopy(const std::string& copy) { DeleteFileW(WidePath(copy).c_str()); }

void* OpenLibrary(const std::string& path, const std::string& copy, std::string& error) {
  // No error dialog for a damaged file: the caller reports it.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(WidePath(copy).c_str());
  // The error code is read immediately after LoadLibraryW, before the later SetErrorMode call
  // runs.
  const DWORD failure = GetLastError();
  SetErrorMode(previous);
  // The message names path, the user's own file, not the numbered copy.
  if (module == nullptr) error = path + " is not a plug-in library (" + LoadFailureReason(failure) + ")";
  return module;
}

#else

bool ReadLibrary(const std::string& path, std::string& bytes, std::string& error) {
  // Without blocking: a FIFO given as a library is refused, not waited on.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  // fstat checks the descriptor that was actually opened, not a fresh lookup of the path. So the
  // regular-file check applies to the very file that is read.
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  char buffer[65536];
  ssize_t got = 0;
  // The loop runs only for a regular file and stops when read returns 0 at end of file.
  while (regular && (got = read(file, buffer, sizeof buffer)) != 0) {
    // A read interrupted by a signal is retried, not taken as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      close(file);
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(file);
  if (!regular) error = path + " is not a regular file";
  return regular;
}

bool WriteCopy(const std::string& copy, const std::string& bytes, std::string& reason) {
  // With O_CREAT, O_EXCL makes the open fail if the name already exists, so nothing already there
  // is written over. Mode 0700 leaves the copy readable, writable and executable by its owner
  // only.
  const int file = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (file < 0) {
    reason = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop resumes from done until every byte is
    // written.
    const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero return with bytes left is reported as "nothing written" rather than retried.
    if (wrote <= 0) {
      reason = wrote < 0 ? std::strerror(errno) : "nothing written";
      close(file);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  if (close(file) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

void RemoveCopy(const std::string& copy) { unlink(copy.c_str()); }

void* OpenLibrary(const std::string& path, const std::string& copy, std::string& error) {
  // RTLD_NOW resolves every symbol at load time, so a missing import fails here instead of at the
  // first call. RTLD_LOCAL keeps the plug-in's symbols out of later symbol resolution.
  void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror names the copy first ("COPY: invalid ELF header"): the user knows
    // the library by its own path.
    const char* why = dlerror();
    std::string reason = why != nullptr ? why : "the system loader refused it";
    // Say copy is "/tmp/x/libfoo-1.so". Then "/tmp/x/libfoo-1.so: invalid ELF header" becomes
    // "invalid ELF header". A message that does not start with the copy's path is kept whole.
    if (reason.compare(0, copy.size() + 2, copy + ": ") == 0) reason.erase(0, copy.size() + 2);
    error = path + " is not a plug-in library (" + reason + ")";
  }
  return module;
}

#endif

}  // namespace

bool LoadFreshPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error) {
  // Clearing plugin first means a failed load leaves it empty, never holding an earlier module.
  plugin = LoadedPlugin{};
  std::string bytes;
  // The copy is made from the bytes read here, in one pass, so later changes to the file do not
  // affect this load.
  if (!ReadLibrary(path, bytes, error)) return false;
  return LoadPluginCopy(path, bytes, plugin, error);
}

bool LoadPluginCopy(const std::string& path, const std::string& bytes, LoadedPlugin& plugin, std::string& error) {
  plugin = LoadedPlugin{};
  // An empty byte string is refused before any folder or file is made.
  if (bytes.empty()) {
    error = path + " is empty, not a plug-in library";
    return false;
  }
  std::string folder;
  if (!PluginCopyFolder(folder, error)) return false;
  // The process-unique number in CopyName keeps WriteCopy's create-only open from meeting an
  // earlier copy of the same library made by this process.
  const std::string copy = folder + PathSeparator() + CopyName(path);
  // Registered before it exists: an interrupt from here on removes it.
  const int cleanup = RemoveAtExit(copy);
  std::string reason;
  if (!WriteCopy(copy, bytes, reason)) {
    RemoveCopy(copy);
    ForgetAtExit(cleanup);
    error = "cannot copy " + path + " into " + folder + " to load it: " + reason;
    return false;
  }
  void* module = OpenLibrary(path, copy, error);
  if (module == nullptr) {
    RemoveCopy(copy);
    ForgetAtExit(cleanup);
    return false;
  }
  // The fields are filled before the symbol lookup. If the lookup fails below, UnloadPlugin then
  // closes the module, removes the copy and drops the exit registration in one step.
  plugin.module = module;
  plugin.copyPath = copy;
  plugin.exitCleanup = cleanup;
  plugin.pluginMain = reinterpret_cast<PluginMainFunction>(PluginSymbol(plugin, "REALPluginMain"));
  if (plugin.pluginMain == nullptr) {
    error = path + " is a library without REALPluginMain, not a plug-in of this host";
    UnloadPlugin(plugin);
    return false;
  }
  return true;
}

void* PluginSymbol(const LoadedPlugin& plugin, const char* name) {
  // A plugin that was never loaded, or was already unloaded, gives null without calling the
  // platform's loader.
  if (plugin.module == nullptr) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(plugin.module), name));
#else
  return dlsym(plugin.module, name);
#endif
}

void UnloadPlugin(LoadedPlugin& plugin) {
  if (plugin.module != nullptr) {
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(plugin.module));
#else
    dlclose(plugin.module);
#endif
  }
  // The module is closed before its copy is removed; on Windows the file of a loaded DLL cannot be
  // deleted.
  if (!plugin.copyPath.empty()) RemoveCopy(plugin.copyPath);
  ForgetAtExit(plugin.exitCleanup);
  // Resetting plugin means a second call finds no module to close and no copy to remove.
  plugin = LoadedPlugin{};
}

std::string ExecutableDirectory() {
#if defined(_WIN32)
  // The buffer holds 32768 wide characters. A result that fills it is taken as truncated and
  // becomes an empty path, so the function returns ".".
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
  buffer.resize(length < buffer.size() ? length : 0);
  const std::string path = Utf8Path(buffer);
#else
  char buffer[4096];
  // readlink adds no terminator, so its returned length sets the string's size. A failure returns
  // -1 and leaves the path empty.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
#endif
  const size_t slash = path.find_last_of("/\\");
  // With no separator, including the empty path from a failed lookup, the current directory "." is
  // returned.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string PluginBesideExecutable(const std::string& baseName) {
  // For example, "myplugin" gives the executable's folder, PathSeparator(), then "myplugin.so", or
  // "myplugin.dll" on Windows.
  return ExecutableDirectory() + PathSeparator() + baseName + kLibrarySuffix;
}

}  // namespace simhost
