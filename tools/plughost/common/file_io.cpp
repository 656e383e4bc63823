// Reading inputs and writing outputs all or nothing, regular files only.
#include "common/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "simhost/utf16_paths.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/errors.h"
#include "simhost/exit_cleanup.h"

namespace plughost {
namespace {

enum class FileKind { kMissing, kRegular, kDirectory, kFifo, kDevice, kSocket, kOther };

// Which file a path leads to: the device and inode (under Windows the volume's
// serial number and the file index), the same for every name of the file.
struct FileIdentity {
  // Both stay 0 for a missing path and, under Windows, for a character device or pipe, so
  // identities mean something only once the kind is known to be regular, which is when
  // WriteFileReplacing compares them.
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity& other) const { return device == other.device && file == other.file; }
};

// The facts come from one stat or handle query: kind decides whether the file may be read or
// replaced, identity decides whether it is an input, and size is the length reported at that
// moment.
struct FileFacts {
  FileKind kind = FileKind::kMissing;
  FileIdentity identity;
  // Used for the first limit check and for reserving memory only; ReadOpened counts the bytes
  // actually read.
  uint64_t size = 0;
};

// The inputs this process has read, by identity, with the path each was given as.
std::vector<std::pair<FileIdentity, std::string>>& InputsRead() {
  // A function-local static, so it exists before first use and lasts for the whole process;
  // entries are only ever added, so every later output in the same run is checked against every
  // earlier input.
  static std::vector<std::pair<FileIdentity, std::string>> inputs;
  return inputs;
}

// "is a FIFO (named pipe)": what a file that is not regular is, for messages.
const char* KindWords(FileKind kind) {
  // Callers pass only kinds that are not regular, so kRegular and kMissing never reach here;
  // kOther and anything unlisted read as "a special file".
  switch (kind) {
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kFifo:
      return "a FIFO (named pipe)";
    case FileKind::kDevice:
      return "a device";
    case FileKind::kSocket:
      return "a socket";
    default:
      return "a special file";
  }
}

[[noreturn]] void FailNotRegular(const std::string& path, FileKind kind) {
  Fail(path + " is " + KindWords(kind) + ", not a file");
}

// Whole mebibytes by shifting right 20 bits, rounded down: 64ull << 20 gives "64 MiB", and 1.5 MiB
// would show as "1 MiB".
std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The size is printed in exact bytes, so a file just over the limit still shows a number larger
// than the limit.
[[noreturn]] void FailTooLarge(const std::string& path, uint64_t size, uint64_t limit) {
  Fail(path + " is too large: " + std::to_string(size) + " bytes (the limit is " + MiB(limit) + ")");
}

#if defined(_WIN32)

using Handle = HANDLE;

std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_SHARING_VIOLATION:
      return "another program has it open";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full";
    case ERROR_WRITE_PROTECT:
      return "the disk is write-protected";
    default:
      return "Windows error " + std::to_string(error);
  }
}

// These errors are reported as "no such file" instead of with a reason, to match the ENOENT and
// ENOTDIR case on other systems.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

// Opened without reading or writing (directories included), for its facts.
FileFacts FactsOfHandle(HANDLE handle) {
  FileFacts facts;
  // Only a disk handle gets an identity and size; a console, pipe or unknown handle returns with
  // both left at 0.
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      facts.kind = FileKind::kDevice;
      return facts;
    case FILE_TYPE_PIPE:
      facts.kind = FileKind::kFifo;
      return facts;
    default:
      facts.kind = FileKind::kOther;
      return facts;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information) == 0) {
    facts.kind = FileKind::kOther;
    return facts;
  }
  // On disk, anything that is not a directory counts as regular.
  facts.kind =
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kRegular;
  facts.identity.device = information.dwVolumeSerialNumber;
  // The 64-bit index is rebuilt from its two halves: high 1 and low 2 give 0x100000002.
  facts.identity.file = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
  facts.size = uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  return facts;
}

