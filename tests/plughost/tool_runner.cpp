// Starting plughost as a child process with its output captured in files.
#include "tool_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "simhost/plugin_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
// Needed to copy this process's environment into the child's environment in Spawn.
extern char** environ;
#endif

namespace plughosttest {
namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
const char kToolName[] = "plughost.exe";

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::wstring Wide(const std::string& utf8) { return fs::u8path(utf8).wstring(); }

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& arg) {
  // Only a non-empty argument without space, tab or quote is left bare; an empty one becomes "" so
  // that it still counts as an argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote, e.g. a\"b becomes
    // "a\\\"b". Backslashes elsewhere stay as they are.
    if (c == L'"')
      out.append(2 * backslashes + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

HANDLE OpenForChild(const std::string& path) {
  // The handle is inheritable so the child can use it. OPEN_ALWAYS keeps existing contents, so any
  // truncation is done separately with SetEndOfFile.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS, 0,
                     nullptr);
}

ToolRun Spawn(const std::string& tool, const std::vector<std::string>& args, const ToolOptions& options,
              const std::string& outPath, const std::string& errPath) {
  ToolRun run;
  HANDLE out = OpenForChild(options.standardOutput.empty() ? outPath : options.standardOutput);
  HANDLE err = OpenForChild(errPath);
  // A file named by the caller in standardOutput is not truncated; only the run's own .out file
  // is.
  if (options.standardOutput.empty()) SetEndOfFile(out);
  SetEndOfFile(err);
  std::wstring commandLine = Quoted(Wide(tool));
  for (const std::string& arg : args) commandLine += L" " + Quoted(Wide(arg));
  // The child inherits this process's environment, with the additions set for
  // the time of its start and the previous values restored after.
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  for (const std::string& entry : options.environment) {
    const size_t equals = entry.find('=');
    const std::wstring name = Wide(entry.substr(0, equals));
    // 32768 wide characters is the largest size an environment value can have. A too-small buffer
    // or a missing variable makes the saved value empty.
    std::wstring previous(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name.c_str(), &previous[0], static_cast<DWORD>(previous.size()));
    previous.resize(length < previous.size() ? length : 0);
    // An empty saved value means the variable is removed on restore. The added NUL keeps every
    // other saved value non-empty.
    saved.emplace_back(name, length > 0 ? previous + L'\0' : std::wstring());
    SetEnvironmentVariableW(name.c_str(), Wide(entry.substr(equals + 1)).c_str());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // The process is created only if both files opened. Handles are inherited (TRUE) so the child
  // can write to them; if either step fails, run keeps its default status.
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      CreateProcessW(Wide(tool).c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process) != 0) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code) != 0) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Restoring in reverse order means that a name set twice ends up with the value saved first,
  // which is the original one.
  for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry) {
    SetEnvironmentVariableW(entry->first.c_str(), entry->second.empty() ? nullptr : entry->second.c_str());
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  return run;
}

constexpr bool kMemoryLimited = false;
#else
const char kToolName[] = "plughost";

int ProcessId() { return static_cast<int>(getpid()); }

// The sanitizers' shadow memory needs far more address space than any limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimited = false;
#else
constexpr bool kMemoryLimited = true;
#endif

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void StartChild(const char* tool, char* const* argv, char* const* environment, const char* outPath,
                             const char* errPath, bool unprivileged, rlim_t memoryLimit) {
  // O_CLOEXEC closes these descriptors at exec, while the dup2 copies on 1 and 2 stay open for the
  // tool.
  const int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Every setup failure exits with 127, the same status as a failed execve.
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  if (kMemoryLimited) {
    const rlimit limit{memoryLimit, memoryLimit};
    // Setting both the soft and the hard limit keeps the child from raising them again.
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  // Only a root child drops privileges: first the supplementary groups, then the group, and the
  // user last, because after setuid the other calls would no longer be allowed.
  if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(127);
  }
  execve(tool, argv, environment);
  _exit(127);
}

