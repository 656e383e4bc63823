// inspect's text: each registration in the host language's own terms ("Class …
// Inherits …", "Shared Method", "Const", "End Class"), every field the host read,
// and a note wherever a record is not what the host expects. Every string from the
// plug-in or its file is shown through ShownText, so that none can end a line or
// reach the terminal as a control sequence.
#include <sstream>

#include "common/text_escape.h"
#include "frame/host_abi.h"
#include "inspect/inspect_report.h"

namespace plughost {
namespace {

using simhost::CapturedDeclaration;
using simhost::CapturedMethod;
using simhost::CapturedProperty;
using simhost::Registration;
using simhost::RegistrationKind;

// Turns the method's two function pointers into one phrase: function alone gives "readable",
// setterFunction alone "assignable", and both or neither are named as such.
std::string Access(const CapturedMethod& method) {
  const bool readable = method.function != nullptr, assignable = method.setterFunction != nullptr;
  if (readable && assignable) return "readable and assignable";
  if (readable) return "readable";
  if (assignable) return "assignable";
  return "neither readable nor assignable";
}

// One line per method: two spaces, the keyword ("Method" or "Shared Method"), the declaration
// through ShownText, then flags and access in brackets, e.g. "  Method Foo() As Integer    [flags
// 0x0, readable]".
void Methods(std::ostream& out, const char* keyword, const std::vector<CapturedMethod>& methods) {
  for (const CapturedMethod& method : methods) {
    out << "  " << keyword << ' ' << ShownText(method.declaration) << "    [flags " << Hex(method.flags) << ", "
        << Access(method) << "]\n";
  }
}

void Properties(std::ostream& out, const char* keyword, const std::vector<CapturedProperty>& properties) {
  for (const CapturedProperty& p : properties) {
    out << "  " << keyword << ' ' << ShownText(p.name) << " As " << ShownText(p.type) << "    [flags " << Hex(p.flags)
        << ", ";
    // Only when both accessors are the host's is param read as an instance offset; with any
    // plug-in accessor, the raw param is printed beside the accessor kinds.
    if (HostStored(p)) {
      out << "stored by the host at instance offset " << p.param;
    } else {
      out << "get: " << AccessorKind(p.getter) << ", set: " << AccessorKind(p.setter) << ", param " << p.param;
    }
    // The reserved-words note goes inside the same bracket, before it closes; nothing is added
    // when the words are zero.
    out << (p.reservedZero ? "" : ", reserved words not zero") << "]\n";
  }
}

void Declarations(std::ostream& out, const char* keyword, const std::vector<CapturedDeclaration>& declarations) {
  for (const CapturedDeclaration& d : declarations) {
    // Events and constants carry only a declaration string, so the line is the keyword, the
    // declaration and an optional reserved-words note.
    out << "  " << keyword << ' ' << ShownText(d.declaration) << (d.reservedZero ? "" : "    [reserved words not zero]")
        << "\n";
  }
}

// A count the host received that does not match the list it could read: a null
// list, or a count below 1, is not read.
void CountNote(std::ostream& out, const char* field, int32_t count, size_t read) {
  // The received count is compared with how many items were read; for example a methodCount of 3
  // with a null list reads 0 methods, so the note appears, while a count of 0 with no list prints
  // nothing.
  if (count != static_cast<int32_t>(read)) {
    out << "  Note: " << field << " is " << count << " but no list was read (null list or count below 1)\n";
  }
}

void RecordNotes(std::ostream& out, const Registration& r) {
  // A record of another version is still shown field by field; the note only warns that this host
  // reads it with its own layout.
  if (r.version != kPluginInterfaceVersion) {
    out << "  Note: record version " << r.version << " (this host reads version " << kPluginInterfaceVersion << ")\n";
  }
  if (!r.reservedZero) out << "  Note: reserved words of the record are not zero\n";
  CountNote(out, "methodCount", r.methodCount, r.methods.size());
  CountNote(out, "constantCount", r.constantCount, r.constants.size());
  // Module records are rendered with methods and constants alone, so the class-only counts are not
  // checked for them.
  if (r.kind == RegistrationKind::Module) return;
  CountNote(out, "propertyCount", r.propertyCount, r.properties.size());
  CountNote(out, "eventCount", r.eventCount, r.events.size());
  CountNote(out, "classPropertyCount", r.classPropertyCount, r.classProperties.size());
  CountNote(out, "classMethodCount", r.classMethodCount, r.classMethods.size());
}

const char* FunctionKind(PluginFunction function) { return function != nullptr ? "plug-in function" : "none"; }

// Shared by Class and Extension: notes come first, then instance and shared properties, methods,
// events and constants, in that fixed order.
void ClassBody(std::ostream& out, const Registration& r) {
  RecordNotes(out, r);
  Properties(out, "Property", r.properties);
  Properties(out, "Shared Property", r.classProperties);
  Methods(out, "Method", r.methods);
  Methods(out, "Shared Method", r.classMethods);
  Declarations(out, "Event", r.events);
  Declarations(out, "Const", r.constants);
}

void Class(std::ostream& out, const Registration& r) {
  out << "Class " << ShownText(r.name);
  if (r.superclassName) out << " Inherits " << ShownText(*r.superclassName);
  // Constructor and destructor are told only as present or absent, since a function pointer says
  // nothing more that is worth printing.
  out << "\n  Instance data: " << r.instanceDataSize << " bytes; flags " << Hex(r.flags)
      << "; constructor: " << FunctionKind(r.constructorFunction)
      << "; destructor: " << FunctionKind(r.destructorFunction) << "\n";
  ClassBody(out, r);
  out << "End Class\n\n";
}

void Extension(std::ostream& out, const Registration& r) {
  // Unlike Class, each field beyond the flags is printed only when set, so an ordinary extension
  // shows a single "Flags" line.
  out << "Extension of " << ShownText(r.name) << "\n  Flags " << Hex(r.flags);
  // An extension adds members only; anything else in the record is shown too.
  if (r.superclassName) out << "; superclass " << ShownText(*r.superclassName);
  if (r.instanceDataSize != 0) out << "; instance data " << r.instanceDataSize << " bytes";
  if (r.constructorFunction != nullptr) out << "; constructor: plug-in function";
  if (r.destructorFunction != nullptr) out << "; destructor: plug-in function";
  out << "\n";
  ClassBody(out, r);
  out << "End Extension\n\n";
}

void Module(std::ostream& out, const Registration& r) {
  out << "Module " << ShownText(r.name) << "\n";
  RecordNotes(out, r);
  Methods(out, "Method", r.methods);
  Declarations(out, "Const", r.constants);
  out << "End Module\n\n";
}

void Section(std::ostream& out, const InspectReport& report, RegistrationKind kind,
             void (*render)(std::ostream&, const Registration&)) {
  // Registrations keep the order they were received in within each kind; a null record gets one
  // sentence and never reaches render, which reads the record's fields.
  for (const Registration& r : report.registrations) {
    if (r.kind != kind) continue;
    if (r.record == nullptr) {
      out << (kind == RegistrationKind::Module ? "A null module definition" : "A null class definition")
          << " was registered\n\n";
      continue;
    }
    render(out, r);
  }
}

void Version(std::ostream& out, const std::optional<VersionResource>& version) {
  if (!version) {
    out << "Version resource: none\n";
    return;
  }
  out << "Version resource: file version " << DottedVersion(version->fileVersion) << ", product version "
      << DottedVersion(version->productVersion) << "\n";
  for (const auto& [name, value] : version->strings) {
    std::string label = ShownText(name);
    // Labels shorter than 18 characters are padded so the values line up in a column; longer ones
    // are not cut, and push their value to the right.
    if (label.size() < 18) label.resize(18, ' ');
    out << "  " << label << ShownText(value) << "\n";
  }
}

// A Windows image read without loading it: what its file says.
std::string UnloadedImage(const InspectReport& report) {
  const PeFile& image = *report.unloadedImage;
  std::ostringstream out;
  out << "Plug-in " << ShownPath(report.plugin) << "\n"
      << ImageKind(image) << ", read without loading it: none of its code was run.\n"
#if defined(_WIN32)
      << "inspect without --no-load loads it and shows what it registers.\n";
#else
      << "This build of plughost loads native libraries only; plughost.exe on Windows (or under Wine)\n"
      << "loads it and shows what it registers.\n";
#endif
  // Writes "none" for an empty list, or else the names separated by commas, with a single space
  // after the label before the first name.
  auto list = [&](const char* label, const std::vector<std::string>& names) {
    out << "  " << label;
    if (names.empty()) out << " none";
    for (size_t i = 0; i < names.size(); ++i) out << (i > 0 ? ", " : " ") << ShownText(names[i]);
    out << "\n";
  };
  list("Exports:", image.exports);
  list("Imports from:", image.imports);
  Version(out, report.version);
  return out.str();
}

}  // namespace

std::string InspectText(const InspectReport& report) {
  // An image read without loading has no registrations or host requests, so its own shorter report
  // replaces everything below.
  if (report.unloadedImage) return UnloadedImage(report);
  std::ostringstream out;
  out << "Plug-in " << ShownPath(report.plugin) << "\nHost version " << Number(report.hostVersion) << "\n";
  Version(out, report.version);
  out << "\n";
  // The three sections that follow still run, but each prints nothing when the list is empty.
  if (report.registrations.empty()) out << "Nothing was registered.\n\n";
  Section(out, report, RegistrationKind::Class, &Class);
  Section(out, report, RegistrationKind::ClassExtension, &Extension);
  Section(out, report, RegistrationKind::Module, &Module);

  // Every announced version is listed in order, separated by commas, so a plug-in that announced
  // twice shows both values.
  out << "Asked of the host during REALPluginMain\n  Announced plug-in interface version: ";
  if (report.announcedVersions.empty()) out << "none";
  for (size_t i = 0; i < report.announcedVersions.size(); ++i) {
    out << (i > 0 ? ", " : "") << report.announcedVersions[i];
  }
  out << "\n  Entries looked up, in the order first asked for:\n";
  if (report.lookups.empty()) out << "    none\n";
  for (const EntryLookup& lookup : report.lookups) {
    std::string name = ShownText(lookup.entry);
    // Entry names are padded to 32 columns so the counts line up; "1 time" is singular and any
    // other count takes "times".
    if (name.size() < 32) name.resize(32, ' ');
    out << "    " << name << ' ' << lookup.count << (lookup.count == 1 ? " time" : " times")
        << (lookup.offered ? "" : ", not offered by this host") << "\n";
  }
  // The whole section, heading included, is left out when the host noticed no problem.
  if (!report.problems.empty()) {
    out << "\nProblems the host noticed\n";
    for (const std::string& problem : report.problems) out << "  " << ShownText(problem) << "\n";
  }
  return out.str();
}

}  // namespace plughost