Handle OpenInput(const std::string& path, FileFacts& facts) {
  // FILE_FLAG_BACKUP_SEMANTICS is needed for a directory to open at all, so that it is named as a
  // directory instead of failing with an access error; FILE_SHARE_WRITE lets other programs keep
  // writing it.
  HANDLE handle = CreateFileW(simhost::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) Fail("no such file: " + path);
    Fail("cannot read " + path + ": " + Reason(error));
  }
  // The kind and size come from the same handle that is then read.
  facts = FactsOfHandle(handle);
  return handle;
}

void Close(Handle handle) { CloseHandle(handle); }

// Bytes read into buffer: 0 at the end, fails with a message naming path.
size_t ReadSome(Handle handle, char* buffer, size_t size, const std::string& path) {
  DWORD got = 0;
  if (ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr) == 0) {
    const DWORD error = GetLastError();
    // Closed here because Fail throws, and ReadWholeFile's catch handles only bad_alloc, so the
    // handle would otherwise stay open.
    CloseHandle(handle);
    Fail("cannot read " + path + ": " + Reason(error));
  }
  return got;
}

// The facts of the file path names (symbolic links followed), kMissing when none.
FileFacts FactsOfPath(const std::string& path) {
  // Access 0 asks for the file's facts only, and the wide sharing lets it open while other
  // programs hold it; any failure reads as kMissing.
  HANDLE handle =
      CreateFileW(simhost::WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileFacts{};
  const FileFacts facts = FactsOfHandle(handle);
  CloseHandle(handle);
  return facts;
}

// Standard output on a console is a character device and on a pipe a FIFO, so only a redirection
// to a regular file can match an output's identity.
FileFacts FactsOfStandardOutput() { return FactsOfHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

// Windows replaces a symbolic link itself when a file is moved over it.
std::string LinkTarget(const std::string& path) { return path; }

bool WritableIfPresent(const std::string& path, std::string& reason) {
  const DWORD attributes = GetFileAttributesW(simhost::WidePath(path).c_str());
  // A path that has no attributes (usually a missing file) counts as writable; otherwise only the
  // read-only attribute refuses.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  reason = "it is read-only";
  return false;
}

// The process number keeps the temporary names of two runs writing the same output apart.
std::string ProcessNumber() { return std::to_string(GetCurrentProcessId()); }

// The replaced file's path is not used here: the new file keeps default attributes.
bool WriteTemporary(const std::string& temporary, const std::string& bytes, const std::string&, std::string& reason) {
  HANDLE file = CreateFileW(simhost::WidePath(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = Reason(GetLastError());
    return false;
  }
  size_t done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    DWORD wrote = 0;
    // Chunks of at most 1 MiB keep the DWORD cast exact: 2.5 MiB is written as 1, 1 and 0.5 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    // A call that writes nothing counts as a failure, so the loop cannot spin forever.
    written = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) != 0 && wrote > 0;
    if (!written) reason = Reason(GetLastError());
    done += wrote;
  }
  // A close failure is reported only when the writes succeeded, so the first reason is the one
  // kept.
  if (CloseHandle(file) == 0 && written) {
    reason = Reason(GetLastError());
    written = false;
  }
  return written;
}

bool MoveOver(const std::string& from, const std::string& to, std::string& reason) {
  if (MoveFileExW(simhost::WidePath(from).c_str(), simhost::WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  reason = Reason(GetLastError());
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(simhost::WidePath(path).c_str()); }

#else

using Handle = int;

std::string Reason(int error) { return std::strerror(error); }

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

FileFacts FactsOfStatus(const struct stat& status) {
  FileFacts facts;
  facts.kind = KindOfMode(status.st_mode);
  facts.identity.device = static_cast<uint64_t>(status.st_dev);
  facts.identity.file = static_cast<uint64_t>(status.st_ino);
  // A negative st_size is treated as 0 instead of wrapping to a huge unsigned value.
  facts.size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
  return facts;
}

FileFacts FactsOfPath(const std::string& path) {
  struct stat status {};
  // stat follows symbolic links, and any failure, not only a missing file, reads as kMissing.
  if (stat(path.c_str(), &status) != 0) return FileFacts{};
  return FactsOfStatus(status);
}

Handle OpenInput(const std::string& path, FileFacts& facts) {
  // Without blocking, so that a FIFO is refused at once instead of waited on; the
  // kind is then read from the open descriptor itself, the file that is read.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    const int error = errno;
    // ENOTDIR means a directory along the path is a file, so the path names nothing either.
    if (error == ENOENT || error == ENOTDIR) Fail("no such file: " + path);
    // A socket, or a device without its driver, cannot be opened at all.
    const FileFacts unopened = FactsOfPath(path);
    if (error == ENXIO && unopened.kind != FileKind::kMissing) FailNotRegular(path, unopened.kind);
    Fail("cannot read " + path + ": " + Reason(error));
  }
  struct stat status {};
  // The descriptor is closed before Fail throws, because the caller never receives it.
  if (fstat(file, &status) != 0) {
    const int error = errno;
    close(file);
    Fail("cannot read " + path + ": " + Reason(error));
  }
  facts = FactsOfStatus(status);
  return file;
}

void Close(Handle handle) { close(handle); }

size_t ReadSome(Handle handle, char* buffer, size_t size, const std::string& path) {
  for (;;) {
    const ssize_t got = read(handle, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    // A read interrupted by a signal is retried instead of being reported.
    if (errno == EINTR) continue;
    const int error = errno;
    // Closed before Fail throws, as ReadWholeFile's catch handles only bad_alloc.
    close(handle);
    Fail("cannot read " + path + ": " + Reason(error));
  }
}

FileFacts FactsOfStandardOutput() {
  struct stat status {};
  // If standard output cannot be examined, kMissing makes the comparison in WriteFileReplacing
  // skip it.
  if (fstat(STDOUT_FILENO, &status) != 0) return FileFacts{};
  return FactsOfStatus(status);
}

// The file a symbolic link path leads to, through any chain of links (as other
// image tools write through a link); path itself when it is no link.
std::string LinkTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    // After 40 links are followed the chain is refused, so a loop of links ends with a message.
    if (hops == 40) Fail("cannot write " + path + ": too many levels of symbolic links");
    // The buffer is 4096 bytes larger than the reported length, which can be 0; a result that
    // fills the buffer counts as cut short and is refused.
    std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 0) + 4096);
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) {
      Fail("cannot write " + path + ": its symbolic link cannot be read");
    }
    const std::string next(link.data(), static_cast<size_t>(length));
    const size_t slash = target.find_last_of('/');
    // A relative target is taken from the link's own folder: "out/img.png" pointing to "../x.png"
    // becomes "out/../x.png". A link with no slash in its path is in the current folder, so its
    // target is used as it stands.
    target = next[0] == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
  }
}

