// Loading plug-in libraries the way the host does, each time from a fresh copy of
// the file, so that a library's process-wide state (entry caches, host version,
// latches) starts anew whatever was loaded before in this process. The copies are
// made in a private temporary folder (never beside the plug-in, whose folder may be
// read-only or a host's plug-in folder) and removed however the process ends (see
// simhost/exit_cleanup.h).
#pragma once

#include <string>

#include "frame/host_abi.h"

namespace simhost {

using PluginMainFunction = void (*)(HostResolver);

struct LoadedPlugin {
  void* module = nullptr;  // dlopen / LoadLibraryW handle
  std::string copyPath;    // the fresh copy that was loaded
  PluginMainFunction pluginMain = nullptr;
  int exitCleanup = -1;  // the copy's entry in the table of paths removed at exit
};

// Loads a fresh copy of the library at path (paths are UTF-8). On failure returns
// false with one line in error that names path and says what is wrong in a user's
// words: not a regular file, empty, no library ("not a 32-bit Windows DLL"), no
// REALPluginMain ("PATH is a library without REALPluginMain, ..."), or a copy that
// could not be made.
bool LoadFreshPlugin(const std::string& path, LoadedPlugin& plugin, std::string& error);

// The same with the library's bytes already read (and checked) by the caller:
// they are what is copied and loaded, whatever the file at path holds by then.
// path names the library in messages and in the copy's name.
bool LoadPluginCopy(const std::string& path, const std::string& bytes, LoadedPlugin& plugin, std::string& error);

// Another exported symbol of a loaded plug-in, or null.
void* PluginSymbol(const LoadedPlugin& plugin, const char* name);

// Unloads the copy and deletes its file.
void UnloadPlugin(LoadedPlugin& plugin);

// Path of a library built beside the running executable: "Veilpix" gives
// <dir>/Veilpix.dll on Windows, <dir>/Veilpix.so elsewhere.
std::string PluginBesideExecutable(const std::string& baseName);

// The folder of the running executable (UTF-8).
std::string ExecutableDirectory();

}  // namespace simhost
