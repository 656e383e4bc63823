// Rendering check's findings.
#include "check/check_report.h"

#include "common/json_document.h"
#include "common/text_escape.h"

namespace plughost {
namespace {

// Pairs a count with a word and adds s unless the count is 1: "0 errors", "1 error", "2 warnings".
std::string Count(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

// Any finding that is not an error is a warning, so both renderers take the warnings as
// findings.size() minus this count.
size_t ErrorCount(const std::vector<Finding>& findings) {
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.error ? 1 : 0;
  return errors;
}

std::string CheckText(const std::string& plugin, const std::vector<Finding>& findings, size_t records) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::string(f.error ? "error: " : "warning: ") + ShownText(f.record) + ": " + ShownText(f.field) + ": " +
            ShownText(f.message) + "\n";
  }
  const size_t errors = ErrorCount(findings);
  // records is the number of registrations checked, null ones included, not the number of
  // findings.
  text += ShownPath(plugin) + ": " + Count(records, "record") + " checked, " + Count(errors, "error") + ", " +
          Count(findings.size() - errors, "warning") + "\n";
  return text;
}

std::string CheckJson(const std::string& plugin, const std::vector<Finding>& findings, size_t records) {
  Json list = Json::array();
  for (const Finding& f : findings) {
    list.push_back({{"severity", f.error ? "error" : "warning"},
                    {"record", f.record},
                    {"field", f.field},
                    {"message", f.message}});
  }
  const size_t errors = ErrorCount(findings);
  return JsonText({{"plugin", plugin},
                   {"records", records},
                   {"errors", errors},
                   {"warnings", findings.size() - errors},
                   {"findings", list}});
}

}  // namespace plughost
