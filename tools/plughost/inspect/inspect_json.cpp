// inspect --json: the same report as one JSON document, for scripts.
//
// {"plugin", "hostVersion", "version", "classes": [...], "classExtensions": [...],
//  "modules": [...], "host": {"announcedVersions", "lookups"}, "problems",
//  "invalidUtf8"}
// "version" is null for a file without a version resource, else {"fileVersion",
// "productVersion", "strings": {name: value}}. A Windows image that this build
// cannot load gives {"plugin", "windowsImage": {"machine", "bits", "dll",
// "exports", "imports"}, "version", "invalidUtf8"} instead.
// Flag words are hex strings as in the text ("0x40004"); counts are as the host
// received them, lists hold what it read. Strings are as the plug-in registered
// them (see JsonText for those that are not valid UTF-8).
#include "common/json_document.h"
#include "inspect/inspect_report.h"

namespace plughost {
namespace {

using simhost::CapturedDeclaration;
using simhost::CapturedMethod;
using simhost::CapturedProperty;
using simhost::Registration;
using simhost::RegistrationKind;

Json Method(const CapturedMethod& m) {
  return {{"declaration", m.declaration},
          {"flags", Hex(m.flags)},
          {"readable", m.function != nullptr},
          {"assignable", m.setterFunction != nullptr}};
}

Json Property(const CapturedProperty& p) {
  return {{"name", p.name},
          {"type", p.type},
          {"flags", Hex(p.flags)},
          {"getter", AccessorKind(p.getter)},
          {"setter", AccessorKind(p.setter)},
          {"param", p.param},
          {"instanceOffset", HostStored(p) ? Json(p.param) : Json(nullptr)},
          {"reservedZero", p.reservedZero}};
}

Json Declaration(const CapturedDeclaration& d) {
  return {{"declaration", d.declaration}, {"reservedZero", d.reservedZero}};
}

template <typename Item>
Json List(const std::vector<Item>& items, Json (*each)(const Item&)) {
  Json list = Json::array();
  for (const Item& item : items) list.push_back(each(item));
  return list;
}

Json RegistrationObject(const Registration& r) {
  Json object = {{"name", r.name}, {"nullDefinition", r.record == nullptr}, {"recordVersion", r.version}};
  if (r.kind == RegistrationKind::Module) {
    object["counts"] = {{"methods", r.methodCount}, {"constants", r.constantCount}};
    object["methods"] = List(r.methods, &Method);
  } else {
    object["superclass"] = r.superclassName ? Json(*r.superclassName) : Json(nullptr);
    object["instanceDataSize"] = r.instanceDataSize;
    object["flags"] = Hex(r.flags);
    object["constructor"] = r.constructorFunction != nullptr;
    object["destructor"] = r.destructorFunction != nullptr;
    object["counts"] = {{"properties", r.propertyCount},
                        {"methods", r.methodCount},
                        {"events", r.eventCount},
                        {"constants", r.constantCount},
                        {"classProperties", r.classPropertyCount},
                        {"classMethods", r.classMethodCount}};
    object["properties"] = List(r.properties, &Property);
    object["methods"] = List(r.methods, &Method);
    object["classProperties"] = List(r.classProperties, &Property);
    object["classMethods"] = List(r.classMethods, &Method);
    object["events"] = List(r.events, &Declaration);
  }
  object["constants"] = List(r.constants, &Declaration);
  object["reservedZero"] = r.reservedZero;
  return object;
}

Json Registrations(const InspectReport& report, RegistrationKind kind) {
  Json list = Json::array();
  for (const Registration& r : report.registrations) {
    if (r.kind == kind) list.push_back(RegistrationObject(r));
  }
  return list;
}

Json Version(const std::optional<VersionResource>& version) {
  if (!version) return nullptr;
  Json strings = Json::object();
  for (const auto& [name, value] : version->strings) strings[name] = value;
  return {{"fileVersion", DottedVersion(version->fileVersion)},
          {"productVersion", DottedVersion(version->productVersion)},
          {"strings", strings}};
}

Json UnloadedImage(const InspectReport& report) {
  const PeFile& image = *report.unloadedImage;
  return {{"plugin", report.plugin},
          {"windowsImage",
           {{"machine", MachineName(image.machine)},
            {"bits", image.pe32Plus ? 64 : 32},
            {"dll", image.dll},
            {"exports", image.exports},
            {"imports", image.imports}}},
          {"version", Version(report.version)}};
}

Json Lookups(const std::vector<EntryLookup>& lookups) {
  Json list = Json::array();
  for (const EntryLookup& lookup : lookups) {
    list.push_back({{"entry", lookup.entry}, {"count", lookup.count}, {"offered", lookup.offered}});
  }
  return list;
}

}  // namespace

std::string InspectJson(const InspectReport& report) {
  if (report.unloadedImage) return JsonText(UnloadedImage(report));
  return JsonText({{"plugin", report.plugin},
                   {"hostVersion", report.hostVersion},
                   {"version", Version(report.version)},
                   {"classes", Registrations(report, RegistrationKind::Class)},
                   {"classExtensions", Registrations(report, RegistrationKind::ClassExtension)},
                   {"modules", Registrations(report, RegistrationKind::Module)},
                   {"host", {{"announcedVersions", report.announcedVersions}, {"lookups", Lookups(report.lookups)}}},
                   {"problems", report.problems}});
}

}  // namespace plughost
