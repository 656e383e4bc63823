// ReadDeclaration: a parsed member declaration as the host passes its parameters
// and reads its result.
#include "simhost/declarations.h"

namespace simhost {
namespace {

ValueKind KindOfType(const TypeSyntax& type) {
  if (type.array) return ValueKind::Reference;
  const std::string name = Lowered(type.name);
  if (name == "integer") return ValueKind::Int32;
  if (name == "double") return ValueKind::Double;
  if (name == "boolean") return ValueKind::Bool;
  return ValueKind::Reference;
}

}  // namespace

std::optional<DeclarationShape> ReadDeclaration(const std::string& declaration) {
  const Parsed<DeclarationSyntax> parsed = ParseMemberDeclaration(declaration);
  if (!parsed.value) return std::nullopt;
  DeclarationShape shape;
  shape.name = parsed.value->name;
  for (const ParameterSyntax& parameter : parsed.value->parameters) {
    // How a ByRef, Optional or ParamArray parameter is passed is stated nowhere
    // here, so a member with one is not called.
    if (!parameter.modifiers.empty()) return std::nullopt;
    shape.parameters.push_back(parameter.IsArray() ? ValueKind::Reference : KindOfType(parameter.type));
  }
  if (parsed.value->result) shape.result = KindOfType(*parsed.value->result);
  return shape;
}

}  // namespace simhost
