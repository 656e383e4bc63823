// Reading arguments by type and making the host objects they stand for.
#include "call/call_values.h"

#include <cerrno>
#include <cstdlib>

#include "common/command_line.h"
#include "common/errors.h"
#include "images/image_io.h"
#include "inspect/inspect_report.h"
#include "call/member_lookup.h"
#include "common/text_escape.h"
#include "simhost/host.h"
#include "simhost/instances.h"
#include "simhost/pictures.h"

namespace plughost {
namespace {

// Accepts one optional sign followed by at least one ASCII digit and nothing else, so strtoll
// below sees no blanks or fractions. "+12" passes, while "-", "" and "1.0" fail.
bool IsWholeNumber(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool IsNil(const std::string& text) { return simhost::SameName(text, "nil"); }

// "new ClassName" (any case, any blanks between): the class name, or empty.
std::string NewClassName(const std::string& text) {
  // "new X" is the shortest accepted form. Blanks after the fourth character are skipped, so "New
  // Foo" gives "Foo", but trailing blanks stay in the name.
  if (text.size() < 5 || !simhost::SameName(text.substr(0, 4), "new ")) return "";
  const size_t start = text.find_first_not_of(" \t", 4);
  return start == std::string::npos ? "" : text.substr(start);
}

// True when wanted names className itself or any superclass reachable through
// ClassAndSuperclasses.
bool InChain(const std::string& className, const std::string& wanted) {
  for (const simhost::Registration* r : ClassAndSuperclasses(className)) {
    if (simhost::SameName(r->name, wanted)) return true;
  }
  return false;
}

// Checks run in this order: nil, then the "new" form, then that both classes are registered, then
// the subclass relation. Every failure stops before any host object exists.
ArgumentValue ReadObject(const std::string& text, const DeclaredType& type, const std::string& what) {
  ArgumentValue value;
  if (IsNil(text)) return value;
  const std::string className = NewClassName(text);
  if (className.empty()) FailUsage(what + ": '" + ShownText(text) + "' is neither nil nor new ClassName");
  if (RegisteredClass(className) == nullptr) {
    FailUsage(what + ": " + ShownText(className) +
              " is not a class the plug-in registered, so plughost cannot make one");
  }
  if (RegisteredClass(type.name) == nullptr) {
    FailUsage(what + ": " + ShownText(type.name) + " is not a class the plug-in registered; only nil can be passed");
  }
  if (!InChain(className, type.name))
    FailUsage(what + ": a " + ShownText(className) + " is not a " + ShownText(type.name));
  value.form = ArgumentValue::Form::NewInstance;
  // Keeps the registered spelling of the class, not the typed one.
  value.text = RegisteredClass(className)->name;
  return value;
}

}  // namespace

// The array flag wins over the element name, so "string" with array set becomes Array "string()".
// Any name that is not a built-in becomes Object.
DeclaredType TypeOf(const simhost::TypeSyntax& type, bool array) {
  const std::string name = type.name + (array ? "()" : "");
  if (array) return {ValueType::Array, name};
  const std::string lowered = simhost::Lowered(type.name);
  if (lowered == "integer") return {ValueType::Integer, name};
  if (lowered == "double") return {ValueType::Double, name};
  if (lowered == "boolean") return {ValueType::Boolean, name};
  if (lowered == "string") return {ValueType::String, name};
  if (lowered == "picture") return {ValueType::Picture, name};
  return {ValueType::Object, name};
}

ArgumentValue ReadArgument(const std::string& text, const DeclaredType& type, const std::string& what) {
  ArgumentValue value;
  switch (type.type) {
    case ValueType::Integer: {
      errno = 0;
      // strtoll runs only on text IsWholeNumber accepts, and errno is cleared first so that an
      // ERANGE overflow is seen. "3000000000" fits a long long but still fails the 32-bit test.
      const long long number = IsWholeNumber(text) ? std::strtoll(text.c_str(), nullptr, 10) : 0;
      if (!IsWholeNumber(text)) FailUsage(what + ": '" + ShownText(text) + "' is not an integer");
      if (errno != 0 || number < INT32_MIN || number > INT32_MAX) {
        FailUsage(what + ": '" + ShownText(text) + "' does not fit in an Integer (32 bits)");
      }
      value.form = ArgumentValue::Form::Integer;
      value.integer = static_cast<int32_t>(number);
      return value;
    }
    case ValueType::Double:
      value.form = ArgumentValue::Form::Double;
      value.real = ParseNumber(text, what);
      return value;
    case ValueType::Boolean:
      if (!simhost::SameName(text, "true") && !simhost::SameName(text, "false")) {
        FailUsage(what + ": '" + ShownText(text) + "' is neither True nor False");
      }
      value.form = ArgumentValue::Form::Boolean;
      value.boolean = simhost::SameName(text, "true");
      return value;
    case ValueType::String:
      value.form = ArgumentValue::Form::Text;
      value.text = text;
      return value;
    // A picture argument keeps only the file name here. The image is read later, in MakeArgument,
    // and nil stays Form::Nil.
    case ValueType::Picture:
      if (IsNil(text)) return value;
      value.form = ArgumentValue::Form::Image;
      value.text = text;
      return value;
    case ValueType::Array:
      if (!IsNil(text)) FailUsage(what + ": '" + ShownText(text) + "' is not nil (plughost passes no arrays but nil)");
      return value;
    case ValueType::Object:
      return ReadObject(text, type, what);
  }
  return value;
}

simhost::MemberValue MakeArgument(const ArgumentValue& value, std::vector<const void*>& made) {
  switch (value.form) {
    case ArgumentValue::Form::Integer:
      return value.integer;
    case ArgumentValue::Form::Double:
      return value.real;
    case ArgumentValue::Form::Boolean:
      return value.boolean;
    case ArgumentValue::Form::Nil:
      return static_cast<const void*>(nullptr);
    case ArgumentValue::Form::Text: {
      // An empty string makes no host object, so nothing is added to made.
      if (value.text.empty()) return static_cast<const void*>(nullptr);  // the host's empty string
      HostString text = simhost::CreateString(value.text);
      made.push_back(text);
      return static_cast<const void*>(text);
    }
    case ArgumentValue::Form::NewInstance: {
      HostObject instance = simhost::NewInstance(value.text);
      made.push_back(instance);
      return static_cast<const void*>(instance);
    }
    case ArgumentValue::Form::Image: {
      const Image image = ReadImage(value.text);
      // The picture is made 32 bits deep at the image's size, and the run fails when the host
      // returns null.
      HostObject picture = simhost::CreatePicture(image.width, image.height, 32);
      if (picture == nullptr) Fail("the host cannot make a picture of " + value.text);
      made.push_back(picture);
      simhost::SetPicturePixels(picture, image.pixels);
      return static_cast<const void*>(picture);
    }
  }
  return static_cast<const void*>(nullptr);
}

std::string ArgumentText(const ArgumentValue& value) {
  switch (value.form) {
    case ArgumentValue::Form::Integer:
      return std::to_string(value.integer);
    case ArgumentValue::Form::Double:
      return DoubleText(value.real);
    case ArgumentValue::Form::Boolean:
      return value.boolean ? "True" : "False";
    case ArgumentValue::Form::Nil:
      return "Nil";
    case ArgumentValue::Form::Text:
      // The text is quoted but not escaped.
      return "\"" + value.text + "\"";
    case ArgumentValue::Form::NewInstance:
      return "New " + value.text;
    case ArgumentValue::Form::Image:
      return "a picture of " + value.text;
  }
  return "";
}

// Appends ".0" only when the text has digits but no point or exponent: "-1" becomes "-1.0", while
// "2.5", "1e+20" and digitless "inf" or "nan" stay as they are.
std::string DoubleText(double value) {
  const std::string text = Number(value);
  if (text.find_first_of(".eE") != std::string::npos || text.find_first_of("0123456789") == std::string::npos) {
    return text;  // already has a point or an exponent, or is inf or nan
  }
  return text + ".0";
}

}  // namespace plughost
