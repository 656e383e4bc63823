// The PE reader itself, on images made here: what it reads from a sound file, and
// that no prefix of one is ever taken for a sound file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pe/pe_file.h"
#include "pe_builder.h"

namespace {

using Strings = std::vector<std::pair<std::string, std::string>>;

TEST(PeFile, ReadsExportsUnnamedFunctionsImportsAndTheListedTranslationsStrings) {
  pebuilder::Image image;
  image.machine = 0x8664;
  image.pe32Plus = true;  // 8-byte import thunks
  image.exports = {"Alpha", "REALPluginMain"};
  image.unnamedExports = 2;
  image.imports = {"KERNEL32.dll", "msvcrt.dll"};
  const std::pair<uint16_t, uint16_t> german{0x0407, 0x04B0};
  image.versionBlock = pebuilder::VersionBlock(
      0x00010002, 0x00030004,
      {{"040904B0", {{"ProductName", "English"}}}, {"040704b0", {{"ProductName", "Deutsch"}, {"Comments", "zweite"}}}},
      &german);
  const plughost::PeReading reading = plughost::ReadPeFile(pebuilder::Build(image).bytes);
  ASSERT_TRUE(reading.file) << reading.damage;
  const plughost::PeFile& pe = *reading.file;
  EXPECT_EQ(pe.machine, 0x8664);
  EXPECT_TRUE(pe.pe32Plus);
  EXPECT_TRUE(pe.dll);
  EXPECT_EQ(pe.exports, (std::vector<std::string>{"Alpha", "REALPluginMain"}));
  EXPECT_EQ(pe.unnamedExports, 2u);
  EXPECT_EQ(pe.imports, (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
  ASSERT_TRUE(pe.version);
  EXPECT_EQ(plughost::DottedVersion(pe.version->fileVersion), "1.2.3.4");
  // The table of the translation VarFileInfo lists (its key in either case), not the first.
  EXPECT_EQ(pe.version->strings, (Strings{{"ProductName", "Deutsch"}, {"Comments", "zweite"}}));
}

TEST(PeFile, WithoutAListedTranslationTheFirstStringTableIsRead) {
  pebuilder::Image image;
  image.versionBlock = pebuilder::VersionBlock(
      0x00010000, 0, {{"040904B0", {{"ProductName", "English"}}}, {"040704B0", {{"ProductName", "Deutsch"}}}});
  const plughost::PeReading reading = plughost::ReadPeFile(pebuilder::Build(image).bytes);
  ASSERT_TRUE(reading.file) << reading.damage;
  ASSERT_TRUE(reading.file->version);
  EXPECT_EQ(reading.file->version->strings, (Strings{{"ProductName", "English"}}));
}

// Every prefix of a file is damaged, and so is one without its "MZ": the reader checks that each structure it
// relies on (headers, section table, every section's bytes) lies inside the file.
TEST(PeFile, NoPrefixOfASoundFileIsTakenForSound) {
  pebuilder::Image image;
  image.exports = {"REALPluginMain"};
  image.imports = {"KERNEL32.dll"};
  image.versionBlock = pebuilder::VersionBlock(0x00010000, 0, {{"040904B0", {{"ProductName", "Cut"}}}});
  const std::string whole = pebuilder::Build(image).bytes;
  ASSERT_TRUE(plughost::ReadPeFile(whole).file);
  // Nor is a file whose headers are sound but for its first two bytes.
  EXPECT_EQ(plughost::ReadPeFile("PE" + whole.substr(2)).damage, "no DOS header (it does not start with \"MZ\")");
  for (size_t size = 0; size < whole.size(); ++size) {
    const plughost::PeReading reading = plughost::ReadPeFile(std::string_view(whole).substr(0, size));
    ASSERT_FALSE(reading.file) << "a prefix of " << size << " bytes was read as sound";
    ASSERT_NE(reading.damage, "");
  }
}

}  // namespace
