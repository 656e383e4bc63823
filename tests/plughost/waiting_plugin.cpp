// A plug-in whose REALPluginMain waits: it creates the file named by the
// environment variable KWZ_WAITING_PLUGIN_MARK (so that a test knows the host is
// in the middle of its run, the plug-in's copy loaded) and then waits for the
// test to interrupt the host. It gives up after a minute, so that a test that
// never interrupts it fails instead of hanging.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "frame/host_abi.h"

#if defined(_WIN32)
#define WAITING_EXPORT __declspec(dllexport)
#else
#define WAITING_EXPORT __attribute__((visibility("default")))
#endif

extern "C" WAITING_EXPORT void REALPluginMain(HostResolver) {
  const char* mark = std::getenv("KWZ_WAITING_PLUGIN_MARK");
  if (mark == nullptr) return;
  if (std::FILE* file = std::fopen(mark, "wb")) std::fclose(file);
  for (int i = 0; i < 600; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
