// plughost given files a careless or hostile user might give it: a FIFO, a device
// or a directory where a plug-in or an image belongs, an empty or oversized file,
// an output that is a device, a FIFO or one of the inputs (by another name too),
// standard output that cannot be written, a run interrupted by a signal. Each is
// refused at once with one line and exit status 1 (or ends by its signal), and
// leaves its folder as it was: no output, no partial file, no plug-in copy beside
// the plug-in, and nothing in the temporary folder the copies are made in.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_images.h"
#include "tool_runner.h"

namespace {

namespace fs = std::filesystem;

using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ScratchFolder;
using plughosttest::ToolOptions;
using plughosttest::ToolRun;

#if defined(_WIN32)
const char kDevice[] = "NUL";
#else
const char kDevice[] = "/dev/zero";
#endif

// Every name in the folder (sub-folders' contents included) with the bytes of
// each regular file (the size alone of a large one, which the test would have to
// hold in memory): what a failed run must leave unchanged.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::u8path(folder))) {
    const std::string name = fs::relative(entry.path(), fs::u8path(folder)).u8string();
    if (entry.is_symlink() || !entry.is_regular_file()) {
      entries[name] = "(not a regular file)";
    } else if (entry.file_size() > (1u << 20)) {
      entries[name] = "(" + std::to_string(entry.file_size()) + " bytes)";
    } else {
      entries[name] = plughosttest::ReadFile(entry.path().u8string());
    }
  }
  return entries;
}

// A scratch folder with a copy of a plug-in, an image, a sub-folder and the
// folder the run's temporary files go to (TMPDIR, or TMP and TEMP under Windows).
struct Fixture {
  ScratchFolder folder;
  std::string plugin;
  std::string temporary = folder.Path("tmp");

  explicit Fixture(const std::string& pluginName = "Veilpix") {
    const fs::path original = fs::u8path(PluginPath(pluginName));
    plugin = folder.Path(original.filename().u8string());
    fs::copy_file(original, fs::u8path(plugin));
    plughosttest::WriteImageFile(folder.Path("in.png"), plughosttest::NoiseImage(9, 7, 3),
                                 plughosttest::FileFormat::Png);
    fs::create_directory(fs::u8path(folder.Path("sub")));
    fs::create_directory(fs::u8path(temporary));
  }

  std::string Path(const std::string& name) const { return folder.Path(name); }

  ToolOptions Options() const {
    ToolOptions options;
#if defined(_WIN32)
    options.environment = {"TMP=" + temporary, "TEMP=" + temporary};
#else
    options.environment = {"TMPDIR=" + temporary};
#endif
    return options;
  }

  std::vector<std::string> Blur(const std::string& input, const std::string& output) const {
    return {"blur", plugin, input, output, "--radius", "2"};
  }
};

// A file of size bytes that takes no room on disk.
void MakeSparseFile(const std::string& path, uint64_t size) {
  plughosttest::WriteFile(path, "");
  fs::resize_file(fs::u8path(path), size);
}

// Makes a FIFO called name in the fixture's folder (natively: Windows has none).
std::function<void(const Fixture&)> Fifo(const char* name) {
#if defined(_WIN32)
  (void)name;
  return nullptr;
#else
  return [name](const Fixture& f) { ASSERT_EQ(mkfifo(f.Path(name).c_str(), 0644), 0) << name; };
#endif
}

