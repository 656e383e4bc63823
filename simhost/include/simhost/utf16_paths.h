// Paths are UTF-8 everywhere inside the host and its tools; the Windows API takes
// and gives UTF-16. A Windows file name may hold an unpaired surrogate, which no
// valid UTF-8 can: such a unit is written as its own three-byte sequence (as
// WTF-8 does), so that every name converts to UTF-8 and back to the same units.
#pragma once

#include <string>

namespace simhost {

// UTF-16 code units as UTF-8 (an unpaired surrogate as its own three bytes).
std::string Utf8FromUtf16(const std::u16string& units);

// The inverse of Utf8FromUtf16. A byte that starts no well-formed sequence (a
// stray continuation byte, an overlong form, a value past U+10FFFF) becomes U+FFFD.
std::u16string Utf16FromUtf8(const std::string& text);

#if defined(_WIN32)
// The same conversions for the Windows API's wide strings (wchar_t is UTF-16 there).
std::wstring WidePath(const std::string& utf8);
std::string Utf8Path(const std::wstring& wide);
#endif

}  // namespace simhost
