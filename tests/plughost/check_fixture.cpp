// A plug-in for plughost check, built once per fault: CHECK_FIXTURE_FAULT names
// the one thing REALPluginMain spoils in its otherwise sound records before it
// registers them (None spoils nothing). The sound records use every declaration
// form check must accept: parameters with defaults, array parameters and results,
// events, constants of each kind, a subclass, an extension of Picture and a module.
#include <cstdint>

#include "frame/host_abi.h"

#if defined(_WIN32)
// On Windows, dllexport puts REALPluginMain, and CheckFixtureExtra in a CHECK_FIXTURE_EXTRA_EXPORT
// build, in the DLL's export table. On other platforms, default visibility keeps them exported
// from the shared object.
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Each enumerator names one build of this fixture, and check_test expects exactly one finding from
// each. SubclassFirst and ExtraExport spoil no record: the first changes the order in
// REALPluginMain, and the second relies on the build also defining CHECK_FIXTURE_EXTRA_EXPORT.
enum class Fault {
  None,
  RecordVersion,
  ReservedWord,
  NullListWithCount,
  NegativeCount,
  MethodDeclaration,
  PropertyDeclaration,
  EventDeclaration,
  ConstantDeclaration,
  PropertyOutsideData,
  DuplicateMember,
  SubclassFirst,
  UnknownExtension,
  ExtraExport,
};

// The build defines CHECK_FIXTURE_FAULT as one enumerator's name; NegativeCount, for example,
// makes kFault Fault::NegativeCount. A build that leaves the macro undefined names no member of
// Fault and does not compile.
constexpr Fault kFault = Fault::CHECK_FIXTURE_FAULT;

// Every function field in the records points at one of these two, so no entry point is null.
void Nothing() {}
int32_t Zero() { return 0; }

// These overloads turn either signature into PluginFunction, so the tables can write
// Function(&Nothing) or Function(&Zero) with no cast at each entry.
PluginFunction Function(void (*function)()) { return reinterpret_cast<PluginFunction>(function); }
PluginFunction Function(int32_t (*function)()) { return reinterpret_cast<PluginFunction>(function); }

// Param 12 is the byte offset of Handle in the 16-byte instance data of gShape. The 4-byte Integer
// ends at 12 + 4 = 16, just inside. PropertyOutsideData moves it to 13, and 13 + 4 = 17 passes 16.
PropertyDefinition gShapeProperties[] = {
    {0, "Handle", "Integer", 0x6, kHostAccessor, kHostAccessor, 12, {0, 0, 0}},
};
// These cover a plain call, defaulted parameters (a negative number and a quoted string), an array
// parameter with ByRef, a getter and setter pair on Level, and an array result. MethodDeclaration
// breaks entry 1.
MethodDefinition gShapeMethods[] = {
    {Function(&Nothing), nullptr, "Constructor", 0x4},
    {Function(&Zero), nullptr, "Area(w as Integer, h as Integer) as Integer", 0x4},
    {Function(&Nothing), nullptr, "Resize(w as Integer, sw as Integer = -10000, name as String = \"none\")", 0x4},
    {Function(&Nothing), nullptr, "Fill(products() as CheckShape, ByRef done as Boolean)", 0x4},
    {Function(&Zero), Function(&Nothing), "Level as integer", 0x4},
    {Function(&Zero), nullptr, "Children as CheckShape()", 0x4},
};
// This is a shared method with a Double default, handed over through the last two fields of
// gShape.
MethodDefinition gShapeClassMethods[] = {
    {Function(&Zero), nullptr, "Make(size as Double = 1.5) as CheckShape", 0x4},
};
// One event has a parameter and one returns Boolean. EventDeclaration removes "as" from entry 0.
EventDefinition gShapeEvents[] = {
    {"Changed(value as Integer)", 0},
    {"Closing as Boolean", 0},
};
// There is one constant of each kind: a plain integer, a string whose inner quotes are doubled, a
// hex literal and a typed negative Double.
ConstantDefinition gShapeConstants[] = {
    {"kLimit = 10", {0, 0}},
    {"kName = \"a \"\"shape\"\"\"", {0, 0}},
    {"kMask = &hFF", {0, 0}},
    {"kRatio as Double = -0.5", {0, 0}},
};
// clang-format off
ClassDefinition gShape = {
    9, "CheckShape", nullptr, 16, 0, Function(&Nothing), Function(&Nothing),
    gShapeProperties, 1, gShapeMethods, 6, gShapeEvents, 2, {0, 0, 0, 0, 0}, gShapeConstants, 4,
    0x4, nullptr, 0, gShapeClassMethods, 1};
// clang-format on