bool WritableIfPresent(const std::string& path, std::string& reason) {
  // A missing file counts as writable, since it will be created; otherwise errno is the one set by
  // the W_OK check.
  if (access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0) return true;
  reason = Reason(errno);
  return false;
}

std::string ProcessNumber() { return std::to_string(getpid()); }

// Writes the temporary file; it takes the permissions of the file it replaces.
bool WriteTemporary(const std::string& temporary, const std::string& bytes, const std::string& target,
                    std::string& reason) {
  // O_NOFOLLOW refuses a symbolic link found at the temporary name, O_TRUNC empties a file left
  // behind there, and 0666 is reduced by the umask when nothing is replaced.
  const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) {
    reason = Reason(errno);
    return false;
  }
  struct stat replaced {};
  // Mode bits, including setuid, setgid and sticky, are copied only from a regular file; if fchmod
  // fails the new file keeps its default mode.
  if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) fchmod(file, replaced.st_mode & 07777);
  size_t done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure, so the loop ends instead of spinning.
    written = wrote > 0;
    if (!written) reason = wrote < 0 ? Reason(errno) : "nothing was written";
    if (written) done += static_cast<size_t>(wrote);
  }
  if (close(file) != 0 && written) {
    reason = Reason(errno);
    written = false;
  }
  return written;
}

