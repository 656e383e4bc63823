// Reading a PE image from its bytes: the DOS and PE headers, the optional header
// and its data directories, the section table (which maps the image's addresses,
// RVAs, to file offsets), the export and import tables, the resource tree and the
// version block in it. Every range is checked against the file before it is read,
// and every table and name read is charged to one budget, so that a damaged or
// hostile file is refused with what is wrong, in time and memory linear in its
// size.
#include "pe/pe_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "common/text_escape.h"
#include "simhost/utf16_paths.h"

namespace plughost {
namespace {

constexpr uint16_t kDllCharacteristic = 0x2000;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kMaxSections = 96;    // the most the Windows loader maps
constexpr uint32_t kMaxEntries = 65536;  // export names, imported DLLs, version strings
constexpr uint32_t kExportDirectory = 0, kImportDirectory = 1, kResourceDirectory = 2, kCertificateTable = 4;
constexpr uint32_t kVersionResourceType = 16;         // RT_VERSION
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;  // VS_FIXEDFILEINFO's first word
constexpr uint32_t kHighBit = 0x80000000;
// What a file may read beyond twice its size: the headers of a tiny file.
constexpr uint64_t kBudgetSlack = 64 * 1024;

// The data directories of the optional header, by index, as messages name them.
const char* const kDirectoryNames[16] = {"export directory",
                                         "import directory",
                                         "resource directory",
                                         "exception directory",
                                         "certificate table",
                                         "base relocation table",
                                         "debug directory",
                                         "architecture directory",
                                         "global pointer",
                                         "TLS directory",
                                         "load configuration directory",
                                         "bound import directory",
                                         "import address table",
                                         "delay import directory",
                                         "CLR header",
                                         "reserved directory"};

// A reading stops at the first fault with what is wrong.
struct Damage {
  std::string problem;
};

[[noreturn]] void Damaged(const std::string& problem) { throw Damage{problem}; }

std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) hex += kDigits[value >> shift & 0xF];
  return hex;
}

// Little-endian reads; callers check the range first.
struct Bytes {
  std::string_view data;

  bool Has(uint64_t offset, uint64_t length) const { return offset <= data.size() && length <= data.size() - offset; }
  uint32_t U8(uint64_t at) const { return static_cast<unsigned char>(data[static_cast<size_t>(at)]); }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(uint64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  uint64_t U64(uint64_t at) const { return U32(at) | uint64_t{U32(at + 4)} << 32; }
};

// Addresses of the image whose bytes the file holds: the headers, or one section's
// raw data (as far as the section reaches in memory).
struct Region {
  uint64_t rva, size, offset;
};

// The file, the one mapping from the image's addresses to file offsets, and the
// budget every table and name read is charged to.
class Image {
 public:
  explicit Image(std::string_view bytes) : file{bytes}, budget_(2 * uint64_t{bytes.size()} + kBudgetSlack) {}

  void Charge(uint64_t bytes) {
    if (bytes > budget_)
      Damaged("its tables and names add up to more than twice its size (they point into one another)");
    budget_ -= bytes;
  }

  // The region that holds rva, or null.
  const Region* Holding(uint64_t rva) const {
    for (const Region& r : regions) {
      if (rva >= r.rva && rva - r.rva < r.size) return &r;
    }
    return nullptr;
  }

  // The file offset of [rva, rva + size), which one region must hold whole.
  uint64_t Offset(uint64_t rva, uint64_t size, const std::string& what) const {
    const Region* r = Holding(rva);
    if (r == nullptr || size > r->size - (rva - r->rva)) Damaged(what + " points outside the file");
    return r->offset + (rva - r->rva);
  }

  // The file offset of count entries of entrySize bytes at rva, charged.
  uint64_t Table(uint64_t rva, uint64_t count, uint64_t entrySize, const std::string& what) {
    Charge(count * entrySize);
    return Offset(rva, count * entrySize, what);
  }

