// The checks, record by record, list by list.
#include "check/check_findings.h"

#include <map>

#include "simhost/declarations.h"
#include "frame/host_abi.h"

namespace plughost {
namespace {

using simhost::CapturedDeclaration;
using simhost::CapturedMethod;
using simhost::CapturedProperty;
using simhost::Registration;
using simhost::RegistrationKind;

// The classes this host has of its own, which extensions may extend.
const char* const kHostClasses[] = {"Graphics", "Picture"};

// A property the host stores takes 4 bytes of the instance data.
constexpr int64_t kStoredPropertyBytes = 4;

// Wraps text in double quotes without escaping any quote inside it, so a declaration is shown
// exactly as the plug-in gave it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Builds a field path such as methods[2]; the index is the zero-based position in the captured
// vector.
std::string Indexed(const std::string& list, size_t index) { return list + "[" + std::to_string(index) + "]"; }

// Binds findings to one record's name, so each check gives only a field and a message; Error and
// Warning append to the shared output vector in call order, which is the order the report prints
// them.
class Findings {
 public:
  Findings(std::vector<Finding>& out, std::string record) : out_(out), record_(std::move(record)) {}
  void Error(const std::string& field, const std::string& message) { out_.push_back({true, record_, field, message}); }
  void Warning(const std::string& field, const std::string& message) {
    out_.push_back({false, record_, field, message});
  }

 private:
  // A reference to the caller's vector, so a Findings must not outlive it.
  std::vector<Finding>& out_;
  std::string record_;
};

std::string RecordName(const Registration& r) {
  switch (r.kind) {
    case RegistrationKind::Class:
      return "class " + r.name;
    case RegistrationKind::ClassExtension:
      return "extension of " + r.name;
    case RegistrationKind::Module:
      return "module " + r.name;
  }
  // Reached only for a kind value outside the three cases, which then falls back to the bare name.
  return r.name;
}

// Checks each element of a fixed-size reserved array and names it by index: reserved1[3] holding 7
// gives "reserved1[3]: 7, reserved words are zero".
template <size_t N>
void ReservedWords(Findings& findings, const char* field, const uint32_t (&words)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (words[i] != 0) findings.Error(Indexed(field, i), std::to_string(words[i]) + ", reserved words are zero");
  }
}

// A list the host reads when its pointer is set and its count above 0; the
// capture holds what it read.
void List(Findings& findings, const char* list, const char* countField, int32_t count, size_t read) {
  if (count < 0) findings.Error(countField, std::to_string(count) + ", below 0");
  // read is how many entries were captured, so zero with a positive count means the pointer was
  // null: methodCount 3 with nothing captured reports the list itself as null.
  if (count > 0 && read == 0)
    findings.Error(list, std::string("null with ") + countField + " " + std::to_string(count));
}

// A method's declaration without regard to letter case or blanks: two records
// with the same key declare the same member.
std::string Key(const simhost::DeclarationSyntax& d) {
  // For Foo(x As Integer, y() As String) As Boolean the key is foo(integer,string(),). Parameter
  // names and the result type are left out, so declarations that differ only there share a key.
  std::string key = simhost::Lowered(d.name) + "(";
  for (const simhost::ParameterSyntax& p : d.parameters)
    key += simhost::Lowered(p.type.name) + (p.IsArray() ? "()," : ",");
  return key + ")";
}

void Methods(Findings& findings, const char* list, const std::vector<CapturedMethod>& methods) {
  // Map each key to the index of the first record whose function, or setterFunction, is set.
  // Readers and assigners are kept apart, so a getter and a setter with the same key do not clash.
  std::map<std::string, size_t> firstReader, firstAssigner;
  for (size_t i = 0; i < methods.size(); ++i) {
    const CapturedMethod& m = methods[i];
    const std::string field = Indexed(list, i);
    const simhost::Parsed<simhost::DeclarationSyntax> parsed = simhost::ParseMemberDeclaration(m.declaration);
    // A record that does not parse gets no further finding and is entered in neither map, so later
    // records are never compared with it.
    if (!parsed.value) {
      findings.Error(field + ".declaration", Quoted(m.declaration) + " does not parse: " + parsed.error);
      continue;
    }
    if (m.function == nullptr && m.setterFunction == nullptr) {
      findings.Warning(field, "neither function nor setterFunction: project code can neither call nor assign it");
    }
    // The result type is the type an assignment gives, so a setter without one cannot be assigned.
    if (m.setterFunction != nullptr && !parsed.value->result) {
      findings.Error(field + ".setterFunction", "set, but " + Quoted(m.declaration) + " declares no type to assign");
    }
    const std::string key = Key(*parsed.value);
    // Visits the reader map first and then the assigner map; each pair is a copy holding whether
    // that function is set and a pointer to its map.
    for (auto [uses, firsts] : {std::make_pair(m.function != nullptr, &firstReader),
                                std::make_pair(m.setterFunction != nullptr, &firstAssigner)}) {
      if (!uses) continue;
      auto first = firsts->find(key);
      if (first == firsts->end()) {
        (*firsts)[key] = i;
        continue;
      }
      const std::string& earlier = methods[first->second].declaration;
      // The same text apart from letter case is a repeat and an error: "Foo(x As Integer)" against
      // "foo(X as integer)". Other text with the same key, such as "Foo(a As Integer)" against
      // "Foo(b As Integer)", is only a warning.
      if (simhost::Lowered(earlier) == simhost::Lowered(m.declaration)) {
        findings.Error(field + ".declaration",
                       Quoted(m.declaration) + " is declared again (" + Indexed(list, first->second) + ")");
      } else {
        findings.Warning(field + ".declaration", Quoted(m.declaration) + " takes the same parameters as " +
                                                     Quoted(earlier) + " (" + Indexed(list, first->second) +
                                                     "): the host cannot tell them apart");
      }
      // Stops at the first clash, so each record gets at most one finding, and a record that
      // clashes among readers is not entered among assigners.
      break;  // one finding per record
    }
  }
}

// The names declared so far in one list, each with its index: a name declared
// again is an error.
class NamesInList {
 public:
  explicit NamesInList(const char* list) : list_(list) {}
  void Add(Findings& findings, const std::string& field, const std::string& what, const std::string& name,
           size_t index) {
    // Names are compared lowered, so Count and COUNT clash. Only the first index is kept, so every
    // later repeat points back to it.
    auto earlier = first_.find(simhost::Lowered(name));
    if (earlier == first_.end()) {
      first_[simhost::Lowered(name)] = index;
      return;
    }
    findings.Error(field, what + " is declared again (" + Indexed(list_, earlier->second) + ")");
  }

