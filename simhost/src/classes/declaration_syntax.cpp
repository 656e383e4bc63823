// Reading declarations with a cursor over the text: blanks between tokens, names,
// punctuation, and the few literals a default or a constant's value may be.
#include "simhost/declarations.h"

#include <cctype>

namespace simhost {
namespace {

// The cast to unsigned char keeps bytes above 127 defined for std::isalpha. The underscore counts
// as a letter, so "_x" is a name.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
// Only space and tab are blanks. A line break is never skipped, so AtEnd is false before one and
// the parsers report "unexpected text" there.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Each word is compared with the lowered candidate, so "ByRef" and "BYREF" both count as
// modifiers.
const char* const kModifiers[] = {"byref", "byval", "optional", "assigns", "extends", "paramarray"};

// Holds a reference to the text, which must outlive the cursor; at_ is a byte index into it. Every
// reader skips blanks first, so blanks may stand between any two tokens.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {}

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }
  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }
  // The next character after blanks is c: consumes it.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Consumes nothing but the blanks before c.
  bool Peek(char c) {
    SkipBlanks();
    return at_ < text_.size() && text_[at_] == c;
  }
  // An identifier after blanks, or empty (nothing consumed).
  std::string Identifier() {
    SkipBlanks();
    if (at_ >= text_.size() || !IsLetter(text_[at_])) return "";
    const size_t start = at_;
    while (at_ < text_.size() && (IsLetter(text_[at_]) || IsDigit(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }
  // The keyword (any case) as a whole word: consumes it.
  bool Keyword(const std::string& lowered) {
    const size_t saved = at_;
    if (Lowered(Identifier()) == lowered) return true;
    at_ = saved;
    return false;
  }
  // A literal value: signed number, "string", &h digits, or a (dotted) name.
  std::string Literal() {
    SkipBlanks();
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '"') {
      ++at_;
      while (at_ < text_.size()) {
        if (text_[at_] == '"') {
          // Inside a string, "a""b" is one literal. An unterminated string gives empty.
          if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {  // "" stands for one quote
            at_ += 2;
            continue;
          }
          ++at_;
          return text_.substr(start, at_ - start);
        }
        ++at_;
      }
      at_ = start;
      return "";
    }
    if (text_.compare(at_, 2, "&h") == 0 || text_.compare(at_, 2, "&H") == 0) {
      at_ += 2;
      const size_t digits = at_;
      while (at_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
      // "&h" with no hex digit after it resets to start, so substr returns "".
      if (at_ == digits) at_ = start;
      return text_.substr(start, at_ - start);
    }
    // A sign or a lone "." with no digit falls through to the name branch. "-" alone then gives
    // empty.
    if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) ++at_;
    size_t digits = 0;
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_, ++digits;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_, ++digits;
    }
    if (digits > 0) {
      if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
        const size_t exponent = at_++;
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) ++at_;
        size_t exponentDigits = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) ++at_, ++exponentDigits;
        // An exponent marker with no digits is given back. "2e" yields "2" and leaves "e", which
        // the caller then reports as unexpected text.
        if (exponentDigits == 0) at_ = exponent;
      }
      return text_.substr(start, at_ - start);
    }
    at_ = start;
    std::string name = Identifier();
    // "Color.Red" becomes one literal. In "a." the dot is left unconsumed, because no name follows
    // it.
    while (!name.empty() && Peek('.')) {
      const size_t dot = at_;
      Take('.');
      const std::string next = Identifier();
      if (next.empty()) {
        at_ = dot;
        break;
      }
      name += "." + next;
    }
    return name;
  }
  // One-based, and measured after blanks, so an error points at the offending token rather than at
  // the spaces before it.
  size_t Column() {
    SkipBlanks();
    return at_ + 1;
  }
  std::string Error(const std::string& what) { return what + " at column " + std::to_string(Column()); }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

// Type := Name { "." Name } [ "(" ")" ]
std::optional<TypeSyntax> ReadType(Cursor& cursor, std::string& error) {
  TypeSyntax type;
  type.name = cursor.Identifier();
  if (type.name.empty()) {
    error = cursor.Error("expected a type name");
    return std::nullopt;
  }
  while (cursor.Take('.')) {
    const std::string part = cursor.Identifier();
    if (part.empty()) {
      error = cursor.Error("expected a name after \".\" in the type");
      return std::nullopt;
    }
    type.name += "." + part;
  }
  if (cursor.Take('(')) {
    if (!cursor.Take(')')) {
      error = cursor.Error("expected \")\" of the array type");
      return std::nullopt;
    }
    type.array = true;
  }
  return type;
}

bool IsModifier(const std::string& word) {
  for (const char* modifier : kModifiers) {
    if (Lowered(word) == modifier) return true;
  }
  return false;
}

