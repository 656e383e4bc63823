// Building PE files for tests.
#include "pe_builder.h"

namespace pebuilder {
namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;

// Rounds the size up to the next multiple of 4 with zero bytes, e.g. 5 bytes become 8 and 8 stay
// 8.
void Pad4(std::string& bytes) { bytes.resize((bytes.size() + 3) & ~size_t{3}, '\0'); }

// The alignment must be a power of two for the mask to work, e.g. Align(0x1A4, 0x200) = 0x200 and
// Align(0x200, 0x1000) = 0x1000.
uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

// Appends a little-endian word of size bytes and returns its offset.
size_t Append(std::string& bytes, uint64_t value, size_t size) {
  const size_t at = bytes.size();
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return at;
}

}  // namespace

// Writes into bytes that already exist and never grows the string, so at + 1 must lie inside it.
void Put16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

// Low half first gives little-endian order, e.g. 0xFEEF04BD is stored as BD 04 EF FE.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Each byte is cast to unsigned char first so that bytes of 0x80 and above are not sign-extended
  // into the higher bits.
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

std::string Utf16(const std::string& ascii) {
  std::string units;
  // Each ASCII character is followed by a zero high byte, e.g. "ab" gives 'a',0,'b',0 and then the
  // two-byte terminator, six bytes in all.
  for (char c : ascii) units += std::string{c, '\0'};
  return units + std::string(2, '\0');
}

std::string VersionNode(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                        const std::vector<std::string>& children) {
  // The six leading zero bytes hold the length, value length and type words, which are filled in
  // only once the whole node has been assembled.
  std::string node(6, '\0');
  node += Utf16(key);
  // The value must start on a 4-byte boundary after the 6-byte header and the key, and the same
  // rule applies before each child.
  Pad4(node);
  node += value;
  for (const std::string& child : children) {
    Pad4(node);
    node += child;
  }
  // Written last so that the length covers the header, key, value and every child, but not any
  // padding after the last child. A node over 65535 bytes wraps.
  Put16(node, 0, static_cast<uint32_t>(node.size()));
  Put16(node, 2, valueLength);
  Put16(node, 4, type);
  return node;
}

std::string VersionBlock(uint32_t fileMs, uint32_t fileLs, const std::vector<StringTable>& tables,
                         const std::pair<uint16_t, uint16_t>* translation) {
  // The 52-byte fixed part: a signature, a structure version, and the file and product versions
  // (both set to fileMs.fileLs). Every other field stays zero.
  std::string fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BD);
  Put32(fixed, 4, 0x10000);
  Put32(fixed, 8, fileMs);
  Put32(fixed, 12, fileLs);
  Put32(fixed, 16, fileMs);
  Put32(fixed, 20, fileLs);
  std::vector<std::string> tableNodes;
  for (const auto& [key, strings] : tables) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : strings) {
      // Text values are type 1 and their length counts characters including the NUL, e.g. "Cut"
      // gives 4.
      entries.push_back(VersionNode(name, 1, Utf16(value), static_cast<uint16_t>(value.size() + 1)));
    }
    tableNodes.push_back(VersionNode(key, 1, "", 0, entries));
  }
  std::vector<std::string> children = {VersionNode("StringFileInfo", 1, "", 0, tableNodes)};
  // The Translation node is type 0 and holds 4 bytes (language, then code page), so its length of
  // 4 counts bytes.
  if (translation != nullptr) {
    std::string value(4, '\0');
    Put16(value, 0, translation->first);
    Put16(value, 2, translation->second);
    children.push_back(VersionNode("VarFileInfo", 1, "", 0, {VersionNode("Translation", 0, value, 4)}));
  }
  return VersionNode("VS_VERSION_INFO", 0, fixed, 52, children);
}

