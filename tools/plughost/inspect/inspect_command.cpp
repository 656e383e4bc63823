// inspect: load any plug-in library, start it, and report what it registered and
// what it asked of the host; or (--no-load, and natively for a Windows DLL) read a
// Windows DLL's file without running any of its code.
#include <iostream>
#include <map>

#include "common/commands.h"
#include "common/errors.h"
#include "inspect/inspect_report.h"
#include "common/file_io.h"
#include "common/limits.h"
#include "common/plugin_session.h"
#include "pe/version_resource.h"
#include "simhost/host.h"

namespace plughost {
namespace {

std::vector<EntryLookup> SummarizeLookups(const std::vector<std::string>& lookups) {
  std::vector<EntryLookup> summary;
  std::map<std::string, size_t> index;
  for (const std::string& name : lookups) {
    auto found = index.find(name);
    if (found != index.end()) {
      ++summary[found->second].count;
      continue;
    }
    index[name] = summary.size();
    summary.push_back({name, 1, simhost::DefaultEntryAddress(name) != nullptr});
  }
  return summary;
}

}  // namespace

int RunInspect(const ParsedCommand& command) {
  const std::string& path = command.positionals[0];
  simhost::Reset();
  double hostVersion = 2010.029;
  if (auto version = command.Value("--host-version")) hostVersion = ParseNumber(*version, "--host-version");
  simhost::SetHostVersion(hostVersion);

  InspectReport report;
  report.plugin = path;
  report.hostVersion = hostVersion;
  // The version resource comes from the image our reader checked, on every build:
  // read here when nothing is loaded, or the one StartedPlugin read, checked and
  // loaded (so what is shown is what ran).
  const auto showVersion = [&](const std::optional<PeFile>& image) {
    if (image && image->version) report.version = ShownVersionStrings(*image->version);
  };
  const bool noLoad = command.HasFlag("--no-load");
  std::optional<PeFile> image;
  if (noLoad || !kLoadsWindowsImages) image = CheckedWindowsImage(path, ReadWholeFile(path, kMaxPluginFileBytes));
  if (noLoad || image) {
    if (!image) {
      Fail(path + " is not a Windows DLL (it does not start with \"MZ\"): inspect --no-load reads Windows DLLs only");
    }
    showVersion(image);
    report.unloadedImage = image;
  } else {
    StartedPlugin plugin(path);
    showVersion(plugin.windowsImage());
    report.registrations = simhost::Registrations();
    report.announcedVersions = simhost::AnnouncedVersions();
    report.lookups = SummarizeLookups(simhost::Lookups());
    report.problems = simhost::LedgerReport();
  }
  std::cout << (command.HasFlag("--json") ? InspectJson(report) : InspectText(report));
  return std::cout.flush() ? kExitSuccess : kExitFailure;
}

}  // namespace plughost