MethodDefinition gCircleMethods[] = {
    {Function(&Zero), nullptr, "Radius as double", 0x4},
    {Function(&Zero), nullptr, "Diameter as double", 0x4},
};
// clang-format off
ClassDefinition gCircle = {
    9, "CheckCircle", "CheckShape", 0, 0, nullptr, nullptr, nullptr, 0, gCircleMethods, 2, nullptr, 0,
    {0, 0, 0, 0, 0}, nullptr, 0, 0x4, nullptr, 0, nullptr, 0};
// clang-format on

MethodDefinition gExtensionMethods[] = {
    {Function(&Zero), nullptr, "Outline(width as Integer) as Picture", 0x4},
};
// clang-format off
ClassDefinition gExtension = {
    9, "Picture", nullptr, 0, 0, nullptr, nullptr, nullptr, 0, gExtensionMethods, 1, nullptr, 0,
    {0, 0, 0, 0, 0}, nullptr, 0, 0x4, nullptr, 0, nullptr, 0};
// clang-format on

MethodDefinition gModuleMethods[] = {{Function(&Zero), nullptr, "Count as Integer", 0x4}};
// NegativeCount sets gModule.constantCount to -1 while this list still holds one entry.
ConstantDefinition gModuleConstants[] = {{"kVersion = 3", {0, 0}}};
// clang-format off
ModuleDefinition gModule = {9, "CheckModule", gModuleMethods, 1, gModuleConstants, 1, {0, 0, 0, 0, 0, 0}};
// clang-format on

// The one fault this build was made for.
void Spoil() {
  // Spoil runs before any registration, so the host receives records that already hold the fault.
  // None, SubclassFirst and ExtraExport leave the records as declared.
  switch (kFault) {
    case Fault::RecordVersion:
      gShape.version = 8;
      break;
    case Fault::ReservedWord:
      gShape.reserved1[2] = 1;
      break;
    case Fault::NullListWithCount:
      // methodCount stays 2, so the record claims two methods behind a null list.
      gCircle.methods = nullptr;
      break;
    case Fault::NegativeCount:
      gModule.constantCount = -1;
      break;
    case Fault::MethodDeclaration:
      gShapeMethods[1].declaration = "Area(w as Integer h as Integer) as Integer";
      break;
    case Fault::PropertyDeclaration:
      gShapeProperties[0].type = "Integer Integer";
      break;
    case Fault::EventDeclaration:
      gShapeEvents[0].declaration = "Changed(value Integer)";
      break;
    case Fault::ConstantDeclaration:
      gShapeConstants[0].declaration = "kLimit 10";
      break;
    case Fault::PropertyOutsideData:
      gShapeProperties[0].param = 13;
      break;
    case Fault::DuplicateMember:
      // This differs from methods[0], "Radius as double", only in letter case. The finding
      // check_test expects names methods[0] as the earlier declaration.
      gCircleMethods[1].declaration = "radius AS Double";
      break;
    case Fault::UnknownExtension:
      // Window is neither one of the host's own classes (the expected finding lists Graphics and
      // Picture) nor a class this plug-in registered.
      gExtension.name = "Window";
      break;
    case Fault::None:
    case Fault::SubclassFirst:
    case Fault::ExtraExport:
      break;
  }
}

}  // namespace

// resolver maps a host function's name to its address. Each result is tested before the call, so a
// name that resolves to null skips that step instead of calling through it.
extern "C" FIXTURE_EXPORT void REALPluginMain(HostResolver resolver) {
  using Announce = void (*)(int32_t);
  using RegisterClass = void (*)(ClassDefinition*);
  using RegisterModule = void (*)(ModuleDefinition*);
  Spoil();
  // This announces interface version 9, the same version each record carries.
  if (auto announce = reinterpret_cast<Announce>(resolver("RegisterPluginVersion"))) announce(9);
  if (auto registerClass = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClass"))) {
    // Exactly one of the two conditional calls runs. SubclassFirst registers CheckCircle before
    // its superclass CheckShape, and every other build registers the superclass first.
    if (kFault == Fault::SubclassFirst) registerClass(&gCircle);
    registerClass(&gShape);
    if (kFault != Fault::SubclassFirst) registerClass(&gCircle);
  }
  // The extension of Picture goes after the classes, and the module goes last.
  if (auto extend = reinterpret_cast<RegisterClass>(resolver("PluginRegisterClassExtension"))) extend(&gExtension);
  if (auto registerModule = reinterpret_cast<RegisterModule>(resolver("PluginRegisterModule"))) {
    registerModule(&gModule);
  }
}

#ifdef CHECK_FIXTURE_EXTRA_EXPORT
// A second export, which a plug-in must not have.
extern "C" FIXTURE_EXPORT int32_t CheckFixtureExtra() { return 1; }
#endif