struct HostileCase {
  const char* name;
  // Why the case cannot exist under Windows, or null where it runs everywhere.
  const char* notOnWindows;
  std::function<void(const Fixture&)> prepare;
  std::function<std::vector<std::string>(const Fixture&)> args;
  std::function<std::string(const Fixture&)> message;  // a distinctive part of the one line
  ToolOptions (*options)(const Fixture&) = [](const Fixture& f) { return f.Options(); };
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const char kNoFifos[] = "Windows has no FIFOs in its file system";
const char kNoSymlinks[] = "symbolic links are not made by a program under Wine";

std::vector<HostileCase> Cases() {
  return {
      {"plugin_is_a_fifo", kNoFifos, Fifo("pipe.so"),
       [](const Fixture& f) {
         return std::vector<std::string>{"inspect", f.Path("pipe.so")};
       },
       [](const Fixture& f) { return f.Path("pipe.so") + " is a FIFO (named pipe), not a file"; }},
      {"image_is_a_fifo", kNoFifos, Fifo("pipe.png"),
       [](const Fixture& f) { return f.Blur(f.Path("pipe.png"), f.Path("out.png")); },
       [](const Fixture& f) { return f.Path("pipe.png") + " is a FIFO (named pipe), not a file"; }},
      {"output_is_a_fifo", kNoFifos, Fifo("pipe.png"),
       [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.Path("pipe.png")); },
       [](const Fixture& f) {
         return "cannot write " + f.Path("pipe.png") + ": it is a FIFO (named pipe), not a file";
       }},
      {"plugin_is_a_directory", nullptr, nullptr,
       [](const Fixture& f) {
         return std::vector<std::string>{"check", f.Path("sub")};
       },
       [](const Fixture& f) { return f.Path("sub") + " is a directory, not a file"; }},
      {"image_is_a_directory", nullptr, nullptr,
       [](const Fixture& f) { return f.Blur(f.Path("sub"), f.Path("o.png")); },
       [](const Fixture& f) { return f.Path("sub") + " is a directory, not a file"; }},
      {"plugin_is_a_device", nullptr, nullptr,
       [](const Fixture&) {
         return std::vector<std::string>{"inspect", kDevice};
       },
       [](const Fixture&) { return std::string(kDevice) + " is a device, not a file"; }},
      {"image_is_a_device", nullptr, nullptr, [](const Fixture& f) { return f.Blur(kDevice, f.Path("out.png")); },
       [](const Fixture&) { return std::string(kDevice) + " is a device, not a file"; }},
      {"output_is_a_device", nullptr, nullptr, [](const Fixture& f) { return f.Blur(f.Path("in.png"), kDevice); },
       [](const Fixture&) { return "cannot write " + std::string(kDevice) + ": it is a device, not a file"; }},
      {"output_is_the_input", nullptr, nullptr,
       [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.Path("in.png")); },
       [](const Fixture& f) { return "cannot write " + f.Path("in.png") + ": it is the input " + f.Path("in.png"); }},
      {"output_is_the_input_spelt_another_way", nullptr, nullptr,
       [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.Path("sub/../in.png")); },
       [](const Fixture& f) { return "cannot write " + f.Path("sub/../in.png") + ": it is the input "; }},
      {"output_is_the_input_by_a_hard_link", nullptr,
       [](const Fixture& f) { fs::create_hard_link(fs::u8path(f.Path("in.png")), fs::u8path(f.Path("hard.png"))); },
       [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.Path("hard.png")); },
       [](const Fixture& f) { return "cannot write " + f.Path("hard.png") + ": it is the input " + f.Path("in.png"); }},
      {"output_is_the_input_by_a_symbolic_link", kNoSymlinks,
       [](const Fixture& f) { fs::create_symlink("in.png", fs::u8path(f.Path("link.png"))); },
       [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.Path("link.png")); },
       [](const Fixture& f) { return "cannot write " + f.Path("link.png") + ": it is the input " + f.Path("in.png"); }},
      {"output_is_the_plugin", nullptr, nullptr, [](const Fixture& f) { return f.Blur(f.Path("in.png"), f.plugin); },
       [](const Fixture& f) { return "cannot write " + f.plugin + ": it is the input " + f.plugin; }},
      {"plugin_is_empty", nullptr, [](const Fixture& f) { plughosttest::WriteFile(f.Path("empty.dll"), ""); },
       [](const Fixture& f) {
         return std::vector<std::string>{"inspect", f.Path("empty.dll")};
       },
       [](const Fixture& f) { return f.Path("empty.dll") + " is empty, not a plug-in library"; }},
      {"plugin_over_the_size_limit", nullptr,
       [](const Fixture& f) { MakeSparseFile(f.Path("huge.dll"), (64ull << 20) + 1); },
       [](const Fixture& f) {
         return std::vector<std::string>{"call", f.Path("huge.dll"), "Any.thing"};
       },
       [](const Fixture& f) { return f.Path("huge.dll") + " is too large: 67108865 bytes (the limit is 64 MiB)"; }},
      {"image_over_the_size_limit", nullptr,
       [](const Fixture& f) { MakeSparseFile(f.Path("huge.png"), (256ull << 20) + 1); },
       [](const Fixture& f) { return f.Blur(f.Path("huge.png"), f.Path("out.png")); },
       [](const Fixture& f) { return f.Path("huge.png") + " is too large: 268435457 bytes (the limit is 256 MiB)"; }},
      {"image_missing_in_a_folder_named_outside_ascii", nullptr,
       [](const Fixture& f) { fs::create_directory(fs::u8path(f.Path("Bilder-\xC3\x84\xCE\xA9-\xE6\x97\xA5"))); },
       [](const Fixture& f) {
         return f.Blur(f.Path("Bilder-\xC3\x84\xCE\xA9-\xE6\x97\xA5/\xC3\xA9t\xC3\xA9.png"), f.Path("out.png"));
       },
       [](const Fixture& f) {
         return "no such file: " + f.Path("Bilder-\xC3\x84\xCE\xA9-\xE6\x97\xA5/\xC3\xA9t\xC3\xA9.png");
       }},
      {"standard_output_is_full", "Windows has no device that is always full", nullptr,
       [](const Fixture& f) {
         return std::vector<std::string>{"inspect", f.plugin};
       },
       [](const Fixture&) { return std::string("cannot write the report to standard output"); },
       [](const Fixture& f) {
         ToolOptions options = f.Options();
         options.standardOutput = "/dev/full";
         return options;
       }},
  };
}