bool MoveOver(const std::string& from, const std::string& to, std::string& reason) {
  // rename replaces an existing target in one step within one file system, so readers see either
  // the old file or the new one.
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  reason = Reason(errno);
  return false;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

#endif

// Reads at most limit + 1 bytes, so that a file that grew past the limit since
// its size was read is still refused.
std::string ReadOpened(Handle handle, const std::string& path, uint64_t size, uint64_t limit) {
  std::string bytes;
  // size has already been checked against the limit, so the reservation is bounded.
  bytes.reserve(static_cast<size_t>(size));
  std::vector<char> buffer(1 << 16);
  // The loop ends after the first read that takes the total past limit, or at the end of the file;
  // ReadWholeFile checks the total again.
  while (bytes.size() <= limit) {
    const size_t got = ReadSome(handle, buffer.data(), buffer.size(), path);
    if (got == 0) break;
    bytes.append(buffer.data(), got);
  }
  return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  FileFacts facts;
  const Handle handle = OpenInput(path, facts);
  // The handle is closed first because Fail throws and nothing else would close it.
  if (facts.kind != FileKind::kRegular) {
    Close(handle);
    FailNotRegular(path, facts.kind);
  }
  if (facts.size > maxBytes) {
    Close(handle);
    FailTooLarge(path, facts.size, maxBytes);
  }
  std::string bytes;
  try {
    // A bad_alloc from growing the string or from recording the input becomes a ToolError, with
    // the handle closed first.
    bytes = ReadOpened(handle, path, facts.size, maxBytes);
    // The identity is recorded only after the whole file has been read, so that a later
    // WriteFileReplacing in this process refuses to overwrite it.
    InputsRead().emplace_back(facts.identity, path);
  } catch (const std::bad_alloc&) {
    Close(handle);
    Fail("out of memory while reading " + path);
  }
  Close(handle);
  // This catches a file that grew past the limit after its size was read.
  if (bytes.size() > maxBytes) FailTooLarge(path, bytes.size(), maxBytes);
  return bytes;
}

void WriteFileReplacing(const std::string& path, const std::string& bytes) {
  const std::string target = LinkTarget(path);
  // Facts are taken from the link's target, so the kind checks and identity comparisons apply to
  // the file that would actually be replaced.
  const FileFacts existing = FactsOfPath(target);
  if (existing.kind == FileKind::kDirectory) Fail("cannot write " + path + ": it is a directory");
  if (existing.kind != FileKind::kMissing && existing.kind != FileKind::kRegular) {
    Fail("cannot write " + path + ": it is " + KindWords(existing.kind) + ", not a file");
  }
  // Only an existing regular file has an identity worth comparing.
  if (existing.kind == FileKind::kRegular) {
    for (const auto& input : InputsRead()) {
      if (input.first == existing.identity) Fail("cannot write " + path + ": it is the input " + input.second);
    }
    const FileFacts output = FactsOfStandardOutput();
    if (output.kind == FileKind::kRegular && output.identity == existing.identity) {
      Fail("cannot write " + path + ": it is this program's standard output");
    }
  }
  std::string reason;
  // This is checked before any temporary file is created, so a refusal leaves nothing behind.
  if (!WritableIfPresent(target, reason)) Fail("cannot write " + path + ": " + reason);
  // Beside the output, so that the rename stays within one file system; removed
  // however the process ends until it has been renamed.
  const std::string temporary = target + ".partial-" + ProcessNumber();
  // The removal is registered before the first byte is written, so if the process ends during the
  // write or before the rename, the partial file is still removed.
  const int cleanup = simhost::RemoveAtExit(temporary);
  // MoveOver runs only after a complete write, and reason holds the text from whichever step
  // failed.
  const bool done = WriteTemporary(temporary, bytes, target, reason) && MoveOver(temporary, target, reason);
  if (!done) RemoveFile(temporary);
  // After a rename or a removal there is nothing left to clean up, so the registration is dropped
  // in both cases.
  simhost::ForgetAtExit(cleanup);
  if (!done) Fail("cannot write " + path + ": " + reason);
}

}  // namespace plughost
