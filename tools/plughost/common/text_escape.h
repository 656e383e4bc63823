// Strings that come from a plug-in or a file (names, declarations, version strings)
// or from the command line, as the terminal shows them: printable UTF-8 passes
// through, everything that could move the cursor, colour the screen, end a report
// line or break the encoding is written as a visible escape instead. And the same
// strings made valid UTF-8 for a JSON document.
#pragma once

#include <string>

namespace plughost {

// text with each of these replaced, so that the result is valid UTF-8 and holds no
// control character:
//   \\                     a backslash itself (so that every escape reads one way)
//   \n \r \t               line feed, carriage return, tab
//   \xHH                   any other byte below 0x20, 0x7F (DEL), and each byte of
//                          a sequence that is not valid UTF-8 (overlong forms,
//                          surrogates and values past U+10FFFF included)
//   \u{HHHH}               a valid UTF-8 character that is a C1 control
//                          (U+0080-U+009F), separates lines or paragraphs (U+2028,
//                          U+2029) or changes the direction of text (U+061C,
//                          U+200E, U+200F, U+202A-U+202E, U+2066-U+2069)
std::string ShownText(const std::string& text);

// A path as ShownText shows it, but with each backslash left single: it separates
// folders on Windows, and a path is the user's own text.
std::string ShownPath(const std::string& path);

// Whether text is valid UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const std::string& text);

// text with each byte that ShownText shows as \xHH for not being valid UTF-8
// replaced by U+FFFD; valid UTF-8 passes unchanged.
std::string ValidUtf8(const std::string& text);

}  // namespace plughost
