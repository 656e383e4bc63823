// check: load a plug-in under a host that offers every entry, judge what it
// registered and (for a DLL) what it exports, one line per finding; exit status 1
// when there is an error.
#include <iostream>

#include "check/check_findings.h"
#include "check/check_report.h"
#include "common/commands.h"
#include "common/errors.h"
#include "common/plugin_session.h"
#include "simhost/host.h"

namespace plughost {

int RunCheck(const ParsedCommand& command) {
  const std::string& path = command.positionals[0];
  simhost::Reset();  // every entry the host knows is offered
  std::vector<Finding> findings;
  size_t records = 0;
  {
    StartedPlugin plugin(path);
    findings = CheckRegistrations(simhost::Registrations(), simhost::AnnouncedVersions());
    records = simhost::Registrations().size();
    // The export table of the image that was checked and loaded, not of the file
    // read again.
    const std::vector<Finding> exports = CheckExports(plugin.windowsImage());
    findings.insert(findings.end(), exports.begin(), exports.end());
  }
  std::cout << (command.HasFlag("--json") ? CheckJson(path, findings, records) : CheckText(path, findings, records));
  if (!std::cout.flush()) return kExitFailure;
  return ErrorCount(findings) > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace plughost