 private:
  const char* list_;
  std::map<std::string, size_t> first_;
};

// instanceDataSize is given for instance properties only, so class properties skip the offset
// check.
void Properties(Findings& findings, const char* list, const std::vector<CapturedProperty>& properties,
                std::optional<int32_t> instanceDataSize) {
  NamesInList names(list);
  for (size_t i = 0; i < properties.size(); ++i) {
    const CapturedProperty& p = properties[i];
    const std::string field = Indexed(list, i);
    if (!simhost::IsIdentifier(p.name)) findings.Error(field + ".name", Quoted(p.name) + " is not a name");
    const simhost::Parsed<simhost::TypeSyntax> type = simhost::ParseTypeName(p.type);
    if (!type.value) findings.Error(field + ".type", Quoted(p.type) + " does not parse: " + type.error);
    if (!p.reservedZero) findings.Error(field + ".reserved", "not zero");
    // A getter or setter equal to kHostAccessor means the host keeps the value itself, at offset
    // param in the instance data.
    const bool hostStored = p.getter == kHostAccessor || p.setter == kHostAccessor;
    // Widened to 64 bits so that a param near the int32 limit cannot overflow. With
    // instanceDataSize 8, offsets 0 to 4 pass, while 5 or any negative offset fails.
    if (hostStored && instanceDataSize &&
        (p.param < 0 || int64_t{p.param} + kStoredPropertyBytes > int64_t{*instanceDataSize})) {
      findings.Error(field + ".param", "offset " + std::to_string(p.param) +
                                           " + 4 bytes lies outside instanceDataSize " +
                                           std::to_string(*instanceDataSize));
    }
    // Duplicates are checked even for names that failed the identifier check.
    names.Add(findings, field + ".name", Quoted(p.name), p.name, i);
  }
}

// Events and constants: a declaration, a reserved word and a name unique in the list.
template <typename Syntax>
void Declarations(Findings& findings, const char* list, const char* what,
                  const std::vector<CapturedDeclaration>& declarations,
                  simhost::Parsed<Syntax> (*parse)(const std::string&)) {
  NamesInList names(list);
  for (size_t i = 0; i < declarations.size(); ++i) {
    const std::string field = Indexed(list, i);
    if (!declarations[i].reservedZero) findings.Error(field + ".reserved", "not zero");
    // parse is passed in: member syntax for events, constant syntax for constants.
    const simhost::Parsed<Syntax> parsed = parse(declarations[i].declaration);
    if (!parsed.value) {
      findings.Error(field + ".declaration", Quoted(declarations[i].declaration) + " does not parse: " + parsed.error);
      continue;
    }
    // Duplicates are judged by the parsed name alone, so two events with the same name and
    // different parameters clash.
    names.Add(findings, field + ".declaration", std::string(what) + " " + parsed.value->name, parsed.value->name, i);
  }
}

bool IsHostClass(const std::string& name) {
  for (const char* hostClass : kHostClasses) {
    if (simhost::SameName(name, hostClass)) return true;
  }
  return false;
}

// The position of the first class registered as name, or registrations.size().
size_t ClassPosition(const std::vector<Registration>& registrations, const std::string& name) {
  for (size_t i = 0; i < registrations.size(); ++i) {
    const Registration& r = registrations[i];
    // Only class records count, so an extension or module with the same name, or a null record, is
    // passed over.
    if (r.record != nullptr && r.kind == RegistrationKind::Class && simhost::SameName(r.name, name)) return i;
  }
  return registrations.size();
}

std::string HostClassList() {
  std::string list;
  for (const char* hostClass : kHostClasses) list += (list.empty() ? "" : ", ") + std::string(hostClass);
  return list;
}

// Serves both class and extension records, which both hold a ClassDefinition. position is the
// record's index and decides what counts as registered before it.
void ClassRecord(Findings& findings, const std::vector<Registration>& registrations, size_t position) {
  const Registration& r = registrations[position];
  const auto* d = static_cast<const ClassDefinition*>(r.record);
  if (d->reserved0 != 0) findings.Error("reserved0", std::to_string(d->reserved0) + ", reserved words are zero");
  ReservedWords(findings, "reserved1", d->reserved1);
  List(findings, "properties", "propertyCount", r.propertyCount, r.properties.size());
  List(findings, "methods", "methodCount", r.methodCount, r.methods.size());
  List(findings, "events", "eventCount", r.eventCount, r.events.size());
  List(findings, "constants", "constantCount", r.constantCount, r.constants.size());
  List(findings, "classProperties", "classPropertyCount", r.classPropertyCount, r.classProperties.size());
  List(findings, "classMethods", "classMethodCount", r.classMethodCount, r.classMethods.size());
  if (r.instanceDataSize < 0) findings.Error("instanceDataSize", std::to_string(r.instanceDataSize) + ", below 0");
  Properties(findings, "properties", r.properties, r.instanceDataSize);
  Properties(findings, "classProperties", r.classProperties, std::nullopt);
  Methods(findings, "methods", r.methods);
  Methods(findings, "classMethods", r.classMethods);
  Declarations(findings, "events", "event", r.events, &simhost::ParseMemberDeclaration);
  Declarations(findings, "constants", "constant", r.constants, &simhost::ParseConstantDeclaration);

  // An extension passes only when it extends a host class or a class registered before it; a class
  // registered after it, or never, fails.
  if (r.kind == RegistrationKind::ClassExtension) {
    if (!IsHostClass(r.name) && ClassPosition(registrations, r.name) >= position) {
      findings.Error("name", r.name + " is not a class this host knows (its own: " + HostClassList() +
                                 ") nor one the plug-in registered before");
    }
    return;
  }
  // Only the later class of two with the same name gets this error; the first gets none.
  if (ClassPosition(registrations, r.name) < position) findings.Error("name", r.name + " was registered before");
  if (!r.superclassName) return;
  const size_t superclass = ClassPosition(registrations, *r.superclassName);
  // An earlier or host superclass is accepted. A superclass registered later is an error, and one
  // registered nowhere is a warning. A class naming itself as superclass finds its own position,
  // which is not below it, so it is reported as registered after itself.
  if (superclass < position || IsHostClass(*r.superclassName)) return;
  if (superclass < registrations.size()) {
    findings.Error("superclassName", *r.superclassName + " is registered after this subclass");
  } else {
    findings.Warning("superclassName", *r.superclassName + " is neither registered by the plug-in nor a class of " +
                                           "this host (" + HostClassList() + ")");
  }
}

// A module record is checked only for its reserved words, methods and constants, with no
// properties, events or instance data.
void ModuleRecord(Findings& findings, const Registration& r) {
  ReservedWords(findings, "reserved", static_cast<const ModuleDefinition*>(r.record)->reserved);
  List(findings, "methods", "methodCount", r.methodCount, r.methods.size());
  List(findings, "constants", "constantCount", r.constantCount, r.constants.size());
  Methods(findings, "methods", r.methods);
  Declarations(findings, "constants", "constant", r.constants, &simhost::ParseConstantDeclaration);
}

}  // namespace

