// Loading and starting a plug-in, with failures told in the user's terms.
#include "common/plugin_session.h"

#include <algorithm>

#include "common/errors.h"
#include "common/file_io.h"
#include "common/limits.h"
#include "simhost/host.h"

namespace plughost {
namespace {

const char kWithoutPluginMain[] = " is a library without REALPluginMain, not a plug-in of this host";

// Refuses, before the system's loader sees it, a sound Windows image that this
// build cannot load as a plug-in.
void RefuseUnloadable(const std::string& path, const PeFile& image) {
  if (!kLoadsWindowsImages) {
    Fail(path + " is " + ImageDescription(image) +
         ": this build of plughost loads native libraries only; plughost.exe on Windows (or under Wine) loads it, "
         "and 'plughost inspect --no-load' reads it here");
  }
  if (!image.dll) Fail(path + " is a Windows program, not a plug-in library");
  const uint16_t machine = sizeof(void*) == 8 ? 0x8664 : 0x14C;
  if (image.machine != machine) {
    Fail(path + " is " + ImageDescription(image) + ": this plughost.exe loads " + std::to_string(sizeof(void*) * 8) +
         "-bit DLLs (machine " + MachineName(machine) + ") only");
  }
  if (std::find(image.exports.begin(), image.exports.end(), "REALPluginMain") == image.exports.end()) {
    Fail(path + kWithoutPluginMain);
  }
}

}  // namespace

std::optional<PeFile> CheckedWindowsImage(const std::string& path, const std::string& bytes) {
  if (!StartsAsWindowsImage(bytes)) return std::nullopt;
  PeReading reading = ReadPeFile(bytes);
  if (!reading.file) Fail(DamagedImageMessage(path, reading));
  return std::move(reading.file);
}

StartedPlugin::StartedPlugin(const std::string& path) {
  // The bytes read here (a regular file within the size limit) are the ones checked
  // and the ones loaded: a Windows image is refused before anything loads it.
  const std::string bytes = ReadWholeFile(path, kMaxPluginFileBytes);
  windowsImage_ = CheckedWindowsImage(path, bytes);
  if (windowsImage_) RefuseUnloadable(path, *windowsImage_);
  std::string error;
  if (!simhost::LoadPluginCopy(path, bytes, plugin_, error)) Fail(error);
  plugin_.pluginMain(simhost::Resolver());
}

StartedPlugin::~StartedPlugin() { simhost::UnloadPlugin(plugin_); }

}  // namespace plughost
