// Every JSON document plughost prints: built as a value with nlohmann-json (keys in
// the order they are set) and written by one function that guarantees valid UTF-8.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace plughost {

using Json = nlohmann::ordered_json;

// document (an object) as text, indented, with a final newline. Strings from a
// plug-in, a file or the command line need not be valid UTF-8: in every string that
// is not, each byte that is not part of a valid sequence is replaced by
// U+FFFD, and the document's last member "invalidUtf8" lists each such string as
// {"at": its JSON pointer in the document, "shown": the original as the text
// output shows it (ShownText)}; the list is empty when every string was valid.
// Keys are plughost's own words, never a string from outside.
std::string JsonText(Json document);

}  // namespace plughost
