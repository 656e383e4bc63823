// A plug-in whose strings are hostile, written without our frame as a hostile
// author might: names, declarations, constant values and a looked-up entry name
// carry escape sequences (clear the screen, set the window title), a line feed
// followed by what reads as a line of check's report, bytes that are not UTF-8, a
// direction override, and one declaration a megabyte long. Its module HostileKWZ
// (a plain name, so that call can name it) has Reply(text as string) as string,
// which returns such bytes (a plug-in of this interface cannot read a host
// string's bytes, so it does not echo its argument: call's report does).
#include <cstdint>
#include <string>

#include "frame/host_abi.h"

#if defined(_WIN32)
#define HOSTILE_EXPORT __declspec(dllexport)
#else
#define HOSTILE_EXPORT __attribute__((visibility("default")))
#endif

#define CLEAR_SCREEN "\x1B[2J"
#define SET_TITLE "\x1B]0;owned\x07"
#define FAKE_LINE "\nerror: class Fake: version: record version 1, this host reads version 9"
#define NOT_UTF8 "\xFF\xC0\xAF\xED\xA0\x80"
#define RIGHT_TO_LEFT "\xE2\x80\xAE"

namespace {

using BuildString = HostString(KWZ_CDECL*)(const char*, int32_t);
BuildString gBuildString = nullptr;

// A string that stands for a declaration of a million characters, built at start.
std::string gLongDeclaration;

int32_t KWZ_CDECL Zero() { return 0; }

HostString KWZ_CDECL Reply(HostString) {
  static const char kAnswer[] = "reply:" CLEAR_SCREEN NOT_UTF8 FAKE_LINE;
  return gBuildString != nullptr ? gBuildString(kAnswer, sizeof kAnswer - 1) : nullptr;
}

PropertyDefinition gProperties[] = {
    {0, "Tag" FAKE_LINE, "Integer" SET_TITLE, 0, kHostAccessor, kHostAccessor, 0, {0, 0, 0}},
};
MethodDefinition gMethods[] = {
    {reinterpret_cast<PluginFunction>(&Zero), nullptr, "Run(a as integer" NOT_UTF8 ") as integer", 0},
    {reinterpret_cast<PluginFunction>(&Zero), nullptr, nullptr, 0},  // the long one, set at start
};
EventDefinition gEvents[] = {{"Changed" RIGHT_TO_LEFT "(value as integer)", 0}};
ConstantDefinition gConstants[] = {
    {"kClear = \"" CLEAR_SCREEN "\"", {0, 0}},
    {"kBad" NOT_UTF8 " = 1", {0, 0}},
    {"kLine = \"a" FAKE_LINE "\"", {0, 0}},
};

// clang-format off
ClassDefinition gClass = {
    kPluginInterfaceVersion, "Hostile" CLEAR_SCREEN "Class" FAKE_LINE, "Base" NOT_UTF8, 4, 0, nullptr, nullptr,
    gProperties, 1, gMethods, 2, gEvents, 1, {0, 0, 0, 0, 0}, gConstants, 3,
    0, nullptr, 0, nullptr, 0};
// clang-format on

MethodDefinition gModuleMethods[] = {
    {reinterpret_cast<PluginFunction>(&Reply), nullptr, "Reply(text as string) as string", 0},
    // Close to what a user may mistype (HostileKWZ.Rep), so that call suggests it.
    {reinterpret_cast<PluginFunction>(&Zero), nullptr, "Rep\x1B\n", 0},
};
ConstantDefinition gModuleConstants[] = {{"kTitle = \"" SET_TITLE "\"", {0, 0}}};
// clang-format off
ModuleDefinition gModule = {kPluginInterfaceVersion, "HostileKWZ", gModuleMethods, 2, gModuleConstants, 1,
                            {0, 0, 0, 0, 0, 0}};
// clang-format on

}  // namespace

extern "C" HOSTILE_EXPORT void KWZ_CDECL REALPluginMain(HostResolver resolver) {
  using Announce = void(KWZ_CDECL*)(int32_t);
  using RegisterClass = void(KWZ_CDECL*)(ClassDefinition*);
  using RegisterModule = void(KWZ_CDECL*)(ModuleDefinition*);
  gLongDeclaration = "Long" + std::string(1000000, 'A') + CLEAR_SCREEN "() as integer";
  gMethods[1].declaration = gLongDeclaration.c_str();
  if (auto announce = reinterpret_cast<Announce>(resolver("RegisterPluginVersion"))) announce(kPluginInterfaceVersion);
  resolver("Entry" CLEAR_SCREEN NOT_UTF8 FAKE_LINE);
  gBuildString = reinterpret_cast<BuildString>(resolver("REALBuildString"));
  if (auto registerClass = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClass"))) registerClass(&gClass);
  if (auto registerModule = reinterpret_cast<RegisterModule>(resolver("PluginRegisterModule"))) {
    registerModule(&gModule);
  }
}
