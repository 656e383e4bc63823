// plughost on damaged and hostile Windows images, made here: each is refused with
// one line that says what is wrong, exit status 1, nothing on standard output and
// no file left beside it, by inspect (which would load it), inspect --no-load and
// check alike; never loaded, never shown as valid.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pe_builder.h"
#include "tool_runner.h"

namespace {

using pebuilder::Built;
using pebuilder::Put16;
using pebuilder::Put32;
using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ScratchFolder;
using plughosttest::ToolRun;

const std::vector<std::vector<std::string>> kCommands = {{"inspect", "--no-load"}, {"inspect"}, {"check"}};

// Runs each command on bytes written as Hostile.dll; each must fail with the line
// "plughost: PATH is a damaged Windows KIND: DAMAGE".
void ExpectRefused(const std::string& bytes, const std::string& kindAndDamage) {
  ScratchFolder folder;
  const std::string path = folder.Path("Hostile.dll");
  plughosttest::WriteFile(path, bytes);
  for (const std::vector<std::string>& command : kCommands) {
    std::vector<std::string> args = {command[0], path};
    args.insert(args.end(), command.begin() + 1, command.end());
    SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[2] : ""));
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "plughost: " + path + " is a damaged Windows " + kindAndDamage + "\n");
    EXPECT_TRUE(run.out.empty()) << run.out.substr(0, 200);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"Hostile.dll"});
  }
}

// A sound DLL with a version resource, exports and imports.
pebuilder::Image Sound() {
  pebuilder::Image image;
  image.exports = {"REALPluginMain"};
  image.imports = {"KERNEL32.dll"};
  image.versionBlock = pebuilder::VersionBlock(0x00010000, 0, {{"040904B0", {{"ProductName", "Hostile"}}}});
  return image;
}

// A sound DLL of n export (or import) names besides a first one of length bytes.
pebuilder::Image ManyNames(bool exports, size_t length, size_t n) {
  pebuilder::Image image = Sound();
  std::vector<std::string>& names = exports ? image.exports : image.imports;
  names = {std::string(length, 'N')};
  for (size_t i = 0; i < n; ++i) names.push_back("n" + std::to_string(i));
  return image;
}

// The sound DLL, changed.
std::string Changed(void (*change)(Built&)) {
  Built built = pebuilder::Build(Sound());
  change(built);
  return built.bytes;
}

// An address inside the image but past the file's bytes of every section.
uint32_t UnbackedRva(const Built& built) { return built.imageSize - 0x100; }

struct HostileCase {
  const char* name;
  std::function<std::string()> bytes;
  const char* damage;  // after "is a damaged Windows "
};

