// Walks of PNG chunks, JPEG marker segments and BMP headers, over the bytes alone.
#include "images/container_checks.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace plughost {
namespace {

// Reinterprets the string's chars as unsigned bytes, so that comparisons with 0xFF hold and the
// shifts below never sign-extend.
const unsigned char* Data(const ImageFile& file) { return reinterpret_cast<const unsigned char*>(file.bytes.data()); }

// Reads four bytes, most significant first (for example 00 00 00 0D gives 13); each caller checks
// beforehand that four bytes remain.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Reads four bytes, least significant first (for example 36 00 00 00 gives 54), as BMP headers
// store them.
uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// A 16-bit little-endian field widened to 32 bits; the caller checks that two bytes remain.
uint32_t LittleEndian16(const unsigned char* p) { return uint32_t{p[1]} << 8 | uint32_t{p[0]}; }

// ---- PNG ----

// The CRC-32 of PNG chunks (polynomial 0xEDB88320, reflected), by table.
const std::array<uint32_t, 256>& CrcTable() {
  // Built once, on the first call, as a function-local static; entry n is byte n after eight
  // rounds of shift and conditional xor.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// PNG chunk types must be four ASCII letters; only that is checked here, not the meaning of upper
// or lower case in each letter.
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ---- JPEG ----

bool IsRestartMarker(unsigned char m) { return m >= 0xD0 && m <= 0xD7; }

// From pos inside a scan's entropy-coded data: the position of the 0xFF that
// starts the next marker (stuffed 0xFF 0x00 and restart markers belong to the
// data), or the end of the file.
size_t EndOfScanData(const unsigned char* b, size_t size, size_t pos) {
  while (pos < size) {
    // Jumps to the next 0xFF, since entropy-coded data can hold any other byte freely.
    const void* found = std::memchr(b + pos, 0xFF, size - pos);
    if (found == nullptr) return size;
    pos = static_cast<size_t>(static_cast<const unsigned char*>(found) - b);
    // A 0xFF as the last byte has no marker byte after it, so the data runs to the end of the
    // file.
    if (pos + 1 >= size) return size;
    const unsigned char next = b[pos + 1];
    // For example, FF 00 or FF D3 is skipped two bytes at a time, while FF D9 returns the position
    // of its FF. FF FF also returns here, and the caller's fill-byte loop then consumes it.
    if (next != 0x00 && !IsRestartMarker(next)) return pos;
    pos += 2;
  }
  return size;
}

// A DHT segment (its bytes after the length): each table's class and number in
// range and at most 256 codes, within the segment. The decoder lays a table's
// code sizes out in 257 bytes and would write past them for more codes.
void CheckHuffmanTables(const ImageFile& file, const unsigned char* segment, size_t length) {
  size_t pos = 0;
  // A single segment may hold several tables back to back, and the loop must end exactly at
  // length.
  while (pos < length) {
    // Each table has a 17-byte head: one byte of class and number, then 16 counts of codes, one
    // count for each code length.
    if (length - pos < 17) FailDamaged(file, "a Huffman table is cut short");
    // The class in the high nibble may be only 0 or 1, and the number in the low nibble only 0 to
    // 3.
    if ((segment[pos] >> 4) > 1 || (segment[pos] & 15) > 3) FailDamaged(file, "a Huffman table of no valid kind");
    size_t codes = 0;
    // There are at most 16 × 255 = 4080 codes, so the sum cannot overflow.
    for (size_t i = 1; i <= 16; ++i) codes += segment[pos + i];
    if (codes > 256) FailDamaged(file, "a Huffman table of " + std::to_string(codes) + " codes (256 at most)");
    pos += 17;
    // The code values follow the counts. For example, counts that sum to 12 make the table 29
    // bytes long in all.
    if (length - pos < codes) FailDamaged(file, "a Huffman table is cut short");
    pos += codes;
  }
}

}  // namespace

uint32_t Crc32(const unsigned char* data, size_t size) {
  const std::array<uint32_t, 256>& table = CrcTable();
  uint32_t c = 0xFFFFFFFFu;
  // The register starts as all ones and is inverted at the end, as PNG's CRC requires.
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}


void CheckPngChunks(const ImageFile& file) {
  const unsigned char* b = Data(file);
  const size_t size = file.bytes.size();
  // DecodeImage calls this only after the 8-byte signature has matched, so size is at least 8 and
  // size - pos cannot wrap.
  size_t pos = 8;  // after the signature
  bool sawData = false;
  for (bool first = true;; first = false) {
    // Each chunk holds a 4-byte length, a 4-byte type, its data and a 4-byte CRC. If pos equals
    // size, the file ended cleanly at a chunk boundary without reaching IEND.
    if (size - pos < 8) {
      FailDamaged(file, pos == size ? "the file ends before its IEND chunk" : "the file ends inside a chunk header");
    }
    const uint32_t length = BigEndian32(b + pos);
    const unsigned char* type = b + pos + 4;
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) {
      FailDamaged(file, "the chunk at byte " + std::to_string(pos) + " has no name of four letters");
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (length > 0x7FFFFFFFu) FailDamaged(file, "chunk " + name + " gives a length beyond 2^31 - 1");
    // Computed in 64 bits so that length + 4 cannot wrap. The data and the CRC must both lie after
    // the 8-byte head: with size 100, pos 8 and length 13, 84 ≥ 17 passes.
    if (uint64_t{size - pos - 8} < uint64_t{length} + 4) FailDamaged(file, "the file ends inside chunk " + name);
    // The CRC covers the type and the data but not the length field.
    if (Crc32(type, size_t{length} + 4) != BigEndian32(type + 4 + length)) {
      FailDamaged(file, "chunk " + name + " fails its CRC check");
    }
    // IHDR's data must be exactly 13 bytes long.
    if (first && (name != "IHDR" || length != 13)) FailDamaged(file, "it does not start with an IHDR chunk");
    if (name == "IDAT") sawData = true;
    if (name == "IEND") {
      if (!sawData) FailDamaged(file, "it has no IDAT chunk");
      return;
    }
    // Skips the data plus 12 bytes of length, type and CRC; an IHDR at 8 moves pos to 33.
    pos += size_t{length} + 12;
  }
}

void CheckJpegSegments(const ImageFile& file) {
  const unsigned char* b = Data(file);
  const size_t size = file.bytes.size();
  const char* const kEndsInData = "the file ends inside its image data (no end-of-image marker)";
  // The signature FF D8 FF has matched, so b[2] is a 0xFF.
  size_t pos = 2;  // after SOI
  int scans = 0;
  for (;;) {
    if (pos >= size) FailDamaged(file, scans > 0 ? kEndsInData : "the file ends before its image data");
    if (b[pos] != 0xFF) FailDamaged(file, "no marker where one belongs, at byte " + std::to_string(pos));
    while (pos < size && b[pos] == 0xFF) ++pos;  // fill bytes before a marker
    if (pos >= size) FailDamaged(file, kEndsInData);
    const unsigned char marker = b[pos++];
    // End-of-image; anything after it is never read.
    if (marker == 0xD9) {
      if (scans == 0) FailDamaged(file, "it ends before any image data");
      return;
    }
    if (marker == 0x01 || IsRestartMarker(marker)) continue;  // markers without a segment
    // The byte count in this message points at the 0xFF just before the marker.
    if (marker == 0x00 || marker == 0xD8) FailDamaged(file, "a misplaced marker at byte " + std::to_string(pos - 2));
    if (size - pos < 2) FailDamaged(file, "the file ends inside a marker segment");
    // The big-endian length counts its own two bytes, so 2 means an empty segment.
    const size_t length = size_t{b[pos]} << 8 | b[pos + 1];
    if (length < 2)
      FailDamaged(file, "a marker segment at byte " + std::to_string(pos - 2) + " is shorter than 2 bytes");
    if (size - pos < length) FailDamaged(file, "the file ends inside a marker segment");
    // The table check gets only the segment's bytes after its two length bytes.
    if (marker == 0xC4) CheckHuffmanTables(file, b + pos + 2, length - 2);
    pos += length;
    // After the scan header comes entropy-coded data with no length of its own, so the walk skips
    // it to the next real marker.
    if (marker == 0xDA) {
      if (++scans > kMaxJpegScans) FailDamaged(file, "it has more than " + std::to_string(kMaxJpegScans) + " scans");
      pos = EndOfScanData(b, size, pos);
      if (pos >= size) FailDamaged(file, kEndsInData);
    }
  }
}

void CheckBmpLayout(const ImageFile& file) {
  const unsigned char* b = Data(file);
  const size_t size = file.bytes.size();
  // The 14-byte file header plus the 4-byte size of the next header; the data offset is at byte 10
  // and the header size at byte 14.
  if (size < 18) FailDamaged(file, "the file ends inside its headers");
  const uint64_t dataOffset = LittleEndian32(b + 10);
  const uint32_t headerSize = LittleEndian32(b + 14);
  int64_t width = 0, height = 0;
  uint32_t bitsPerPixel = 0, compression = 0;
  // A 12-byte header stores 16-bit width and height, and its bits per pixel at byte 24.
  if (headerSize == 12) {
    if (size < 26) FailDamaged(file, "the file ends inside its headers");
    width = LittleEndian16(b + 18);
    height = LittleEndian16(b + 20);
    bitsPerPixel = LittleEndian16(b + 24);
  } else if (headerSize >= 40 && headerSize <= 124) {
    if (size < 14 + uint64_t{headerSize}) FailDamaged(file, "the file ends inside its headers");
    width = static_cast<int32_t>(LittleEndian32(b + 18));
    height = static_cast<int32_t>(LittleEndian32(b + 22));
    bitsPerPixel = LittleEndian16(b + 28);
    compression = LittleEndian32(b + 30);
  } else {
    FailDamaged(file, "its header size " + std::to_string(headerSize) + " is not one BMP files use");
  }
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32) {
    FailDamaged(file, std::to_string(bitsPerPixel) + " bits per pixel");
  }
  if (compression != 0 && compression != 3) FailDamaged(file, "its pixels are compressed (RLE), which is not read");
  if (width <= 0) FailDamaged(file, "its header gives a width of " + std::to_string(width));
  // In 64 bits, so the negation of INT32_MIN still fits.
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  CheckPixelBudget(file, static_cast<uint64_t>(width), rows);  // so that no product below wraps
  // Each row is padded to a multiple of 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 × 4 = 12
  // bytes.
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  if (dataOffset > size) FailDamaged(file, "its pixel data would start past the end of the file");
  const uint64_t present = size - dataOffset;
  // Cannot wrap, since width × rows is within the pixel budget and bits per pixel is at most 32.
  if (present < rowBytes * rows) {
    FailDamaged(file, "it ends after " + std::to_string(present) + " of " + std::to_string(rowBytes * rows) +
                          " bytes of pixel data");
  }
}

}  // namespace plughost
