// CallExtensionMethod: the extension's record found by the extended class's name
// and the declaration, its function called through the declaration's types.
#include "simhost/extension_calls.h"

#include "simhost/declarations.h"
#include "classes/member_invoke.h"

namespace simhost {
namespace {

// Looks through every class-extension registration whose name is extendedClass, in registration
// order, so several extensions of one class are all searched. It returns the first record with
// this exact declaration whose function is set, and null when there is none.
const CapturedMethod* FindExtensionMethod(const std::string& extendedClass, const std::string& declaration) {
  for (const Registration& r : Registrations()) {
    if (r.kind != RegistrationKind::ClassExtension || r.name != extendedClass) continue;
    for (const CapturedMethod& method : r.methods) {
      if (method.declaration == declaration && method.function != nullptr) return &method;
    }
  }
  return nullptr;
}

// Compares the count and then each argument's variant index, read as a ValueKind, with the
// declared kind. Declared {Int32, Double} fits (int32_t 5, 2.0), but an int32_t 2 in the Double
// slot does not fit, because nothing is converted.
bool ArgumentsFit(const std::vector<ValueKind>& declared, const std::vector<MemberValue>& arguments) {
  if (declared.size() != arguments.size()) return false;
  for (size_t i = 0; i < declared.size(); ++i) {
    if (static_cast<ValueKind>(arguments[i].index()) != declared[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<MemberResult> CallExtensionMethod(HostObject receiver, const std::string& extendedClass,
                                                const std::string& declaration,
                                                const std::vector<MemberValue>& arguments) {
  const std::string what = "\"" + declaration + "\" of the extension of " + extendedClass;
  // Only null and liveness are checked here: the receiver's kind and class are not compared with
  // extendedClass.
  if (receiver == nullptr || !IsAlive(receiver)) {
    LedgerProblem("extension method called on something that is not a live object: " + what);
    return std::nullopt;
  }
  const CapturedMethod* method = FindExtensionMethod(extendedClass, declaration);
  if (method == nullptr) {
    LedgerProblem("no registered member for " + what);
    return std::nullopt;
  }
  const std::optional<DeclarationShape> shape = ReadDeclaration(method->declaration);
  // The receiver takes one of the kMaxMemberArguments (3) slots, so at most two further arguments
  // pass. With three arguments, 3 + 1 > 3 and the call is refused.
  if (!shape || !ArgumentsFit(shape->parameters, arguments) || arguments.size() + 1 > kMaxMemberArguments) {
    LedgerProblem("arguments that do not match the declaration: " + what);
    return std::nullopt;
  }
  // The receiver is passed first, as a reference, ahead of the declared arguments.
  std::vector<MemberValue> all{static_cast<const void*>(receiver)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // A declaration without a result type gives shape->result empty, so the function is called as a
  // procedure.
  return InvokeMember(method->function, all, shape->result);
}

}  // namespace simhost