const HostileCase kCases[] = {
    {"headers_cut", [] { return pebuilder::Build(Sound()).bytes.substr(0, 0x60); },
     "DLL: file ends inside the optional header"},
    {"dos_header_only", [] { return std::string("MZ") + std::string(62, '\0'); },
     "file: no PE header where its DOS header points (an MS-DOS program?)"},
    {"pe_header_outside_the_file",
     [] {
       std::string bytes = pebuilder::Build(Sound()).bytes;
       Put32(bytes, 0x3C, 0x7FFFFFF0);
       return bytes;
     },
     "file: its PE header lies outside the file"},
    {"export_directory_outside_the_file",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.dataDirectories, UnbackedRva(b)); }); },
     "DLL: export directory points outside the file"},
    {"export_directory_outside_the_image",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.dataDirectories, 0x7FFFFF00); }); },
     "DLL: export directory points outside the image"},
    {"import_directory_outside_the_file",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.dataDirectories + 8, UnbackedRva(b)); }); },
     "DLL: import directory points outside the file"},
    {"import_function_table_outside_the_file",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.importDirectory, UnbackedRva(b)); }); },
     "DLL: import 1's function table points outside the file"},
    {"exported_function_outside_the_image",
     [] {
       return Changed([](Built& b) {
         const uint32_t functions = pebuilder::Get32(b.bytes, b.exportDirectory + 28);
         Put32(b.bytes, b.rdataOffset + (functions - b.rdataRva), 0x7FFFFF00);
       });
     },
     "DLL: exported function 1 points outside the image"},
    {"resource_directory_outside_the_file",
     [] {
       return Changed([](Built& b) {
         Put32(b.bytes, b.dataDirectories + 16, UnbackedRva(b));
         Put32(b.bytes, b.dataDirectories + 20, 16);
       });
     },
     "DLL: resource directory points outside the file"},
    {"export_name_outside_the_file",
     [] {
       return Changed([](Built& b) {
         const uint32_t nameTable = pebuilder::Get32(b.bytes, b.exportDirectory + 32);
         Put32(b.bytes, b.rdataOffset + (nameTable - b.rdataRva), UnbackedRva(b));
       });
     },
     "DLL: export name 1 points outside the file"},
    {"export_ordinal_past_the_functions",
     [] {
       return Changed([](Built& b) {
         const uint32_t ordinals = pebuilder::Get32(b.bytes, b.exportDirectory + 36);
         Put16(b.bytes, b.rdataOffset + (ordinals - b.rdataRva), 0xFFFF);
       });
     },
     "DLL: export name 1 is of function 65535, past the 1 the export directory lists"},
    {"export_names_into_one_long_string",
     [] {
       // Every entry of the name table names the first, long name: read whole
       // each time, they would take the file's size times the entries.
       Built built = pebuilder::Build(ManyNames(true, 20000, 300));
       const uint32_t nameTable = pebuilder::Get32(built.bytes, built.exportDirectory + 32);
       const size_t at = built.rdataOffset + (nameTable - built.rdataRva);
       for (size_t i = 1; i <= 300; ++i) Put32(built.bytes, at + 4 * i, pebuilder::Get32(built.bytes, at));
       return built.bytes;
     },
     "DLL: its tables and names add up to more than twice its size (they point into one another)"},
    {"import_names_into_one_long_string",
     [] {
       Built built = pebuilder::Build(ManyNames(false, 20000, 300));
       const uint32_t first = pebuilder::Get32(built.bytes, built.importDirectory + 12);
       for (size_t i = 1; i <= 300; ++i) Put32(built.bytes, built.importDirectory + 20 * i + 12, first);
       return built.bytes;
     },
     "DLL: its tables and names add up to more than twice its size (they point into one another)"},
    {"resource_loop",
     // The third level's entry leads back to the root directory.
     [] { return Changed([](Built& b) { Put32(b.bytes, b.resourceRoot + 2 * 24 + 20, 0x80000000u); }); },
     "DLL: resource tree loops back on itself"},
    {"version_block_outside_the_file",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.versionDataEntry, UnbackedRva(b)); }); },
     "DLL: version resource points outside the file"},
    {"version_block_longer_than_its_data",
     [] { return Changed([](Built& b) { Put16(b.bytes, b.versionBlock, 0xFFF0); }); },
     "DLL: version resource is damaged: a block's length runs past its end"},
    {"section_beyond_the_image_size",
     [] { return Changed([](Built& b) { Put32(b.bytes, b.sectionTable + 2 * 40 + 12, b.imageSize); }); },
     "DLL: section .rsrc lies beyond the image's size"},
};

class HostilePe : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePe, IsRefusedWithWhatIsWrong) { ExpectRefused(GetParam().bytes(), GetParam().damage); }

INSTANTIATE_TEST_SUITE_P(Cases, HostilePe, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& test) { return std::string(test.param.name); });

// The file offset, size and name of each section with bytes in the file, read from
// the section table.
struct RawSection {
  size_t offset, size;
  std::string name;
};

std::vector<RawSection> RawSections(const std::string& bytes) {
  const size_t coff = pebuilder::Get32(bytes, 0x3C) + 4;
  const auto byteAt = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(bytes[at])); };
  const size_t count = byteAt(coff + 2) | byteAt(coff + 3) << 8;
  const size_t optionalSize = byteAt(coff + 16) | byteAt(coff + 17) << 8;
  std::vector<RawSection> sections;
  for (size_t i = 0; i < count; ++i) {
    const size_t header = coff + 20 + optionalSize + 40 * i;
    const std::string name = bytes.substr(header, 8);
    const size_t size = pebuilder::Get32(bytes, header + 16);
    if (size > 0) sections.push_back({pebuilder::Get32(bytes, header + 20), size, name.substr(0, name.find('\0'))});
  }
  return sections;
}

