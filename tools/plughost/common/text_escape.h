// Strings that come from a plug-in or a file (names, declarations, version strings)
// as the terminal shows them: printable UTF-8 passes through, everything that could
// move the cursor, colour the screen, end a report line or break the encoding is
// written as a visible escape instead.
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
//                          (U+0080-U+009F) or changes the direction of text
//                          (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069)
std::string ShownText(const std::string& text);

}  // namespace plughost
