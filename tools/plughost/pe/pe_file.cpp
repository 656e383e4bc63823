// Reading a PE image's headers, export and import tables and version resource from
// its bytes. Every offset is checked against the file before it is read: a
// truncated or corrupt file gives no answer rather than a wrong one.
#include "pe/pe_file.h"

#include <cstring>

namespace plughost {
namespace {

constexpr uint16_t kDllCharacteristic = 0x2000;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2;
constexpr uint32_t kVersionResourceType = 16;         // RT_VERSION
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;  // VS_FIXEDFILEINFO's first word
constexpr uint32_t kSubdirectoryBit = 0x80000000;

// Little-endian reads that fail (nullopt) past the end.
struct Bytes {
  const uint8_t* data;
  size_t size;

  bool Has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
  std::optional<uint16_t> U16(size_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
  }
  std::optional<uint32_t> U32(size_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
  }
  // A NUL-terminated byte string; nullopt when it runs past the end.
  std::optional<std::string> CString(size_t offset) const {
    if (offset >= size) return std::nullopt;
    const void* end = std::memchr(data + offset, 0, size - offset);
    if (end == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data + offset),
                       static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + offset)));
  }
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

struct Image {
  Bytes file;
  std::vector<Section> sections;

  // The file offset of an address in the loaded image, if a section's file bytes hold it.
  std::optional<size_t> Offset(uint32_t rva) const {
    for (const Section& s : sections) {
      if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
        const size_t offset = size_t{s.rawOffset} + (rva - s.virtualAddress);
        if (offset < file.size) return offset;
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> CStringAt(uint32_t rva) const {
    const auto offset = Offset(rva);
    return offset ? file.CString(*offset) : std::nullopt;
  }
};

// UTF-16LE code units to UTF-8.
std::string Utf8(const std::vector<uint16_t>& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

// One node of a version block: wLength, wValueLength, wType, the key (UTF-16, NUL
// ended), padding to 4, the value, padding to 4, then the children up to wLength.
// Offsets are from the block's start, which the resource keeps 4-aligned.
struct VersionNode {
  std::string key;
  size_t value = 0, valueBytes = 0;  // where the value lies and its size in bytes
  size_t children = 0, end = 0;
};

std::optional<VersionNode> ReadNode(const Bytes& block, size_t at, size_t limit) {
  const auto length = block.U16(at), valueLength = block.U16(at + 2), type = block.U16(at + 4);
  if (!length || !valueLength || !type || *length < 6 || at + *length > limit) return std::nullopt;
  VersionNode node;
  node.end = at + *length;
  std::vector<uint16_t> key;
  size_t p = at + 6;
  for (;; p += 2) {
    const auto unit = block.U16(p);
    if (!unit || p + 2 > node.end) return std::nullopt;
    if (*unit == 0) break;
    key.push_back(*unit);
  }
  node.key = Utf8(key);
  node.value = Align4(p + 2);
  // A text value's length counts UTF-16 units, a binary one's bytes.
  node.valueBytes = *type == 1 ? size_t{*valueLength} * 2 : *valueLength;
  // Some resource compilers count a text value in bytes: keep within the node.
  if (node.value > node.end) node.value = node.end;
  if (node.valueBytes > node.end - node.value) node.valueBytes = node.end - node.value;
  node.children = Align4(node.value + node.valueBytes);
  return node;
}

template <typename Visit>
bool EachChild(const Bytes& block, const VersionNode& parent, Visit visit) {
  for (size_t at = parent.children; at + 6 <= parent.end;) {
    const auto child = ReadNode(block, at, parent.end);
    if (!child) return false;
    if (!visit(*child)) return false;
    at = Align4(child->end);
  }
  return true;
}

std::vector<std::string> ExportNames(const Image& image, uint32_t rva) {
  std::vector<std::string> names;
  const auto at = image.Offset(rva);
  if (!at) return names;
  const auto count = image.file.U32(*at + 24), table = image.file.U32(*at + 32);
  if (!count || !table) return names;
  const auto tableAt = image.Offset(*table);
  for (uint32_t i = 0; tableAt && i < *count; ++i) {
    const auto nameRva = image.file.U32(*tableAt + size_t{i} * 4);
    const auto name = nameRva ? image.CStringAt(*nameRva) : std::nullopt;
    if (!name) break;
    names.push_back(*name);
  }
  return names;
}

std::vector<std::string> ImportedDlls(const Image& image, uint32_t rva) {
  std::vector<std::string> dlls;
  const auto at = image.Offset(rva);
  if (!at) return dlls;
  // 20-byte descriptors, the name's address at byte 12, ended by one without a name.
  for (size_t d = *at;; d += 20) {
    const auto nameRva = image.file.U32(d + 12);
    if (!nameRva || *nameRva == 0) break;
    const auto name = image.CStringAt(*nameRva);
    if (!name) break;
    dlls.push_back(*name);
  }
  return dlls;
}

// The version resource: type RT_VERSION in the resource tree's first level, then
// its first name and first language.
std::optional<VersionResource> Version(const Image& image, uint32_t rva) {
  const auto root = image.Offset(rva);
  if (!root) return std::nullopt;
  const Bytes& f = image.file;
  // Finds the entry with id (or the first one, for id 0) in the directory at offset.
  auto entry = [&](size_t directory, uint32_t id) -> std::optional<uint32_t> {
    const auto named = f.U16(directory + 12), ids = f.U16(directory + 14);
    if (!named || !ids) return std::nullopt;
    for (size_t i = 0; i < size_t{*named} + *ids; ++i) {
      const auto name = f.U32(directory + 16 + i * 8), target = f.U32(directory + 20 + i * 8);
      if (!name || !target) return std::nullopt;
      if (id == 0 || (i >= *named && *name == id)) return *target;
    }
    return std::nullopt;
  };
  size_t directory = *root;
  uint32_t id = kVersionResourceType;
  for (int level = 0; level < 3; ++level, id = 0) {
    const auto target = entry(directory, id);
    if (!target) return std::nullopt;
    const size_t next = *root + (*target & ~kSubdirectoryBit);
    if (level < 2) {
      if ((*target & kSubdirectoryBit) == 0) return std::nullopt;
      directory = next;
      continue;
    }
    if ((*target & kSubdirectoryBit) != 0) return std::nullopt;
    const auto dataRva = f.U32(next), dataSize = f.U32(next + 4);
    const auto data = dataRva ? image.Offset(*dataRva) : std::nullopt;
    if (!data || !dataSize || !f.Has(*data, *dataSize)) return std::nullopt;
    return ReadVersionInfo(f.data + *data, *dataSize);
  }
  return std::nullopt;
}

}  // namespace

bool LooksLikePeFile(const std::string& bytes) {
  const Bytes f{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  const auto pe = f.U32(0x3C);
  return f.Has(0, 2) && bytes.compare(0, 2, "MZ") == 0 && pe && f.Has(*pe, 4) &&
         std::memcmp(bytes.data() + *pe, "PE\0\0", 4) == 0;
}

std::optional<PeFile> ReadPeFile(const std::string& bytes) {
  if (!LooksLikePeFile(bytes)) return std::nullopt;
  Image image{{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, {}};
  const Bytes& f = image.file;
  const size_t coff = *f.U32(0x3C) + 4;
  const auto machine = f.U16(coff), sectionCount = f.U16(coff + 2), optionalSize = f.U16(coff + 16),
             characteristics = f.U16(coff + 18);
  const size_t optional = coff + 20;
  const auto magic = f.U16(optional);
  if (!machine || !sectionCount || !optionalSize || !characteristics || !magic) return std::nullopt;
  if (*magic != kPe32Magic && *magic != kPe32PlusMagic) return std::nullopt;

  PeFile pe;
  pe.machine = *machine;
  pe.pe32Plus = *magic == kPe32PlusMagic;
  pe.dll = (*characteristics & kDllCharacteristic) != 0;
  const size_t directories = optional + (pe.pe32Plus ? 112 : 96);
  const auto directoryCount = f.U32(directories - 4);
  if (!directoryCount) return std::nullopt;

  const size_t sectionTable = optional + *optionalSize;
  for (size_t i = 0; i < *sectionCount; ++i) {
    const size_t s = sectionTable + i * 40;
    const auto virtualSize = f.U32(s + 8), address = f.U32(s + 12), rawSize = f.U32(s + 16), rawOffset = f.U32(s + 20);
    if (!virtualSize || !address || !rawSize || !rawOffset) return std::nullopt;
    image.sections.push_back({*address, *virtualSize, *rawOffset, *rawSize});
  }
  auto directory = [&](uint32_t index) -> std::optional<uint32_t> {
    if (index >= *directoryCount) return std::nullopt;
    const auto rva = f.U32(directories + index * 8), size = f.U32(directories + index * 8 + 4);
    if (!rva || !size || *rva == 0 || *size == 0) return std::nullopt;
    return *rva;
  };
  if (const auto rva = directory(kExportDirectory)) pe.exports = ExportNames(image, *rva);
  if (const auto rva = directory(kImportDirectory)) pe.imports = ImportedDlls(image, *rva);
  if (const auto rva = directory(kResourceDirectory)) pe.version = Version(image, *rva);
  return pe;
}

std::optional<VersionResource> ReadVersionInfo(const uint8_t* data, size_t size) {
  const Bytes block{data, size};
  const auto root = ReadNode(block, 0, size);
  if (!root || root->key != "VS_VERSION_INFO" || root->valueBytes < 52) return std::nullopt;
  if (block.U32(root->value) != kFixedInfoSignature) return std::nullopt;
  VersionResource version;
  // Most significant word first: MS high, MS low, LS high, LS low.
  auto parts = [&](size_t at) {
    const uint32_t ms = *block.U32(at), ls = *block.U32(at + 4);
    return std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms),
                                   static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls)};
  };
  version.fileVersion = parts(root->value + 8);
  version.productVersion = parts(root->value + 16);

  bool firstTableRead = false;
  const bool wellFormed = EachChild(block, *root, [&](const VersionNode& info) {
    if (info.key != "StringFileInfo") return true;
    return EachChild(block, info, [&](const VersionNode& table) {
      if (firstTableRead) return true;
      firstTableRead = true;
      return EachChild(block, table, [&](const VersionNode& string) {
        std::vector<uint16_t> units;
        for (size_t p = string.value; p + 2 <= string.value + string.valueBytes; p += 2) {
          const uint16_t unit = *block.U16(p);
          if (unit == 0) break;
          units.push_back(unit);
        }
        version.strings.emplace_back(string.key, Utf8(units));
        return true;
      });
    });
  });
  if (!wellFormed) return std::nullopt;
  return version;
}

std::string MachineName(uint16_t machine) {
  if (machine == 0x14C) return "i386";
  if (machine == 0x8664) return "x86-64";
  if (machine == 0xAA64) return "ARM64";
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[machine >> shift & 0xF];
  return hex;
}

std::string DottedVersion(const std::array<uint16_t, 4>& parts) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

}  // namespace plughost
