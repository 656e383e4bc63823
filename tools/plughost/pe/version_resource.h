// A library's version resource, as Windows' file properties show it: on Windows
// through the system's version API, elsewhere read from the file's bytes.
#pragma once

#include <optional>
#include <string>

#include "pe/pe_file.h"

namespace plughost {

// The names of the version strings shown, in the order shown.
extern const char* const kVersionStringNames[12];

// The version resource of the file at path (readable, checked by the caller);
// nullopt when it has none. Strings hold the names above that it carries, in their
// order.
std::optional<VersionResource> ReadVersionResource(const std::string& path);

}  // namespace plughost
