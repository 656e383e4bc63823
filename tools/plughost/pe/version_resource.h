// A library's version resource as Windows' file properties show it: the version
// strings of well-known names, in the order the properties list them.
#pragma once

#include "pe/pe_file.h"

namespace plughost {

// The names of the version strings shown, in the order shown.
extern const char* const kVersionStringNames[12];

// version with only the strings of the names above that it carries, in their order.
VersionResource ShownVersionStrings(const VersionResource& version);

}  // namespace plughost