ToolRun Spawn(const std::string& tool, const std::vector<std::string>& args, const ToolOptions& options,
              const std::string& outPath, const std::string& errPath) {
  std::vector<std::string> argvStrings{tool};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argvStrings, which must outlive the fork; the child works on its own copy of
  // them.
  for (std::string& arg : argvStrings) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::vector<std::string> environmentStrings;
  for (char** entry = environ; *entry != nullptr; ++entry) environmentStrings.emplace_back(*entry);
  // The additions are appended after the inherited entries rather than replacing them.
  environmentStrings.insert(environmentStrings.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> environment;
  for (std::string& entry : environmentStrings) environment.push_back(&entry[0]);
  environment.push_back(nullptr);
  const std::string out = options.standardOutput.empty() ? outPath : options.standardOutput;

  ToolRun run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0)
    StartChild(tool.c_str(), argv.data(), environment.data(), out.c_str(), errPath.c_str(), options.unprivileged,
               options.memoryLimitBytes != 0 ? options.memoryLimitBytes : kChildMemoryLimitBytes);
  int wait = 0;
  rusage usage{};
  bool ended = false;
  if (!options.interruptMark.empty()) {
    // Until the child has reached the point the test interrupts it at, or has
    // ended without reaching it.
    while (!ended && !fs::exists(options.interruptMark)) {
      // WNOHANG reaps a child that has already ended without blocking; otherwise the loop checks
      // again every 10 ms.
      ended = wait4(child, &wait, WNOHANG, &usage) == child;
      if (!ended) usleep(10000);
    }
    if (!ended) kill(child, options.interruptSignal);
  }
  // wait4 also fills usage, which supplies the child's peak resident size.
  if (!ended && wait4(child, &wait, 0, &usage) != child) return run;
  run.peakKilobytes = usage.ru_maxrss;
  // A child either exited or was killed by a signal, so only one of these two fields is set.
  if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) run.signal = WTERMSIG(wait);
  return run;
}
#endif

// The largest peak resident memory of this program's runs, printed at its end.
struct LargestRun {
  // -1 means no run has been recorded yet, and the destructor then prints nothing.
  long peakKilobytes = -1;
  std::string args;
  ~LargestRun() {
    if (peakKilobytes < 0) return;
    std::printf("plughost runs: largest peak resident memory %.1f MiB (%s)", static_cast<double>(peakKilobytes) / 1024.0,
                args.c_str());
    if (kMemoryLimited) {
      std::printf(", each run limited to %llu MiB of address space unless it asked for less",
                  static_cast<unsigned long long>(kChildMemoryLimitBytes >> 20));
    }
    std::printf("\n");
  }
};

void NoteRun(const ToolRun& run, const std::vector<std::string>& args) {
  // Constructed on the first call and destroyed at program exit, which is when the summary line is
  // printed.
  static LargestRun largest;
  // Only a strictly larger peak replaces the one recorded; on a tie the first run is kept.
  if (run.peakKilobytes <= largest.peakKilobytes) return;
  largest.peakKilobytes = run.peakKilobytes;
  largest.args.clear();
  for (const std::string& arg : args) largest.args += (largest.args.empty() ? "" : " ") + arg;
}

std::string UniqueName(const std::string& stem) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes that share the directory apart, and the atomic counter
  // keeps threads apart, e.g. "plughost-run-4242-3".
  return stem + "-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args) { return RunTool(args, ToolOptions{}); }

bool RunsAreMemoryLimited() { return kMemoryLimited; }

ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options) {
  const fs::path dir = fs::u8path(simhost::ExecutableDirectory());
  const std::string base = (dir / UniqueName("plughost-run")).u8string();
  // Output files sit beside the test executable under a unique base name, and are read back and
  // removed once the child has ended.
  ToolRun run = Spawn((dir / kToolName).u8string(), args, options, base + ".out", base + ".err");
  NoteRun(run, args);
  run.out = ReadFile(base + ".out");
  run.err = ReadFile(base + ".err");
  // A removal that fails is ignored.
  std::error_code ignored;
  fs::remove(fs::u8path(base + ".out"), ignored);
  fs::remove(fs::u8path(base + ".err"), ignored);
  return run;
}

std::string PluginPath(const std::string& baseName) { return simhost::PluginBesideExecutable(baseName); }

ScratchFolder::ScratchFolder()
    : path_((fs::u8path(simhost::ExecutableDirectory()) / UniqueName("plughost-scratch")).u8string()) {
  fs::create_directories(fs::u8path(path_));
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(fs::u8path(path_), ignored);
}

std::string ScratchFolder::Path(const std::string& name) const {
  return (fs::u8path(path_) / fs::u8path(name)).u8string();
}

std::vector<std::string> ScratchFolder::Files() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(path_))) {
    names.push_back(entry.path().filename().u8string());
  }
  // Sorted so that the result does not depend on the order in which the directory is read.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(fs::u8path(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status counts a dangling link as existing. An error leaves the status as none, which
  // gives false.
  return fs::exists(fs::symlink_status(fs::u8path(path), ignored));
}

}  // namespace plughosttest
