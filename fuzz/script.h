// Scripts of bytes, such as a fuzzer's input: the same fields read from bytes by a
// ScriptReader or written as bytes by a ScriptWriter, so that one Visit function
// per record both reads an input and writes a seed.
//
// Once the bytes are used up every field reads as its first choice (0), so any
// input, however short, is a whole script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scripted {

class ScriptReader {
 public:
  ScriptReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return position_ < size_ ? data_[position_++] : 0; }
  bool Exhausted() const { return position_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

class ScriptWriter {
 public:
  void Put(uint8_t byte) { bytes.push_back(byte); }
  std::vector<uint8_t> bytes;
};

// One choice among count (0 .. count - 1): one byte.
inline void Choice(ScriptReader& in, uint8_t& value, uint8_t count) { value = static_cast<uint8_t>(in.Next() % count); }
inline void Choice(ScriptWriter& out, uint8_t& value, uint8_t /*count*/) { out.Put(value); }

// A size or count: one byte; -4 .. 43 directly, or one of the extremes below.
inline constexpr int32_t kScriptExtremes[] = {INT32_MAX,  INT32_MIN, 0x40000000, 0x20000000, 0x3FFFFFFF, 65536,
                                              65537,      16777216,  -1,         -65536,     1000,       4096,
                                              0x7FFFFFF0, 2047,      32767,      0x10000001};
constexpr int32_t kScriptSmallLow = -4;
constexpr int32_t kScriptSmallCount = 240;  // bytes 0 .. 239 stand for -4 .. 43, repeating
constexpr int32_t kScriptSmallSpan = 48;

inline void Size(ScriptReader& in, int32_t& value) {
  const uint8_t byte = in.Next();
  value =
      byte < kScriptSmallCount ? kScriptSmallLow + byte % kScriptSmallSpan : kScriptExtremes[byte - kScriptSmallCount];
}
inline void Size(ScriptWriter& out, int32_t& value) {
  if (value >= kScriptSmallLow && value < kScriptSmallLow + kScriptSmallSpan) {
    out.Put(static_cast<uint8_t>(value - kScriptSmallLow));
    return;
  }
  for (uint8_t i = 0; i < 16; ++i) {
    if (kScriptExtremes[i] == value) {
      out.Put(static_cast<uint8_t>(kScriptSmallCount + i));
      return;
    }
  }
  out.Put(0);  // not expressible: the smallest size
}

// Eight bytes, little-endian.
inline void Raw64(ScriptReader& in, uint64_t& value) {
  value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(in.Next()) << (8 * i);
}
inline void Raw64(ScriptWriter& out, uint64_t& value) {
  for (int i = 0; i < 8; ++i) out.Put(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace scripted
