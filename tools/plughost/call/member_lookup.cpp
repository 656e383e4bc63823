// Member lookup over the registrations the simulated host captured, and the
// suggestions for a name that matches nothing.
#include "call/member_lookup.h"

#include <algorithm>

#include "common/errors.h"
#include "common/text_escape.h"
#include "frame/host_abi.h"

namespace plughost {
namespace {

using simhost::CapturedMethod;
using simhost::CapturedProperty;
using simhost::Registration;
using simhost::RegistrationKind;

// A chain longer than this is taken for a cycle of superclass names.
constexpr size_t kLongestChain = 64;

// A member name asked for that is longer than this gets no suggestions.
constexpr size_t kLongestSuggested = 256;

// The first "=" outside brackets: a declaration's default values stay in it.
size_t AssignmentAt(const std::string& text) {
  // Counts bracket depth so that "=" inside a parameter list is skipped. In "C.m(x As Integer = 5)
  // = 7" the "=" before 7 is found. A stray ")" drives depth negative, and no later "=" is then
  // found.
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
    if (text[i] == '=' && depth == 0) return i;
  }
  return std::string::npos;
}

// Strips spaces and tabs at both ends; all-blank text gives "".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A declaration request matches the whole declaration, exactly or by SameName; otherwise only the
// parsed name is compared.
bool Wanted(const MemberRequest& request, const std::string& declaration, const std::string& name) {
  if (request.byDeclaration) return declaration == request.name || simhost::SameName(declaration, request.name);
  return simhost::SameName(name, request.name);
}

// A property counts as stored by the host when either its getter or its setter is kHostAccessor.
bool HostStores(const CapturedProperty& property) {
  return property.getter == kHostAccessor || property.setter == kHostAccessor;
}

// The targets among one list of methods.
void AddMethods(std::vector<MemberTarget>& targets, const MemberRequest& request, const Registration& r,
                const std::string& owner, const std::vector<CapturedMethod>& methods, MemberKind kind) {
  // An assignment needs a setter function; every other kind needs a function.
  for (const CapturedMethod& method : methods) {
    const bool serves = kind == MemberKind::Assignment ? method.setterFunction != nullptr : method.function != nullptr;
    if (!serves) continue;
    const simhost::Parsed<simhost::DeclarationSyntax> syntax = simhost::ParseMemberDeclaration(method.declaration);
    // Declarations that fail to parse are skipped silently.
    if (!syntax.value || !Wanted(request, method.declaration, syntax.value->name)) continue;
    // Classes are walked from the asked class up through its superclasses, so a declaration a
    // subclass already added hides the same text in a superclass.
    const bool hidden = std::any_of(targets.begin(), targets.end(), [&](const MemberTarget& t) {
      return t.kind == kind && t.declaration == method.declaration;
    });
    // owner is the class that was asked for, while r.name is the registration that declares the
    // method.
    if (!hidden) targets.push_back({kind, owner, r.name, method.declaration, *syntax.value, nullptr});
  }
}

void AddProperties(std::vector<MemberTarget>& targets, const MemberRequest& request, const Registration& r,
                   const std::string& owner) {
  // Properties match by name only, so a declaration-style request never finds one.
  if (request.byDeclaration) return;
  for (const CapturedProperty& property : r.properties) {
    if (!simhost::SameName(property.name, request.name)) continue;
    const simhost::Parsed<simhost::TypeSyntax> type = simhost::ParseTypeName(property.type);
    if (!type.value) continue;
    simhost::DeclarationSyntax syntax;
    syntax.name = property.name;
    syntax.result = *type.value;
    const MemberKind kind = HostStores(property) ? MemberKind::HostProperty : MemberKind::AccessorProperty;
    // A declaration is built as "name As type" for display and for matching.
    targets.push_back({kind, owner, r.name, property.name + " As " + property.type, syntax, &property});
  }
}

// Levenshtein distance kept in one row of b.size() + 1 entries. "avalable" against "available"
// gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A declaration that does not parse is listed whole, and duplicates are dropped.
void AddName(std::vector<std::string>& names, const std::string& owner, const std::string& declaration) {
  const simhost::Parsed<simhost::DeclarationSyntax> syntax = simhost::ParseMemberDeclaration(declaration);
  const std::string name = owner + "." + (syntax.value ? syntax.value->name : declaration);
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Every OWNER.NAME project code can reach.
std::vector<std::string> RegisteredMemberNames() {
  std::vector<std::string> names;
  for (const Registration& r : simhost::Registrations()) {
    if (r.record == nullptr) continue;
    for (const Registration* c :
         r.kind == RegistrationKind::Class ? ClassAndSuperclasses(r.name) : std::vector<const Registration*>{&r}) {
      for (const CapturedMethod& method : c->methods) AddName(names, r.name, method.declaration);
      for (const CapturedMethod& method : c->classMethods) AddName(names, r.name, method.declaration);
      for (const CapturedProperty& property : c->properties) AddName(names, r.name, property.name);
    }
  }
  return names;
}

}  // namespace

MemberRequest ParseMemberRequest(const std::string& text) {
  MemberRequest request;
  request.text = text;
  std::string member = text;
  // "C.p = 5" gives assigned " 5", untrimmed here, and member "C.p ".
  const size_t equals = AssignmentAt(member);
  if (equals != std::string::npos) {
    request.assigned = member.substr(equals + 1);
    member = member.substr(0, equals);
  }
  // Splits at the first dot, so "A.B.c" gives owner "A" and name "B.c".
  const size_t dot = member.find('.');
  if (dot != std::string::npos) {
    request.owner = Trimmed(member.substr(0, dot));
    request.name = Trimmed(member.substr(dot + 1));
  }
  if (request.owner.empty() || request.name.empty()) {
    FailUsage("MEMBER is OWNER.NAME (such as StoreKitKWZ.available), not '" + ShownText(text) +
              "' (see plughost call --help)");
  }
  // A bracket or blank marks a declaration such as "m(x As Integer)" rather than a bare name.
  request.byDeclaration = request.name.find_first_of("( \t") != std::string::npos;
  return request;
}

// The first class registration with a record and a matching name wins.
const Registration* RegisteredClass(const std::string& name) {
  for (const Registration& r : simhost::Registrations()) {
    if (r.kind == RegistrationKind::Class && r.record != nullptr && simhost::SameName(r.name, name)) return &r;
  }
  return nullptr;
}

// The 64-entry cap ends superclass cycles: A naming B and B naming A yields 64 alternating
// entries.
std::vector<const Registration*> ClassAndSuperclasses(const std::string& name) {
  std::vector<const Registration*> chain;
  for (const Registration* r = RegisteredClass(name); r != nullptr && chain.size() < kLongestChain;
       r = r->superclassName ? RegisteredClass(*r->superclassName) : nullptr) {
    chain.push_back(r);
  }
  return chain;
}

std::vector<MemberTarget> FindMembers(const MemberRequest& request) {
  std::vector<MemberTarget> targets;
  const bool assigning = request.assigned.has_value();
  for (const Registration& r : simhost::Registrations()) {
    if (r.record == nullptr || !simhost::SameName(r.name, request.owner)) continue;
    // Module and extension methods match by owner name and cannot be assigned to.
    if (r.kind == RegistrationKind::Module && !assigning) {
      AddMethods(targets, request, r, r.name, r.methods, MemberKind::ModuleMethod);
    }
    if (r.kind == RegistrationKind::ClassExtension && !assigning) {
      AddMethods(targets, request, r, r.name, r.methods, MemberKind::ExtensionMethod);
    }
  }
  // The chain is empty when the owner is not a registered class, and then only module and
  // extension targets remain.
  const std::vector<const Registration*> chain = ClassAndSuperclasses(request.owner);
  for (const Registration* r : chain) {
    const std::string& owner = chain.front()->name;
    if (assigning) {
      AddMethods(targets, request, *r, owner, r->methods, MemberKind::Assignment);
    } else {
      AddMethods(targets, request, *r, owner, r->methods, MemberKind::InstanceMethod);
      AddMethods(targets, request, *r, owner, r->classMethods, MemberKind::SharedMethod);
    }
    // Properties are added whether or not the request assigns a value.
    AddProperties(targets, request, *r, owner);
  }
  return targets;
}

std::string UnknownMemberMessage(const MemberRequest& request) {
  // A declaration request is cut before its first bracket or blank, and the whole name is lowered
  // so matching ignores case.
  const std::string wanted = simhost::Lowered(
      request.owner + "." +
      (request.byDeclaration ? request.name.substr(0, request.name.find_first_of("( \t")) : request.name));
  // Example: "storekitkwz.avalable" has 20 characters, giving a tolerance of 5; shorter names
  // still get at least 2.
  const size_t tolerance = std::max<size_t>(2, wanted.size() / 4);
  std::vector<std::pair<size_t, std::string>> close;
  for (const std::string& name : RegisteredMemberNames()) {
    // Two names' distance is at least the difference of their lengths: a name much
    // longer or shorter (a plug-in's may be a megabyte long) is not compared, as a
    // comparison costs the product of the lengths.
    const size_t longer = std::max(name.size(), wanted.size()), shorter = std::min(name.size(), wanted.size());
    if (wanted.size() > kLongestSuggested || longer - shorter > tolerance) continue;
    const size_t distance = EditDistance(wanted, simhost::Lowered(name));
    if (distance <= tolerance) close.emplace_back(distance, name);
  }
  // The stable sort keeps registration order among equal distances, and only the first three names
  // are shown.
  std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string message = "no registered member " + ShownText(request.text);
  if (request.assigned) message += " that can be assigned";
  for (size_t i = 0; i < close.size() && i < 3; ++i) {
    message += (i == 0 ? "; closest: " : ", ") + ShownText(close[i].second);
  }
  return message;
}

const char* KindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::ModuleMethod:
      return "module method";
    case MemberKind::SharedMethod:
      return "shared method";
    case MemberKind::InstanceMethod:
      return "instance method";
    case MemberKind::Assignment:
      return "assignment";
    case MemberKind::HostProperty:
      return "property stored by the host";
    case MemberKind::AccessorProperty:
      return "property with accessor functions";
    case MemberKind::ExtensionMethod:
      return "extension method";
  }
  return "member";
}

}  // namespace plughost
