// Raising the tool's failures.
#include "common/errors.h"

#include "common/text_escape.h"

namespace plughost {

void Fail(const std::string& message) { throw ToolError(message, kExitFailure); }

void FailUsage(const std::string& message) { throw ToolError(message, kExitUsage); }

std::string MessageLine(const std::string& message) {
  // ShownText changes nothing but the backslashes of a message that needs no escape.
  std::string backslashesDoubled;
  for (const char c : message) backslashesDoubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string shown = ShownText(message);
  return shown == backslashesDoubled ? message : shown;
}

}  // namespace plughost