std::vector<Finding> CheckRegistrations(const std::vector<Registration>& registrations,
                                        const std::vector<int32_t>& announcedVersions) {
  std::vector<Finding> out;
  Findings plugin(out, "plug-in");
  // Plug-in-wide findings come before any record's findings.
  if (announcedVersions.empty()) {
    plugin.Warning("RegisterPluginVersion", "no interface version announced");
  }
  // Each announced version other than the one this host reads gets its own warning, so the same
  // wrong version announced twice warns twice.
  for (int32_t version : announcedVersions) {
    if (version != kPluginInterfaceVersion) {
      plugin.Warning("RegisterPluginVersion", "announced interface version " + std::to_string(version) +
                                                  ", this host reads version " +
                                                  std::to_string(kPluginInterfaceVersion));
    }
  }
  if (registrations.empty()) plugin.Warning("registrations", "nothing was registered");
  for (size_t i = 0; i < registrations.size(); ++i) {
    const Registration& r = registrations[i];
    if (r.record == nullptr) {
      // A null record can be neither read nor named by kind, so it is named by its position
      // counted from 1, unlike the zero-based list indexes, and skipped.
      Findings(out, "registration " + std::to_string(i + 1)).Error("definition", "null");
      continue;
    }
    Findings findings(out, RecordName(r));
    if (r.version != kPluginInterfaceVersion) {
      findings.Error("version", "record version " + std::to_string(r.version) + ", this host reads version " +
                                    std::to_string(kPluginInterfaceVersion));
    }
    if (!simhost::IsIdentifier(r.name)) findings.Error("name", Quoted(r.name) + " is not a name");
    if (r.kind == RegistrationKind::Module) {
      ModuleRecord(findings, r);
    } else {
      // Classes and extensions both go to ClassRecord, which needs the whole list to judge
      // registration order.
      ClassRecord(findings, registrations, i);
    }
  }
  return out;
}

std::vector<Finding> CheckExports(const std::optional<PeFile>& image) {
  std::vector<Finding> out;
  if (!image) return out;
  Findings library(out, "library");
  std::string others;
  bool main = false;
  for (const std::string& name : image->exports) {
    // The first export named exactly REALPluginMain, with case, is accepted; a second one of that
    // name is listed among the others.
    if (name == "REALPluginMain" && !main) {
      main = true;
      continue;
    }
    others += (others.empty() ? "" : ", ") + name;
  }
  if (!main) library.Error("export table", "no export named exactly REALPluginMain");
  if (!others.empty()) library.Error("export table", "exports " + others + " besides REALPluginMain");
  // Exports without names are counted separately from the named list above.
  if (image->unnamedExports > 0) {
    library.Error("export table", std::to_string(image->unnamedExports) + " function(s) exported by ordinal alone");
  }
  return out;
}

}  // namespace plughost
