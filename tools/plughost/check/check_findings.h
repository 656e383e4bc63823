// What check judges: the records a plug-in registered, against what this host
// reads (record versions, reserved words, lists and their counts, declarations in
// the host language's syntax, properties the host stores inside the instance
// data, members declared twice, the order of superclasses, the classes extensions
// extend), and a DLL's export table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_file.h"
#include "simhost/host.h"

namespace plughost {

struct Finding {
  bool error;          // an error, or a warning
  std::string record;  // "class SKPaymentKWZ", "module StoreKitKWZ", "extension of Picture", "library"
  std::string field;   // "version", "methods[2].declaration", "export table"
  std::string message;
};

// Findings on the registrations in the order received, and on the interface
// versions announced. The plug-in must still be loaded: the records' reserved
// words are read where the plug-in keeps them.
std::vector<Finding> CheckRegistrations(const std::vector<simhost::Registration>& registrations,
                                        const std::vector<int32_t>& announcedVersions);

// Findings on the export table of a Windows DLL, as the loaded plug-in's image was
// checked (StartedPlugin::windowsImage): anything but exactly REALPluginMain. A
// native library (nullopt) gives none.
std::vector<Finding> CheckExports(const std::optional<PeFile>& image);

}  // namespace plughost
