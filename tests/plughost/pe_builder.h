// Test support: Windows images (PE files) built byte by byte, sound ones and, by
// changing the fields whose offsets the builder reports, damaged ones. Three
// sections: .text (code bytes), .rdata (the export and import tables and their
// names) and .rsrc (the resource tree and the version block).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pebuilder {

void Put16(std::string& bytes, size_t at, uint32_t value);
void Put32(std::string& bytes, size_t at, uint32_t value);
uint32_t Get32(const std::string& bytes, size_t at);
// ASCII as UTF-16LE with its ending NUL.
std::string Utf16(const std::string& ascii);

// One node of a version block: lengths, type, key, value, children.
std::string VersionNode(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                        const std::vector<std::string>& children = {});

// A version block: fixed file and product version fileMs.fileLs, and one string
// table per entry of tables (key "040904B0" and the like, then its strings); with
// translation set, a VarFileInfo that lists it (language, code page).
using StringTable = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
std::string VersionBlock(uint32_t fileMs, uint32_t fileLs, const std::vector<StringTable>& tables,
                         const std::pair<uint16_t, uint16_t>* translation = nullptr);

struct Image {
  uint16_t machine = 0x14C;
  bool pe32Plus = false;
  bool dll = true;
  std::vector<std::string> exports;
  uint32_t unnamedExports = 0;  // functions exported by ordinal alone, after the named ones
  std::vector<std::string> imports;
  std::string versionBlock;  // empty: no resources
};

// Where the built file's parts lie (file offsets; 0 for a part it does not have).
struct Built {
  std::string bytes;
  size_t dataDirectories = 0;  // data directory 0 (export), then 1 (import), 2 (resource), ...
  size_t sectionTable = 0;
  size_t exportDirectory = 0;
  size_t importDirectory = 0;
  size_t resourceRoot = 0;
  size_t versionDataEntry = 0;  // the version resource's data entry (address, size)
  size_t versionBlock = 0;
  uint32_t rdataRva = 0, rdataOffset = 0;  // .rdata's address and file offset
  uint32_t imageSize = 0;

  uint32_t RdataRva(size_t offset) const { return static_cast<uint32_t>(rdataRva + (offset - rdataOffset)); }
};

Built Build(const Image& image);

}  // namespace pebuilder
