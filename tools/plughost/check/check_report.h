// What check prints: one line per finding and a summary line, or one JSON
// document with the same.
#pragma once

#include <string>
#include <vector>

#include "check/check_findings.h"

namespace plughost {

size_t ErrorCount(const std::vector<Finding>& findings);

// "error: RECORD: FIELD: MESSAGE" per finding (each part through ShownText), then
// "PLUGIN: N records checked, N errors, N warnings".
std::string CheckText(const std::string& plugin, const std::vector<Finding>& findings, size_t records);

// {"plugin", "records", "errors", "warnings", "findings": [{"severity", "record",
// "field", "message"}], "invalidUtf8"}
std::string CheckJson(const std::string& plugin, const std::vector<Finding>& findings, size_t records);

}  // namespace plughost
