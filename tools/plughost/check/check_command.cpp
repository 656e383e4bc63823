// check: load a plug-in under a host that offers every entry, judge what it
// registered and (for a DLL) what it exports, one line per finding; exit status 1
// when there is an error.
#include <iostream>

#include "check/check_findings.h"
#include "common/commands.h"
#include "common/errors.h"
#include "common/json_writer.h"
#include "common/plugin_session.h"
#include "simhost/host.h"

namespace plughost {
namespace {

std::string Count(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string CheckText(const std::string& plugin, const std::vector<Finding>& findings, size_t records, size_t errors) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::string(f.error ? "error: " : "warning: ") + f.record + ": " + f.field + ": " + f.message + "\n";
  }
  text += plugin + ": " + Count(records, "record") + " checked, " + Count(errors, "error") + ", " +
          Count(findings.size() - errors, "warning") + "\n";
  return text;
}

std::string CheckJson(const std::string& plugin, const std::vector<Finding>& findings, size_t records, size_t errors) {
  std::string json = "{\n  \"plugin\": " + JsonString(plugin) + ",\n  \"records\": " + std::to_string(records) +
                     ",\n  \"errors\": " + std::to_string(errors) +
                     ",\n  \"warnings\": " + std::to_string(findings.size() - errors) + ",\n  \"findings\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    json += std::string(i > 0 ? "," : "") + "\n    {\"severity\": " + (f.error ? "\"error\"" : "\"warning\"") +
            ", \"record\": " + JsonString(f.record) + ", \"field\": " + JsonString(f.field) +
            ", \"message\": " + JsonString(f.message) + "}";
  }
  return json + (findings.empty() ? "" : "\n  ") + "]\n}\n";
}

}  // namespace

int RunCheck(const ParsedCommand& command) {
  const std::string& path = command.positionals[0];
  simhost::Reset();  // every entry the host knows is offered
  std::vector<Finding> findings;
  size_t records = 0;
  {
    StartedPlugin plugin(path);
    findings = CheckRegistrations(simhost::Registrations(), simhost::AnnouncedVersions());
    records = simhost::Registrations().size();
  }
  const std::vector<Finding> exports = CheckExports(path);
  findings.insert(findings.end(), exports.begin(), exports.end());
  size_t errors = 0;
  for (const Finding& f : findings) errors += f.error ? 1 : 0;
  std::cout << (command.HasFlag("--json") ? CheckJson(path, findings, records, errors)
                                          : CheckText(path, findings, records, errors));
  if (!std::cout.flush()) return kExitFailure;
  return errors > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace plughost
