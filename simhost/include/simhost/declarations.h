// Member declarations in the host language's syntax, as plug-in records write
// them: method and event declarations ("paymentWithProduct(product as
// SKProductKWZ) as SKPaymentKWZ", "Resize(w as Integer, sw as Integer = -10000)",
// "didReceiveResponse(products() as SKProductKWZ, ids() as string)"), constant
// declarations ("SKErrorUnknown = 0") and a property's name and type. Keywords and
// type names are read without regard to letter case, as the language does. The
// host reads a method's declaration to know how to call its function: the
// parameters it passes and how it reads the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/members.h"

namespace simhost {

struct TypeSyntax {
  std::string name;    // "SKProductKWZ", "integer", "Foo.Bar"
  bool array = false;  // "T()"
};

struct ParameterSyntax {
  std::vector<std::string> modifiers;  // ByRef, ByVal, Optional, Assigns, Extends, ParamArray
  std::string name;
  bool array = false;  // "p() as T"
  TypeSyntax type;
  std::optional<std::string> defaultValue;  // the text after "=", such as "-10000"

  bool IsArray() const { return array || type.array; }
};

struct DeclarationSyntax {
  std::string name;
  std::vector<ParameterSyntax> parameters;
  std::optional<TypeSyntax> result;  // none for a method without a result, and for events
};

// Either what was read, or why the text does not parse (with the column, from 1).
template <typename T>
struct Parsed {
  std::optional<T> value;
  std::string error;
};

// "name", "name as type", "name(parameters)" or "name(parameters) as type".
Parsed<DeclarationSyntax> ParseMemberDeclaration(const std::string& text);

struct ConstantSyntax {
  std::string name;
  std::optional<TypeSyntax> type;  // "kName as String = ..."
  std::string value;
};

// "name = value", or "name as type = value"; value a number, a quoted string,
// True, False, Nil, &h hexadecimal or a name.
Parsed<ConstantSyntax> ParseConstantDeclaration(const std::string& text);

// A property name: one identifier.
bool IsIdentifier(const std::string& text);
// A property's type: an identifier, dotted names, optionally followed by "()".
Parsed<TypeSyntax> ParseTypeName(const std::string& text);

// text in lower case (ASCII), for comparisons the language makes without case.
std::string Lowered(std::string text);
bool SameName(const std::string& a, const std::string& b);

// ---- How the host calls a member ----

struct DeclarationShape {
  std::string name;
  std::vector<ValueKind> parameters;
  std::optional<ValueKind> result;  // none for a procedure
};

// A member declaration as the host calls it: integer, double and boolean (any
// letter case) are passed and read as such; every other type, and every array, is
// a pointer-sized reference. A parameter's default value is passed all the same.
// Null for text that does not parse, and for a parameter with a modifier (ByRef
// and the like), whose passing is not known here.
std::optional<DeclarationShape> ReadDeclaration(const std::string& declaration);

}  // namespace simhost
