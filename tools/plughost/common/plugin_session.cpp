// Loading and starting a plug-in, with failures told in the user's terms.
#include "common/plugin_session.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "common/limits.h"
#include "pe/pe_file.h"
#include "simhost/host.h"

namespace plughost {

StartedPlugin::StartedPlugin(const std::string& path) {
  // The bytes read here (a regular file within the size limit) are the ones loaded.
  const std::string bytes = ReadWholeFile(path, kMaxPluginFileBytes);
  std::string error;
  if (!simhost::LoadPluginCopy(path, bytes, plugin_, error)) {
    if (error.find("REALPluginMain") != std::string::npos) {
      // Windows loads a program's image as it loads a library's; say which it is.
      const std::optional<PeFile> image = ReadPeFile(bytes);
      if (image && !image->dll) Fail(path + " is a Windows program, not a plug-in library");
    }
    Fail(error);
  }
  plugin_.pluginMain(simhost::Resolver());
}

StartedPlugin::~StartedPlugin() { simhost::UnloadPlugin(plugin_); }

}  // namespace plughost
