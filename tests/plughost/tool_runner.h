// Test support: runs the plughost program built beside the test executable as a
// child process (natively through fork and exec, under Wine through
// CreateProcessW), and scratch folders for its files. Paths are UTF-8.
//
// Natively every run is held to a memory limit (kChildMemoryLimitBytes of address
// space), so that every plughost test, the hostile tables first, shows that a
// hostile input is refused within bounded memory; not in the sanitizer build,
// whose shadow memory needs the address space. At the end of the test program the
// largest peak resident memory of the runs is printed, with the run's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughosttest {

constexpr uint64_t kChildMemoryLimitBytes = 1ull << 30;

struct ToolRun {
  int status = -1;          // the exit status, -1 when the program could not be started or did not exit
  int signal = 0;           // natively: the signal that ended it, if one did
  std::string out;          // everything written to standard output
  std::string err;          // everything written to standard error
  long peakKilobytes = -1;  // natively: the peak resident memory of the run
};

// What a run needs beyond its arguments.
struct ToolOptions {
  std::vector<std::string> environment;  // "NAME=VALUE" entries added for the child
  std::string standardOutput;            // a file standard output goes to instead of being captured
  // Natively: once the file interruptMark exists, the child is sent interruptSignal.
  std::string interruptMark;
  int interruptSignal = 0;
  // Natively, when the tests run as root: the child runs as the user nobody, for
  // whom a folder of root's with mode 0555 is read-only.
  bool unprivileged = false;
  // Natively: another memory limit for this run (bytes of address space; 0 for
  // kChildMemoryLimitBytes).
  uint64_t memoryLimitBytes = 0;
};

// Whether runs are held to a memory limit (natively, without the sanitizers).
bool RunsAreMemoryLimited();

// Runs plughost with args and waits for it.
ToolRun RunTool(const std::vector<std::string>& args);
ToolRun RunTool(const std::vector<std::string>& args, const ToolOptions& options);

// A plug-in library built beside the test executable, by base name ("Veilpix").
std::string PluginPath(const std::string& baseName);

// A new empty folder beside the test executable, removed with its contents at
// destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const std::string& name) const;  // a file inside the folder
  std::vector<std::string> Files() const;           // names of the files in it, sorted
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace plughosttest