  // The NUL-ended byte string at rva, which must end inside the region that holds
  // it; its bytes are charged.
  std::string CString(uint64_t rva, const std::string& what) {
    const Region* r = Holding(rva);
    if (r == nullptr) Damaged(what + " points outside the file");
    const uint64_t at = r->offset + (rva - r->rva), room = r->size - (rva - r->rva);
    // No further than the budget allows: a name that would exhaust it is refused
    // without reading the rest of it.
    const uint64_t scan = std::min(room, budget_ + 1);
    const char* start = file.data.data() + static_cast<size_t>(at);
    const void* end = std::memchr(start, 0, static_cast<size_t>(scan));
    if (end == nullptr && scan == room) Damaged(what + " has no end inside the file");
    const uint64_t length = end == nullptr ? scan : static_cast<uint64_t>(static_cast<const char*>(end) - start);
    Charge(length + 1);
    return std::string(start, static_cast<size_t>(length));
  }

  Bytes file;
  std::vector<Region> regions;
  uint64_t imageSize = 0;

 private:
  uint64_t budget_;
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

// The version block ------------------------------------------------------------

const std::string kVersionDamage = "version resource is damaged: ";

// One node of a version block: wLength, wValueLength, wType, the key (UTF-16, NUL
// ended), padding to 4, the value, padding to 4, then the children up to wLength.
// Offsets are from the block's start, which the resource keeps 4-aligned.
struct VersionNode {
  std::string key;
  size_t value = 0, valueBytes = 0;  // where the value lies and its size in bytes
  size_t children = 0, end = 0;
};

VersionNode ReadNode(const Bytes& block, size_t at, size_t limit) {
  if (at + 6 > limit) Damaged(kVersionDamage + "a block's header runs past its end");
  const size_t length = block.U16(at), valueLength = block.U16(at + 2), type = block.U16(at + 4);
  if (length < 6 || length > limit - at) Damaged(kVersionDamage + "a block's length runs past its end");
  VersionNode node;
  node.end = at + length;
  std::u16string key;
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node.end) Damaged(kVersionDamage + "a block's name has no end");
    const uint16_t unit = block.U16(p);
    if (unit == 0) break;
    key.push_back(static_cast<char16_t>(unit));
  }
  node.key = simhost::Utf8FromUtf16(key);  // a lone surrogate as its three bytes
  node.value = std::min(Align4(p + 2), node.end);
  // A text value's length counts UTF-16 units, a binary one's bytes. Some resource
  // compilers count a text value in bytes: the value is kept within its node.
  node.valueBytes = std::min(type == 1 ? valueLength * 2 : valueLength, node.end - node.value);
  node.children = Align4(node.value + node.valueBytes);
  return node;
}

template <typename Visit>
void EachChild(const Bytes& block, const VersionNode& parent, Visit visit) {
  for (size_t at = parent.children; at + 6 <= parent.end;) {
    const VersionNode child = ReadNode(block, at, parent.end);
    visit(child);
    at = Align4(child.end);
  }
}

bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A VS_VERSIONINFO block: the fixed version numbers and the strings of the string
// table of the first translation VarFileInfo lists, as the system's version API
// reads them, or of the first table when no listed translation has one.
VersionResource ReadVersionBlock(Image& image, const Bytes& block) {
  const VersionNode root = ReadNode(block, 0, block.data.size());
  if (root.key != "VS_VERSION_INFO") Damaged(kVersionDamage + "its first block is not VS_VERSION_INFO");
  if (root.valueBytes < 52 || block.U32(root.value) != kFixedInfoSignature) {
    Damaged(kVersionDamage + "it holds no fixed file information");
  }
  VersionResource version;
  // Most significant word first: MS high, MS low, LS high, LS low.
  auto parts = [&](size_t at) {
    const uint32_t ms = block.U32(at), ls = block.U32(at + 4);
    return std::array<uint16_t, 4>{static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms),
                                   static_cast<uint16_t>(ls >> 16), static_cast<uint16_t>(ls)};
  };
  version.fileVersion = parts(root.value + 8);
  version.productVersion = parts(root.value + 16);

  std::vector<VersionNode> tables;
  std::string translation;  // "040904b0", as the tables' keys spell it
  EachChild(block, root, [&](const VersionNode& info) {
    EachChild(block, info, [&](const VersionNode& child) {
      if (info.key == "StringFileInfo") {
        if (tables.size() >= kMaxEntries) {
          Damaged(kVersionDamage + "it holds more than " + std::to_string(kMaxEntries) + " string tables");
        }
        tables.push_back(child);
      }
      if (info.key == "VarFileInfo" && child.key == "Translation" && translation.empty() && child.valueBytes >= 4) {
        translation = Hex(block.U16(child.value), 4).substr(2) + Hex(block.U16(child.value + 2), 4).substr(2);
      }
    });
  });
  if (tables.empty()) return version;
  const auto listed = std::find_if(tables.begin(), tables.end(),
                                   [&](const VersionNode& table) { return SameKey(table.key, translation); });
  const VersionNode& chosen = listed != tables.end() ? *listed : tables.front();
  // Every table is checked; the chosen one's strings are read.
  for (const VersionNode& table : tables) {
    EachChild(block, table, [&](const VersionNode& string) {
      if (&table != &chosen) return;
      if (version.strings.size() >= kMaxEntries) {
        Damaged(kVersionDamage + "it holds more than " + std::to_string(kMaxEntries) + " strings");
      }
      std::u16string units;
      for (size_t p = string.value; p + 2 <= string.value + string.valueBytes; p += 2) {
        const uint16_t unit = block.U16(p);
        if (unit == 0) break;
        units.push_back(static_cast<char16_t>(unit));
      }
      image.Charge(string.key.size() + units.size() * 2);
      version.strings.emplace_back(string.key, simhost::Utf8FromUtf16(units));
    });
  }
  return version;
}

// Headers and sections -----------------------------------------------------------

struct Headers {
  uint64_t directories = 0;     // file offset of the first data directory
  uint32_t directoryCount = 0;  // those present, at most 16
};

std::string SectionName(const Bytes& f, uint64_t at) {
  const std::string_view raw = f.data.substr(static_cast<size_t>(at), 8);
  return ShownText(std::string(raw.substr(0, std::min(raw.find('\0'), raw.size()))));
}

