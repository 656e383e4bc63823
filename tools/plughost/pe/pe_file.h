// What a Windows PE file (an .exe or .dll) says about itself, read from its bytes
// alone: machine, whether it is a DLL, its exports, the DLLs it imports from and its
// version resource. A build of plughost that cannot load Windows DLLs shows these
// instead of what the plug-in registers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plughost {

// A file's version resource: the fixed file and product version numbers and the
// strings of its first string table, as UTF-8, in file order.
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
  std::vector<std::string> imports;  // DLLs imported from, in the table's order
  std::optional<VersionResource> version;
};

// Whether bytes start as a PE image does ("MZ", then "PE\0\0" where it points).
bool LooksLikePeFile(const std::string& bytes);

// The file's description; nullopt when its headers are not those of a PE image or
// point outside the file. Tables that point outside the file are left empty.
std::optional<PeFile> ReadPeFile(const std::string& bytes);

// A VS_VERSIONINFO block (the version resource's data); nullopt when malformed.
std::optional<VersionResource> ReadVersionInfo(const uint8_t* data, size_t size);

// "i386", "x86-64", "ARM64", or the number in hex ("0x01C4").
std::string MachineName(uint16_t machine);

// "1.0.0.0".
std::string DottedVersion(const std::array<uint16_t, 4>& parts);

}  // namespace plughost
