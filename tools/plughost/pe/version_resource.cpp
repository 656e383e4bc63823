// The version strings shown, chosen from what the file's version block holds.
#include "pe/version_resource.h"

#include <algorithm>

namespace plughost {

const char* const kVersionStringNames[12] = {"ProductName",      "ProductVersion", "FileDescription", "FileVersion",
                                             "OriginalFilename", "InternalName",   "CompanyName",     "LegalCopyright",
                                             "LegalTrademarks",  "Comments",       "PrivateBuild",    "SpecialBuild"};

VersionResource ShownVersionStrings(const VersionResource& version) {
  VersionResource shown = version;
  shown.strings.clear();
  for (const char* name : kVersionStringNames) {
    const auto found = std::find_if(version.strings.begin(), version.strings.end(),
                                    [&](const auto& string) { return string.first == name; });
    if (found != version.strings.end()) shown.strings.push_back(*found);
  }
  return shown;
}

}  // namespace plughost