Headers ReadHeaders(Image& image, PeFile& pe, std::string& kind) {
  const Bytes& f = image.file;
  if (!StartsAsWindowsImage(f.data)) Damaged("no DOS header (it does not start with \"MZ\")");
  if (!f.Has(0, 64)) Damaged("file ends inside the DOS header");
  const uint64_t signature = f.U32(0x3C);
  if (!f.Has(signature, 24)) Damaged("its PE header lies outside the file");
  if (f.data.substr(static_cast<size_t>(signature), 4) != std::string_view("PE\0\0", 4)) {
    Damaged("no PE header where its DOS header points (an MS-DOS program?)");
  }
  const uint64_t coff = signature + 4;
  pe.machine = f.U16(coff);
  const uint32_t sectionCount = f.U16(coff + 2), symbolTable = f.U32(coff + 8), symbolCount = f.U32(coff + 12),
                 optionalSize = f.U16(coff + 16);
  pe.dll = (f.U16(coff + 18) & kDllCharacteristic) != 0;
  kind = pe.dll ? "DLL" : "program";

  const uint64_t optional = coff + 20;
  if (!f.Has(optional, std::max<uint32_t>(optionalSize, 2))) Damaged("file ends inside the optional header");
  const uint16_t magic = f.U16(optional);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) Damaged("unknown optional header (magic " + Hex(magic, 4) + ")");
  pe.pe32Plus = magic == kPe32PlusMagic;
  const uint32_t fixedFields = pe.pe32Plus ? 112 : 96;
  if (optionalSize < fixedFields) {
    Damaged("optional header too small (" + std::to_string(optionalSize) + " bytes, its fields take " +
            std::to_string(fixedFields) + ")");
  }
  image.imageSize = f.U32(optional + 56);
  const uint32_t headersSize = f.U32(optional + 60);
  const uint32_t declared = f.U32(optional + fixedFields - 4);
  Headers headers{optional + fixedFields, std::min<uint32_t>(declared, 16)};
  if (fixedFields + 8 * headers.directoryCount > optionalSize) {
    Damaged("optional header too small for its " + std::to_string(declared) + " data directories");
  }

  if (sectionCount > kMaxSections) {
    Damaged(std::to_string(sectionCount) + " sections (the Windows loader maps at most " +
            std::to_string(kMaxSections) + ")");
  }
  const uint64_t sectionTable = optional + optionalSize;
  if (!f.Has(sectionTable, uint64_t{sectionCount} * 40)) Damaged("file ends inside the section table");
  if (!f.Has(0, headersSize)) Damaged("file ends inside its headers");
  image.Charge(sectionTable + uint64_t{sectionCount} * 40);
  image.regions.push_back({0, headersSize, 0});
  uint64_t previousEnd = headersSize;
  std::string previous = "the headers";
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t s = sectionTable + uint64_t{i} * 40;
    const std::string name = "section " + SectionName(f, s);
    const uint64_t virtualSize = f.U32(s + 8), address = f.U32(s + 12), rawSize = f.U32(s + 16),
                   rawOffset = f.U32(s + 20);
    if (rawSize > 0 && !f.Has(rawOffset, rawSize)) Damaged("file ends inside " + name);
    const uint64_t mapped = virtualSize != 0 ? virtualSize : rawSize;
    if (address + mapped > image.imageSize) Damaged(name + " lies beyond the image's size");
    if (address < previousEnd) Damaged(name + " overlaps " + previous + " in memory");
    previousEnd = address + mapped;
    previous = name;
    if (std::min(rawSize, mapped) > 0) image.regions.push_back({address, std::min(rawSize, mapped), rawOffset});
  }

  // The COFF symbol table and its names follow the sections in a file that has them.
  if (symbolTable != 0) {
    const uint64_t symbols = uint64_t{symbolCount} * 18;
    if (!f.Has(symbolTable, symbols + 4)) Damaged("file ends inside the symbol table");
    if (!f.Has(symbolTable + symbols, f.U32(symbolTable + symbols))) Damaged("file ends inside the symbol names");
  }
  for (uint32_t d = 0; d < headers.directoryCount; ++d) {
    const uint64_t rva = f.U32(headers.directories + d * 8), size = f.U32(headers.directories + d * 8 + 4);
    if (rva == 0) continue;
    if (d == kCertificateTable) {  // a file offset, not an address
      if (!f.Has(rva, size)) Damaged("file ends inside its certificate table");
    } else if (rva + size > image.imageSize) {
      Damaged(std::string(kDirectoryNames[d]) + " points outside the image");
    }
  }
  return headers;
}

// Tables -------------------------------------------------------------------------

