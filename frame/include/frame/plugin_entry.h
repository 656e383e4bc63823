// The plug-in entry: the one export of each deliverable, and what it runs.
#pragma once

#include "frame/host_abi.h"

#if defined(_WIN32)
#define KWZ_PLUGIN_EXPORT __declspec(dllexport)
#else
#define KWZ_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// Called once by the host after loading the library, before anything else, on the
// host's thread. Stores the resolver, announces interface version 9 through
// RegisterPluginVersion (when offered), reads HostVersion and runs the
// deliverable's RegisterDefinitions. The resolver stays the host's; nothing is
// returned or reported. Exported undecorated, in the C calling convention.
extern "C" KWZ_PLUGIN_EXPORT void KWZ_CDECL REALPluginMain(HostResolver resolver);

// The host's version, 0.0 until ReadHostVersion finds REALGetRBVersion. Written by
// ReadHostVersion during REALPluginMain and by nothing else; read by AdaptFlagWord.
extern double HostVersion;

// Asks the resolver for REALGetRBVersion (directly, uncached) and stores its answer
// in HostVersion; without it HostVersion keeps its value. Run by REALPluginMain.
void ReadHostVersion();

// Each deliverable's own registration, the last step of REALPluginMain: the only
// time its records change (registration.h) and are handed to the host.
void RegisterDefinitions();
