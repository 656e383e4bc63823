// What a Windows PE file (an .exe or .dll) says about itself, read from its bytes
// alone: machine, whether it is a DLL, its exports, the DLLs it imports from and its
// version resource. The file is checked whole before anything of it is trusted:
// headers, section table, every table and name read, and the resource tree. This
// is what plughost reads before it lets the system load a DLL, and what it shows
// of a DLL it does not load.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plughost {

// A file's version resource: the fixed file and product version numbers and the
// strings of its string table (the one for the first translation it lists, else
// its first), as UTF-8, in file order.
struct VersionResource {
  std::array<uint16_t, 4> fileVersion{};
  std::array<uint16_t, 4> productVersion{};
  std::vector<std::pair<std::string, std::string>> strings;
};

struct PeFile {
  uint16_t machine = 0;   // 0x14C i386, 0x8664 x86-64, ...
  bool pe32Plus = false;  // a 64-bit image
  bool dll = false;
  std::vector<std::string> exports;  // exported names, in the table's (sorted) order
  size_t unnamedExports = 0;         // functions exported by ordinal alone
  std::vector<std::string> imports;  // DLLs imported from, in the table's order
  std::optional<VersionResource> version;
};

// The file's description, or what is wrong with it.
struct PeReading {
  std::optional<PeFile> file;  // set when the whole file is sound
  std::string damage;          // otherwise: "export directory points outside the file"
  std::string kind = "file";   // "DLL", "program", or "file" before the headers say
};

// Whether bytes start as a Windows image does ("MZ"): such a file is read by
// ReadPeFile, and is damaged if that fails.
bool StartsAsWindowsImage(std::string_view bytes);

// Reads and checks the whole file. Every table and name read counts against one
// budget of twice the file's size, so that the work and the memory are linear in
// the file's size however its tables point into one another.
PeReading ReadPeFile(std::string_view bytes);

// "PATH is a damaged Windows DLL: export directory points outside the file".
std::string DamagedImageMessage(const std::string& path, const PeReading& reading);

// "a 32-bit Windows DLL (machine i386)".
std::string ImageDescription(const PeFile& image);

// "i386", "x86-64", "ARM64", or the number in hex ("0x01C4").
std::string MachineName(uint16_t machine);

// "1.0.0.0".
std::string DottedVersion(const std::array<uint16_t, 4>& parts);

}  // namespace plughost