void ReadExports(Image& image, uint32_t rva, uint32_t size, PeFile& pe) {
  const Bytes& f = image.file;
  if (size < 40) Damaged("export directory too small (" + std::to_string(size) + " bytes)");
  // The directory's span holds its names too: checked here, charged as they are read.
  const uint64_t at = image.Offset(rva, size, "export directory");
  image.Charge(40);
  const uint32_t nameRva = f.U32(at + 12), functionCount = f.U32(at + 20), nameCount = f.U32(at + 24);
  const uint32_t functions = f.U32(at + 28), names = f.U32(at + 32), ordinals = f.U32(at + 36);
  // Names refer to functions by 16-bit ordinals.
  if (functionCount > kMaxEntries || nameCount > kMaxEntries) {
    Damaged("export directory lists " + std::to_string(std::max(functionCount, nameCount)) +
            " entries (ordinals reach " + std::to_string(kMaxEntries) + ")");
  }
  if (nameRva != 0) image.CString(nameRva, "export directory's DLL name");
  std::vector<bool> named(functionCount, false);
  if (nameCount > 0) {
    const uint64_t nameTable = image.Table(names, nameCount, 4, "export name table");
    const uint64_t ordinalTable = image.Table(ordinals, nameCount, 2, "export ordinal table");
    for (uint32_t i = 0; i < nameCount; ++i) {
      const std::string what = "export name " + std::to_string(i + 1);
      const uint32_t ordinal = f.U16(ordinalTable + uint64_t{i} * 2);
      if (ordinal >= functionCount) {
        Damaged(what + " is of function " + std::to_string(ordinal) + ", past the " + std::to_string(functionCount) +
                " the export directory lists");
      }
      named[ordinal] = true;
      pe.exports.push_back(image.CString(f.U32(nameTable + uint64_t{i} * 4), what));
    }
  }
  if (functionCount == 0) return;
  const uint64_t functionTable = image.Table(functions, functionCount, 4, "export address table");
  for (uint32_t i = 0; i < functionCount; ++i) {
    const uint32_t address = f.U32(functionTable + uint64_t{i} * 4);
    if (address == 0) continue;  // an unused ordinal
    if (!named[i]) ++pe.unnamedExports;
    // An address inside the export directory is a forwarder: "OTHER.Name".
    if (address >= rva && address - rva < size) {
      image.CString(address, "export forwarder " + std::to_string(i + 1));
    } else if (address >= image.imageSize) {
      Damaged("exported function " + std::to_string(i + 1) + " points outside the image");
    }
  }
}

// 20-byte descriptors, ended by one without a name: the DLL's name at byte 12, its
// table of functions (names or ordinals) at byte 0, the table the loader fills at
// byte 16.
void ReadImports(Image& image, uint32_t rva, PeFile& pe) {
  const Bytes& f = image.file;
  const uint64_t thunkSize = pe.pe32Plus ? 8 : 4;
  for (uint64_t d = rva;; d += 20) {
    const uint64_t at = image.Table(d, 1, 20, "import directory");
    const uint32_t lookup = f.U32(at), nameRva = f.U32(at + 12), filled = f.U32(at + 16);
    if (nameRva == 0) return;
    if (pe.imports.size() >= kMaxEntries) {
      Damaged("import directory lists more than " + std::to_string(kMaxEntries) + " DLLs");
    }
    const std::string what = "import " + std::to_string(pe.imports.size() + 1);
    pe.imports.push_back(image.CString(nameRva, what + "'s DLL name"));
    const uint64_t table = lookup != 0 ? lookup : filled;
    uint64_t count = 0;
    for (;; ++count) {
      const uint64_t entryAt = image.Table(table + count * thunkSize, 1, thunkSize, what + "'s function table");
      const uint64_t entry = thunkSize == 8 ? f.U64(entryAt) : f.U32(entryAt);
      if (entry == 0) break;
      if ((entry >> (thunkSize * 8 - 1)) != 0) continue;  // by ordinal
      // A 16-bit hint, then the function's name.
      image.Table(entry & 0x7FFFFFFF, 1, 2, what + "'s function " + std::to_string(count + 1));
      image.CString((entry & 0x7FFFFFFF) + 2, what + "'s function " + std::to_string(count + 1));
    }
    if (filled == 0 || filled + (count + 1) * thunkSize > image.imageSize) {
      Damaged(what + "'s address table points outside the image");
    }
  }
}

// The resource tree: directories of type, name and language, each entry either a
// name or an id, and a subdirectory or (at the third level) a data entry. The whole
// tree is walked, each directory once: a directory reached twice is a loop.
struct ResourceWalk {
  Image& image;
  uint64_t root;
  std::set<uint64_t> visited;
  std::optional<std::pair<uint32_t, uint32_t>> version;  // the first RT_VERSION data: address, size
};

