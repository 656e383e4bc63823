// Writing JSON documents: invalid UTF-8 replaced and listed, never passed on.
#include "common/json_document.h"

#include <utility>

#include "common/text_escape.h"

namespace plughost {
namespace {

// One step of a JSON pointer: ~ and / escaped as ~0 and ~1.
std::string PointerStep(const std::string& key) {
  std::string step;
  for (const char c : key) {
    if (c == '~') {
      step += "~0";
    } else if (c == '/') {
      step += "~1";
    } else {
      step += c;
    }
  }
  return step;
}

// Replaces invalid UTF-8 in the strings of value and everything inside it, noting
// each replaced string under its pointer.
void MakeValid(Json& value, const std::string& pointer, Json& replaced) {
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    if (IsValidUtf8(text)) return;
    replaced.push_back(Json{{"at", pointer}, {"shown", ShownText(text)}});
    text = ValidUtf8(text);
    return;
  }
  if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) MakeValid(value[i], pointer + "/" + std::to_string(i), replaced);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, member] : value.items()) MakeValid(member, pointer + "/" + PointerStep(key), replaced);
}

}  // namespace

std::string JsonText(Json document) {
  Json replaced = Json::array();
  MakeValid(document, "", replaced);
  document["invalidUtf8"] = std::move(replaced);
  // Strict: invalid UTF-8 left here (a key) is a fault of plughost, reported as
  // such instead of written.
  return document.dump(2, ' ', false, nlohmann::detail::error_handler_t::strict) + "\n";
}

}  // namespace plughost
