// Escaping untrusted strings for the terminal, and making them valid UTF-8.
#include "common/text_escape.h"

#include <cstddef>
#include <cstdint>

namespace plughost {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";
const char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Two uppercase hex digits, high nibble first: ESC (0x1B) becomes "\x1B".
void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

void AppendCodePointEscape(std::string& out, uint32_t codePoint) {
  out += "\\u{";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(codePoint >> shift) & 0xF];
  out += '}';
}

// The length of the valid UTF-8 sequence at text[at] and its code point, or 0 when
// the bytes there do not start one (shortest form only, no surrogates, at most
// U+10FFFF). An ASCII byte is a sequence of length 1.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // Lead bytes 0x80-0xC1 and 0xF5-0xFF fall to the final else: they are continuation bytes, or
  // leads that can only begin overlong forms or values past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off at the end of the text is not valid.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  // Overlong, surrogate and out-of-range values are rejected here: E0 80 80 decodes to 0, below
  // the 0x800 minimum, and ED A0 80 decodes to 0xD800, a surrogate.
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

bool IsHiddenCharacter(uint32_t codePoint) {
  return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x061C || codePoint == 0x200E ||
         codePoint == 0x200F || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string Shown(const std::string& text, bool escapeBackslash) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    // Only one byte is escaped and skipped, so a valid sequence right after a bad byte is still
    // shown as it is.
    if (length == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(text[at]));
      at += 1;
      continue;
    }
    if (codePoint == '\\') {
      out += escapeBackslash ? "\\\\" : "\\";
    } else if (codePoint == '\n') {
      out += "\\n";
    } else if (codePoint == '\r') {
      out += "\\r";
    } else if (codePoint == '\t') {
      out += "\\t";
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
      // Here the code point is below 0x80, so it equals the byte itself.
      AppendByteEscape(out, static_cast<unsigned char>(codePoint));
    } else if (IsHiddenCharacter(codePoint)) {
      AppendCodePointEscape(out, codePoint);
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

}  // namespace

std::string ShownText(const std::string& text) { return Shown(text, true); }

std::string ShownPath(const std::string& path) { return Shown(path, false); }

bool IsValidUtf8(const std::string& text) {
  uint32_t codePoint = 0;
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    length = DecodeUtf8(text, at, codePoint);
    if (length == 0) return false;
  }
  return true;
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  uint32_t codePoint = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (length == 0) {
      // Each bad byte gets its own U+FFFD: a truncated E2 80 at the end becomes two replacement
      // characters.
      out += kReplacementCharacter;
      at += 1;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace plughost