void WalkResources(ResourceWalk& walk, uint64_t rva, int level, bool version) {
  Image& image = walk.image;
  const Bytes& f = image.file;
  walk.visited.insert(rva);
  const uint64_t at = image.Table(rva, 1, 16, "resource directory");
  const uint32_t count = uint32_t{f.U16(at + 12)} + f.U16(at + 14);
  const uint64_t entries = image.Table(rva + 16, count, 8, "resource directory");
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name = f.U32(entries + uint64_t{i} * 8), target = f.U32(entries + uint64_t{i} * 8 + 4);
    if ((name & kHighBit) != 0) {  // a counted UTF-16 name
      const uint64_t nameAt = walk.root + (name & ~kHighBit);
      const uint64_t length = f.U16(image.Table(nameAt, 1, 2, "resource name"));
      image.Table(nameAt + 2, length, 2, "resource name");
    }
    const bool underVersion = level == 0 ? name == kVersionResourceType : version;
    const uint64_t next = walk.root + (target & ~kHighBit);
    if ((target & kHighBit) != 0) {
      if (walk.visited.count(next) != 0) Damaged("resource tree loops back on itself");
      if (level == 2) Damaged("resource tree is more than three levels deep");
      WalkResources(walk, next, level + 1, underVersion);
      continue;
    }
    if (level != 2) Damaged("resource tree has data where a directory belongs");
    const uint64_t entry = image.Table(next, 1, 16, "resource data entry");
    const uint32_t dataRva = f.U32(entry), dataSize = f.U32(entry + 4);
    image.Offset(dataRva, dataSize, underVersion ? "version resource" : "resource data");
    if (underVersion && !walk.version) walk.version = std::make_pair(dataRva, dataSize);
  }
}

PeFile Read(Image& image, std::string& kind) {
  PeFile pe;
  const Headers headers = ReadHeaders(image, pe, kind);
  const Bytes& f = image.file;
  auto directory = [&](uint32_t index) {
    if (index >= headers.directoryCount) return std::make_pair(uint32_t{0}, uint32_t{0});
    return std::make_pair(f.U32(headers.directories + index * 8), f.U32(headers.directories + index * 8 + 4));
  };
  if (const auto [rva, size] = directory(kExportDirectory); rva != 0) ReadExports(image, rva, size, pe);
  if (const auto [rva, size] = directory(kImportDirectory); rva != 0) ReadImports(image, rva, pe);
  if (const auto [rva, size] = directory(kResourceDirectory); rva != 0) {
    ResourceWalk walk{image, rva, {}, std::nullopt};
    WalkResources(walk, rva, 0, false);
    if (walk.version) {
      const uint64_t at = image.Offset(walk.version->first, walk.version->second, "version resource");
      pe.version = ReadVersionBlock(image, Bytes{f.data.substr(static_cast<size_t>(at), walk.version->second)});
    }
  }
  return pe;
}

}  // namespace

bool StartsAsWindowsImage(std::string_view bytes) { return bytes.substr(0, 2) == "MZ"; }

PeReading ReadPeFile(std::string_view bytes) {
  PeReading reading;
  Image image(bytes);
  try {
    reading.file = Read(image, reading.kind);
  } catch (const Damage& damage) {
    reading.damage = damage.problem;
  }
  return reading;
}

std::string DamagedImageMessage(const std::string& path, const PeReading& reading) {
  return path + " is a damaged Windows " + reading.kind + ": " + reading.damage;
}

std::string ImageDescription(const PeFile& image) {
  return std::string("a ") + (image.pe32Plus ? "64" : "32") + "-bit Windows " + (image.dll ? "DLL" : "program") +
         " (machine " + MachineName(image.machine) + ")";
}

std::string MachineName(uint16_t machine) {
  if (machine == 0x14C) return "i386";
  if (machine == 0x8664) return "x86-64";
  if (machine == 0xAA64) return "ARM64";
  return Hex(machine, 4);
}

std::string DottedVersion(const std::array<uint16_t, 4>& parts) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

}  // namespace plughost
