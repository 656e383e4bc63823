// Finding the member that call names among what a plug-in registered, the way
// project code reaches it: a module's method, a class's shared or instance method
// (its own or a superclass's), an assignable name, a property the host stores, or
// a method an extension adds to a host class.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/declarations.h"
#include "simhost/host.h"

namespace plughost {

enum class MemberKind {
  ModuleMethod,      // StoreKitKWZ.available
  SharedMethod,      // SKPaymentKWZ.paymentWithProduct
  InstanceMethod,    // SKPaymentTransactionKWZ.transactionState, Constructor(...)
  Assignment,        // SKMutablePaymentKWZ.quantity=5
  HostProperty,      // SKProductKWZ.Handle, read or assigned in the instance data
  AccessorProperty,  // a property read and written through plug-in functions
  ExtensionMethod,   // Picture.BlurKWZ
};

// What the user typed: OWNER.NAME, OWNER.DECLARATION or either followed by =VALUE.
struct MemberRequest {
  std::string text;   // as typed
  std::string owner;  // module, class or extended class
  std::string name;   // a name, or a whole declaration
  bool byDeclaration = false;
  std::optional<std::string> assigned;  // the text after "=" of an assignment
};

// Fails (usage) for text without an owner and a name.
MemberRequest ParseMemberRequest(const std::string& text);

struct MemberTarget {
  MemberKind kind;
  std::string owner;                  // the module, class or extended class as registered
  std::string declaringClass;         // the class whose record holds the member (owner or a superclass)
  std::string declaration;            // the record's declaration; "Handle As Integer" for a property
  simhost::DeclarationSyntax syntax;  // a property: its name, no parameters, its type as result
  const simhost::CapturedProperty* property = nullptr;  // for the two property kinds
};

// Every member the request may mean, in the order the host looks (a class before
// its superclasses; a member a subclass declares again hides the superclass's).
// Members whose declaration does not parse are left out.
std::vector<MemberTarget> FindMembers(const MemberRequest& request);

// "unknown member X", with the registered members closest to it.
std::string UnknownMemberMessage(const MemberRequest& request);

// The registered class named name (not a module nor an extension), or null.
const simhost::Registration* RegisteredClass(const std::string& name);
// name's class followed by its superclasses, nearest first (registered ones only).
std::vector<const simhost::Registration*> ClassAndSuperclasses(const std::string& name);

// "module method", "shared method", "instance method", ...
const char* KindName(MemberKind kind);

}  // namespace plughost
