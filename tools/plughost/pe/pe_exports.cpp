// The PE headers walked from the DOS header to the export directory: the COFF
// header, the optional header's first data directory, and the section table that
// maps its addresses (RVAs) to file offsets.
#include "pe/pe_exports.h"

#include <cstdint>

namespace plughost {
namespace {

class Bytes {
 public:
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
  bool Has(size_t offset, size_t size) const { return offset <= bytes_.size() && size <= bytes_.size() - offset; }
  uint32_t U16(size_t offset) const { return Has(offset, 2) ? Byte(offset) | Byte(offset + 1) << 8 : 0; }
  uint32_t U32(size_t offset) const { return Has(offset, 4) ? U16(offset) | U16(offset + 2) << 16 : 0; }
  // The NUL-terminated text at offset (to the end of the file at most).
  std::string Text(size_t offset) const {
    if (!Has(offset, 1)) return "";
    const size_t end = bytes_.find('\0', offset);
    return bytes_.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
  }

 private:
  uint32_t Byte(size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
  const std::string& bytes_;
};

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// The file offset of rva, or 0 when no section holds it.
size_t FileOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    const uint32_t size = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < size) return size_t{s.rawOffset} + (rva - s.virtualAddress);
  }
  return 0;
}

}  // namespace

std::optional<ExportTable> ReadExportTable(const std::string& bytes) {
  const Bytes file(bytes);
  if (!file.Has(0, 64) || bytes[0] != 'M' || bytes[1] != 'Z') return std::nullopt;
  const size_t pe = file.U32(0x3C);
  if (!file.Has(pe, 24) || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  const size_t coff = pe + 4;
  const uint32_t sectionCount = file.U16(coff + 2);
  const uint32_t optionalSize = file.U16(coff + 16);
  const size_t optional = coff + 20;
  const uint32_t magic = file.U16(optional);
  const size_t directories = optional + (magic == 0x20B ? 112 : 96);  // PE32+ or PE32
  ExportTable table;
  if (magic != 0x10B && magic != 0x20B) return table;
  const uint32_t directoryCount = file.U32(directories - 4);
  if (directoryCount == 0 || directories + 8 > optional + optionalSize) return table;
  const uint32_t exportRva = file.U32(directories);
  if (exportRva == 0) return table;

  std::vector<Section> sections;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const size_t at = optional + optionalSize + size_t{i} * 40;
    if (!file.Has(at, 40)) break;
    sections.push_back({file.U32(at + 12), file.U32(at + 8), file.U32(at + 20), file.U32(at + 16)});
  }
  const size_t directory = FileOffset(sections, exportRva);
  if (directory == 0 || !file.Has(directory, 40)) return table;
  const uint32_t functionCount = file.U32(directory + 20);
  const uint32_t nameCount = file.U32(directory + 24);
  const size_t names = FileOffset(sections, file.U32(directory + 32));
  for (uint32_t i = 0; i < nameCount && names != 0 && file.Has(names + size_t{i} * 4, 4); ++i) {
    const size_t name = FileOffset(sections, file.U32(names + size_t{i} * 4));
    table.names.push_back(name == 0 ? std::string() : file.Text(name));
  }
  table.unnamed = functionCount > nameCount ? functionCount - nameCount : 0;
  return table;
}

}  // namespace plughost