class HostileFiles : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, RefusedWithOneLineAndNothingLeft) {
  const HostileCase& c = GetParam();
#if defined(_WIN32)
  if (c.notOnWindows != nullptr) GTEST_SKIP() << c.notOnWindows;
#endif
  const Fixture f;
  if (c.prepare) c.prepare(f);
  const std::map<std::string, std::string> before = Snapshot(f.folder.path());
  const ToolRun run = RunTool(c.args(f), c.options(f));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.find("plughost: " + c.message(f)), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  if (c.options(f).standardOutput.empty()) {
    EXPECT_EQ(run.out, "");
  }
  // No output, no partial file, no copy beside the plug-in or in the temporary
  // folder, and every file as it was.
  EXPECT_EQ(Snapshot(f.folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFiles, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

// A symbolic link as output has its target written, as other image tools do; the
// link stays a link.
TEST(HostileFilesOutput, ASymbolicLinkHasItsTargetWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << kNoSymlinks;
#else
  const Fixture f;
  fs::create_directory(f.Path("elsewhere"));
  fs::create_symlink("elsewhere/target.png", f.Path("link.png"));
  const ToolRun run = RunTool(f.Blur(f.Path("in.png"), f.Path("link.png")), f.Options());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(f.Path("link.png")));
  EXPECT_EQ(plughosttest::ReadImageFile(f.Path("elsewhere/target.png")).width, 9);
  EXPECT_EQ(fs::directory_iterator(f.temporary), fs::directory_iterator());
#endif
}

// Paths outside ASCII reach the files and come back in the report as given.
TEST(HostileFilesOutput, PathsOutsideAsciiAreReadAndWritten) {
  const Fixture f;
  const std::string folder = f.Path("Bilder-\xC3\x84\xCE\xA9-\xE6\x97\xA5");
  fs::create_directory(fs::u8path(folder));
  fs::copy_file(fs::u8path(f.Path("in.png")), fs::u8path(folder + "/\xC3\xA9t\xC3\xA9.png"));
  const ToolRun run = RunTool(f.Blur(folder + "/\xC3\xA9t\xC3\xA9.png", folder + "/\xE6\x97\xA5.png"), f.Options());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(folder + "/\xC3\xA9t\xC3\xA9.png"), std::string::npos) << run.out;
  EXPECT_TRUE(plughosttest::FileExists(folder + "/\xE6\x97\xA5.png"));
}

// A plug-in in a folder its user cannot write to works: its copy is made in the
// temporary folder. As root the run is made as the user nobody, for whom root's
// folder of mode 0555 is read-only.
TEST(HostileFilesPlugin, WorksFromAReadOnlyFolder) {
#if defined(_WIN32)
  GTEST_SKIP() << "a folder's permissions are not set from a Windows program under Wine";
#else
  const Fixture f;
  fs::permissions(f.temporary, fs::perms::all);
  fs::permissions(f.folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ToolOptions options = f.Options();
  options.unprivileged = true;
  const ToolRun run = RunTool({"inspect", f.plugin}, options);
  fs::permissions(f.folder.path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("BlurKWZ"), std::string::npos) << run.out;
  EXPECT_EQ(fs::directory_iterator(f.temporary), fs::directory_iterator());
#endif
}

// A run ended by a signal (SIGINT, SIGTERM; a closed terminal's SIGHUP, a closed
// pipe's SIGPIPE) while the plug-in's copy is loaded ends by that signal and
// leaves neither the copy (nor its folder) nor any output.
class HostileFilesInterrupt : public testing::TestWithParam<std::pair<int, const char*>> {};

TEST_P(HostileFilesInterrupt, LeavesNoCopyAndNoOutput) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows programs are not sent signals; a console's Ctrl-C cannot be sent under Wine's tests";
#else
  const Fixture f("WaitingPlugin");
  ToolOptions options = f.Options();
  options.interruptMark = f.Path("mark");
  options.interruptSignal = GetParam().first;
  options.environment.push_back("KWZ_WAITING_PLUGIN_MARK=" + options.interruptMark);
  std::map<std::string, std::string> expected = Snapshot(f.folder.path());
  expected["mark"] = "";
  const ToolRun run = RunTool(f.Blur(f.Path("in.png"), f.Path("out.png")), options);
  EXPECT_EQ(run.signal, GetParam().first) << "status " << run.status << ": " << run.err;
  EXPECT_EQ(Snapshot(f.folder.path()), expected);
#endif
}

const std::pair<int, const char*> kSignals[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
#if !defined(_WIN32)
    {SIGHUP, "SIGHUP"},
    {SIGPIPE, "SIGPIPE"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Signals, HostileFilesInterrupt, testing::ValuesIn(kSignals),
                         [](const testing::TestParamInfo<std::pair<int, const char*>>& param) {
                           return std::string(param.param.second);
                         });

}  // namespace

namespace {

// The folders of copies that a killed run left are removed by the next run: only
// folders named as ours whose process is gone, never another process's or a
// folder of another name.
TEST(HostileFilesPlugin, StaleCopiesOfDeadRunsAreRemoved) {
  const Fixture f;
#if defined(_WIN32)
  const std::string dead = "3";  // process ids are multiples of 4
  const std::string alive = std::to_string(GetCurrentProcessId());
#else
  const std::string dead = "4194305";  // above the largest process id Linux allows
  const std::string alive = std::to_string(getpid());
#endif
  const std::vector<std::string> left = {"kwz-plugin-copies-" + dead + "-a1B2c3",
                                         "kwz-plugin-copies-" + alive + "-a1B2c3", "kwz-plugin-copies-of-mine"};
  for (const std::string& folder : left) {
    fs::create_directory(fs::u8path(f.temporary + "/" + folder));
    plughosttest::WriteFile(f.temporary + "/" + folder + "/Veilpix-1.dll", "a copy");
  }
  const ToolRun run = RunTool({"inspect", f.plugin}, f.Options());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(plughosttest::FileExists(f.temporary + "/" + left[0]));
  EXPECT_TRUE(plughosttest::FileExists(f.temporary + "/" + left[1] + "/Veilpix-1.dll"));
  EXPECT_TRUE(plughosttest::FileExists(f.temporary + "/" + left[2] + "/Veilpix-1.dll"));
}

}  // namespace

namespace {

// Memory that runs out while a file is read is said in words, never as an
// exception's name: a run held to less memory than the file needs.
TEST(HostileFilesMemory, OutOfMemoryWhileReadingSaysSo) {
  if (!plughosttest::RunsAreMemoryLimited()) GTEST_SKIP() << "runs are held to a memory limit natively only";
  const Fixture f;
  MakeSparseFile(f.Path("large.png"), 200ull << 20);
  ToolOptions options = f.Options();
  options.memoryLimitBytes = 128ull << 20;
  const ToolRun run = RunTool(f.Blur(f.Path("large.png"), f.Path("out.png")), options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "plughost: out of memory while reading " + f.Path("large.png") + "\n");
  EXPECT_FALSE(plughosttest::FileExists(f.Path("out.png")));
}

}  // namespace