Built Build(const Image& image) {
  Built built;
  // Import lookup entries are 8 bytes wide in PE32+ and 4 bytes wide in PE32.
  const size_t thunkSize = image.pe32Plus ? 8 : 4;
  // Layout: headers in file bytes 0–0x1FF; .text at offset 0x200 and address 0x1000; .rdata at
  // offset 0x400 and address 0x2000; .rsrc after .rdata in both.
  const uint32_t textRva = kSectionAlignment;
  built.rdataRva = 2 * kSectionAlignment;
  built.rdataOffset = 2 * kFileAlignment;

  // .rdata: the export and import tables with their names, at rdataRva.
  std::string rdata;
  auto rva = [&](size_t offset) { return static_cast<uint32_t>(built.rdataRva + offset); };
  // Appends NUL-terminated text padded to 4 bytes and returns the address of its first byte.
  auto cstring = [&](const std::string& text) {
    const size_t at = rdata.size();
    rdata += text + '\0';
    Pad4(rdata);
    return rva(at);
  };
  // One {address, size} pair each for data directories 0 (export), 1 (import) and 2 (resource); a
  // pair left zero means the image has no such table.
  uint32_t directories[3][2] = {};
  if (!image.exports.empty() || image.unnamedExports > 0) {
    const uint32_t dllName = cstring("Built.dll");
    std::vector<uint32_t> names;
    for (const std::string& name : image.exports) names.push_back(cstring(name));
    const size_t nameTable = rdata.size();
    for (uint32_t name : names) Append(rdata, name, 4);
    const size_t ordinalTable = rdata.size();
    // Ordinal i for name i, so the named exports are always the first functions and the unnamed
    // ones follow them.
    for (size_t i = 0; i < names.size(); ++i) Append(rdata, i, 2);
    Pad4(rdata);
    const size_t functionTable = rdata.size();
    const size_t functionCount = names.size() + image.unnamedExports;
    // Each function gets a distinct address inside .text, e.g. 2 named and 2 unnamed exports give
    // 0x1000 to 0x1003.
    for (size_t i = 0; i < functionCount; ++i) Append(rdata, textRva + i, 4);
    const size_t directory = rdata.size();
    // The 40-byte export directory comes after everything it points to; its flags, time stamp and
    // version fields stay zero.
    rdata.resize(rdata.size() + 40);
    Put32(rdata, directory + 12, dllName);
    Put32(rdata, directory + 16, 1);  // ordinal base
    Put32(rdata, directory + 20, static_cast<uint32_t>(functionCount));
    Put32(rdata, directory + 24, static_cast<uint32_t>(names.size()));
    Put32(rdata, directory + 28, rva(functionTable));
    Put32(rdata, directory + 32, rva(nameTable));
    Put32(rdata, directory + 36, rva(ordinalTable));
    directories[0][0] = rva(directory);
    directories[0][1] = 40;
    built.exportDirectory = built.rdataOffset + directory;
  }
  if (!image.imports.empty()) {
    // Each DLL gives one function by name: a hint and "Function".
    const uint32_t hintName = rva(rdata.size());
    Append(rdata, 0, 2);
    cstring("Function");
    std::vector<uint32_t> names, lookups, filled;
    for (const std::string& name : image.imports) {
      names.push_back(cstring(name));
      // The lookup table and the address table are identical. Each holds one by-name entry (top
      // bit clear) followed by a zero terminator.
      for (std::vector<uint32_t>* table : {&lookups, &filled}) {
        table->push_back(rva(rdata.size()));
        Append(rdata, hintName, thunkSize);
        Append(rdata, 0, thunkSize);
      }
    }
    const size_t descriptors = rdata.size();
    // 20 bytes per descriptor, plus one all-zero descriptor that ends the list.
    rdata.resize(rdata.size() + 20 * (names.size() + 1));
    for (size_t i = 0; i < names.size(); ++i) {
      Put32(rdata, descriptors + 20 * i, lookups[i]);
      Put32(rdata, descriptors + 20 * i + 12, names[i]);
      Put32(rdata, descriptors + 20 * i + 16, filled[i]);
    }
    directories[1][0] = rva(descriptors);
    directories[1][1] = static_cast<uint32_t>(20 * (names.size() + 1));
    built.importDirectory = built.rdataOffset + descriptors;
  }
  // Gives .rdata at least 4 bytes, so its size is never zero even when the image has no exports
  // and no imports.
  if (rdata.empty()) rdata.resize(4);
  const uint32_t rdataRaw = Align(static_cast<uint32_t>(rdata.size()), kFileAlignment);

  // .rsrc: three directories of one entry each (type 16, name 1, language 0x409),
  // the data entry, then the block.
  std::string rsrc;
  // Example: with 0x1A4 bytes of .rdata, the raw size is 0x200, .rsrc lies at address 0x3000 and
  // its file offset is 0x600.
  const uint32_t rsrcRva = built.rdataRva + Align(rdataRaw, kSectionAlignment);
  const uint32_t rsrcOffset = built.rdataOffset + rdataRaw;
  if (!image.versionBlock.empty()) {
    // Three 24-byte directories (a 16-byte header plus one 8-byte entry each) and a 16-byte data
    // entry come before the block, which starts at byte 88.
    rsrc.resize(3 * 24 + 16);
    const size_t data = rsrc.size();
    rsrc += image.versionBlock;
    const uint32_t ids[3] = {16, 1, 0x409};
    for (size_t level = 0; level < 3; ++level) {
      const size_t directory = level * 24;
      // Count of ID entries at +14. The named-entry count at +12 stays zero.
      Put16(rsrc, directory + 14, 1);
      Put32(rsrc, directory + 16, ids[level]);
      const uint32_t next = static_cast<uint32_t>((level + 1) * 24);
      // The high bit marks a subdirectory: levels 0 and 1 point to the directories at 24 and 48,
      // and level 2 points to the data entry at 72.
      Put32(rsrc, directory + 20, level < 2 ? (next | 0x80000000u) : next);
    }
    // The data entry holds the block's address rather than its file offset, followed by its size.
    Put32(rsrc, 3 * 24, static_cast<uint32_t>(rsrcRva + data));
    Put32(rsrc, 3 * 24 + 4, static_cast<uint32_t>(image.versionBlock.size()));
    directories[2][0] = rsrcRva;
    directories[2][1] = static_cast<uint32_t>(rsrc.size());
    built.resourceRoot = rsrcOffset;
    built.versionDataEntry = rsrcOffset + 3 * 24;
    built.versionBlock = rsrcOffset + data;
  } else {
    rsrc.resize(4);
  }
  const uint32_t rsrcRaw = Align(static_cast<uint32_t>(rsrc.size()), kFileAlignment);
  built.imageSize = rsrcRva + Align(rsrcRaw, kSectionAlignment);

  // Both sizes hold 16 data directories of 8 bytes each; PE32+ is 16 bytes longer because of its
  // wider fields.
  const uint16_t optionalSize = image.pe32Plus ? 240 : 224;
  std::string& file = built.bytes;
  file.assign(kFileAlignment, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  // The DOS header's pointer at 0x3C leads to the "PE\0\0" signature at 0x40, and the COFF header
  // follows at 0x44.
  Put32(file, 0x3C, 0x40);
  file.replace(0x40, 4, std::string("PE\0\0", 4));
  Put16(file, 0x44, image.machine);
  Put16(file, 0x46, 3);
  Put16(file, 0x54, optionalSize);
  Put16(file, 0x56, image.dll ? 0x2102 : 0x0102);  // executable, 32-bit machine, DLL
  const size_t optional = 0x58;
  Put16(file, optional, image.pe32Plus ? 0x20B : 0x10B);
  // Section alignment, file alignment, image size and header size sit at the same offsets in PE32
  // and PE32+. The entry point and image base stay zero.
  Put32(file, optional + 32, kSectionAlignment);
  Put32(file, optional + 36, kFileAlignment);
  Put32(file, optional + 56, built.imageSize);
  Put32(file, optional + 60, kFileAlignment);
  // The directory count sits at 92 in PE32 and at 108 in PE32+, and the directories follow 4 bytes
  // later. Only the first three are filled in.
  const size_t count = optional + (image.pe32Plus ? 108 : 92);
  Put32(file, count, 16);
  built.dataDirectories = count + 4;
  for (size_t d = 0; d < 3; ++d) {
    Put32(file, count + 4 + d * 8, directories[d][0]);
    Put32(file, count + 8 + d * 8, directories[d][1]);
  }
  // 0x58 + 224 = 0x138 for PE32, and 0x148 for PE32+. Three 40-byte headers end before 0x200, so
  // the whole table lies inside the header bytes.
  built.sectionTable = optional + optionalSize;
  struct Section {
    const char* name;
    uint32_t rva, size, raw, offset;
  };
  const Section sections[3] = {
      {".text", textRva, kFileAlignment, kFileAlignment, kFileAlignment},
      {".rdata", built.rdataRva, static_cast<uint32_t>(rdata.size()), rdataRaw, built.rdataOffset},
      {".rsrc", rsrcRva, static_cast<uint32_t>(rsrc.size()), rsrcRaw, rsrcOffset}};
  for (size_t i = 0; i < 3; ++i) {
    const size_t header = built.sectionTable + i * 40;
    // The name is copied without a NUL; the rest of its 8-byte field is already zero.
    file.replace(header, std::string(sections[i].name).size(), sections[i].name);
    Put32(file, header + 8, sections[i].size);
    Put32(file, header + 12, sections[i].rva);
    Put32(file, header + 16, sections[i].raw);
    Put32(file, header + 20, sections[i].offset);
  }
  file += std::string(kFileAlignment, '\xC3');  // .text: returns
  // Padding each section to its raw size puts .rsrc at exactly rsrcOffset, just as the section
  // table says.
  rdata.resize(rdataRaw, '\0');
  rsrc.resize(rsrcRaw, '\0');
  file += rdata + rsrc;
  return built;
}

}  // namespace pebuilder