// Param := { Modifier } Name [ "(" ")" ] "as" Type [ "=" Literal ]
std::optional<ParameterSyntax> ReadParameter(Cursor& cursor, std::string& error) {
  ParameterSyntax parameter;
  std::string word = cursor.Identifier();
  while (IsModifier(word)) {
    parameter.modifiers.push_back(word);
    word = cursor.Identifier();
  }
  if (word.empty()) {
    error = cursor.Error("expected a parameter name");
    return std::nullopt;
  }
  parameter.name = word;
  // "x() as Integer" marks the parameter itself as an array, apart from an array type such as "x
  // as Integer()".
  if (cursor.Take('(')) {
    if (!cursor.Take(')')) {
      error = cursor.Error("expected \")\" after \"" + parameter.name + "(\"");
      return std::nullopt;
    }
    parameter.array = true;
  }
  if (!cursor.Keyword("as")) {
    error = cursor.Error("expected \"as\" and a type after parameter " + parameter.name);
    return std::nullopt;
  }
  auto type = ReadType(cursor, error);
  if (!type) return std::nullopt;
  parameter.type = *type;
  // A default is optional, but "=" with no literal after it is an error.
  if (cursor.Take('=')) {
    const std::string value = cursor.Literal();
    if (value.empty()) {
      error = cursor.Error("expected a default value for parameter " + parameter.name);
      return std::nullopt;
    }
    parameter.defaultValue = value;
  }
  return parameter;
}

template <typename T>
Parsed<T> Failed(const std::string& error) {
  return Parsed<T>{std::nullopt, error};
}

}  // namespace

// Lowercases byte by byte with std::tolower, so only single-byte letters change.
std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return Lowered(a) == Lowered(b); }

// "Foo" and "Foo()" both give no parameters: the && stops at an immediate ")". "Draw(x as Integer,
// y as Double) as Boolean" reads two parameters and a result type. The text must be consumed
// entirely.
Parsed<DeclarationSyntax> ParseMemberDeclaration(const std::string& text) {
  Cursor cursor(text);
  DeclarationSyntax declaration;
  std::string error;
  declaration.name = cursor.Identifier();
  if (declaration.name.empty()) return Failed<DeclarationSyntax>(cursor.Error("expected the member's name"));
  if (cursor.Take('(') && !cursor.Take(')')) {
    for (;;) {
      auto parameter = ReadParameter(cursor, error);
      if (!parameter) return Failed<DeclarationSyntax>(error);
      declaration.parameters.push_back(*parameter);
      if (cursor.Take(',')) continue;
      if (cursor.Take(')')) break;
      return Failed<DeclarationSyntax>(cursor.Error("expected \",\" or \")\" after parameter " + parameter->name));
    }
  }
  if (cursor.Keyword("as")) {
    auto type = ReadType(cursor, error);
    if (!type) return Failed<DeclarationSyntax>(error);
    declaration.result = *type;
  }
  if (!cursor.AtEnd()) return Failed<DeclarationSyntax>(cursor.Error("unexpected text"));
  return Parsed<DeclarationSyntax>{declaration, ""};
}

// The type is optional, but "=" and a literal are required. "Limit as Integer = &hFF" gives the
// value "&hFF".
Parsed<ConstantSyntax> ParseConstantDeclaration(const std::string& text) {
  Cursor cursor(text);
  ConstantSyntax constant;
  std::string error;
  constant.name = cursor.Identifier();
  if (constant.name.empty()) return Failed<ConstantSyntax>(cursor.Error("expected the constant's name"));
  if (cursor.Keyword("as")) {
    auto type = ReadType(cursor, error);
    if (!type) return Failed<ConstantSyntax>(error);
    constant.type = *type;
  }
  if (!cursor.Take('=')) return Failed<ConstantSyntax>(cursor.Error("expected \"=\" and the constant's value"));
  constant.value = cursor.Literal();
  if (constant.value.empty()) return Failed<ConstantSyntax>(cursor.Error("expected the constant's value"));
  if (!cursor.AtEnd()) return Failed<ConstantSyntax>(cursor.Error("unexpected text"));
  return Parsed<ConstantSyntax>{constant, ""};
}

// Identifier and AtEnd skip blanks, so only the check on the first character rejects a leading
// blank. The empty check guards front().
bool IsIdentifier(const std::string& text) {
  Cursor cursor(text);
  return !cursor.Identifier().empty() && cursor.AtEnd() && !text.empty() && !IsBlank(text.front());
}

// The whole text must be one type, e.g. "Graphics" or "Foo.Bar()".
Parsed<TypeSyntax> ParseTypeName(const std::string& text) {
  Cursor cursor(text);
  std::string error;
  auto type = ReadType(cursor, error);
  if (!type) return Failed<TypeSyntax>(error);
  if (!cursor.AtEnd()) return Failed<TypeSyntax>(cursor.Error("unexpected text"));
  return Parsed<TypeSyntax>{type, ""};
}

}  // namespace simhost