// A DLL cut where a section's bytes begin: refused, naming the first section (in
// the table's order) that the file no longer holds whole. Our own plug-in where
// this build has it as a DLL, else a DLL made here.
TEST(HostilePeTruncated, AtEverySectionBoundaryNamesTheSectionCut) {
#if defined(_WIN32)
  const std::string whole = plughosttest::ReadFile(PluginPath("Veilpix"));
#else
  const std::string whole = pebuilder::Build(Sound()).bytes;
#endif
  const std::vector<RawSection> sections = RawSections(whole);
  ASSERT_GE(sections.size(), 3u);
  for (const RawSection& cut : sections) {
    SCOPED_TRACE(cut.name);
    std::string expected;
    for (const RawSection& s : sections) {
      if (s.offset + s.size > cut.offset) {
        expected = s.name;
        break;
      }
    }
    ExpectRefused(whole.substr(0, cut.offset), "DLL: file ends inside section " + expected);
  }
}

// Sound images that this build does not load as plug-ins: refused before any
// loader sees them, with what they are.
struct UnloadableCase {
  const char* name;
  std::function<pebuilder::Image()> image;
  const char* command;
  const char* message;  // after "PATH is "
  bool windowsBuild;    // the message of the build that loads DLLs, else of the native one
};

const UnloadableCase kUnloadable[] = {
    {"native_check", [] { return Sound(); }, "check",
     "a 32-bit Windows DLL (machine i386): this build of plughost loads native libraries only; plughost.exe on "
     "Windows (or under Wine) loads it, and 'plughost inspect --no-load' reads it here",
     false},
    {"native_call", [] { return Sound(); }, "call",
     "a 32-bit Windows DLL (machine i386): this build of plughost loads native libraries only; plughost.exe on "
     "Windows (or under Wine) loads it, and 'plughost inspect --no-load' reads it here",
     false},
    {"windows_64_bit",
     [] {
       pebuilder::Image image = Sound();
       image.machine = 0x8664;
       image.pe32Plus = true;
       return image;
     },
     "check", "a 64-bit Windows DLL (machine x86-64): this plughost.exe loads 32-bit DLLs (machine i386) only", true},
    {"windows_program",
     [] {
       pebuilder::Image image = Sound();
       image.dll = false;
       return image;
     },
     "inspect", "a Windows program, not a plug-in library", true},
    {"windows_without_REALPluginMain",
     [] {
       pebuilder::Image image = Sound();
       image.exports = {"DllMain"};
       return image;
     },
     "check", "a library without REALPluginMain, not a plug-in of this host", true},
};

class UnloadablePe : public testing::TestWithParam<UnloadableCase> {};

TEST_P(UnloadablePe, IsRefusedBeforeLoading) {
#if defined(_WIN32)
  if (!GetParam().windowsBuild) GTEST_SKIP() << "plughost.exe loads Windows DLLs";
#else
  if (GetParam().windowsBuild) GTEST_SKIP() << "this build refuses every Windows DLL as one it cannot load";
#endif
  ScratchFolder folder;
  const std::string path = folder.Path("Sound.dll");
  plughosttest::WriteFile(path, pebuilder::Build(GetParam().image()).bytes);
  std::vector<std::string> args = {GetParam().command, path};
  if (std::string(GetParam().command) == "call") args.push_back("StoreKitKWZ.available");
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "plughost: " + path + " is " + GetParam().message + "\n");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"Sound.dll"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnloadablePe, testing::ValuesIn(kUnloadable),
                         [](const testing::TestParamInfo<UnloadableCase>& test) {
                           return std::string(test.param.name);
                         });

// --no-load reads Windows DLLs only; any other file is said to be none.
TEST(HostilePeNoLoad, AFileThatIsNoWindowsImageIsSaidToBeNone) {
  ScratchFolder folder;
  const std::string path = folder.Path("text.txt");
  plughosttest::WriteFile(path, "MX, almost\n");
  const ToolRun run = RunTool({"inspect", path, "--no-load"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "plughost: " + path +
                         " is not a Windows DLL (it does not start with \"MZ\"): inspect --no-load reads Windows DLLs "
                         "only\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
