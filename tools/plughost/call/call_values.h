// The values call passes: each argument typed on the command line is read by its
// parameter's declared type (nothing is made yet, so that a wrong argument stops
// the call before anything runs) and then made into what the host passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simhost/declarations.h"
#include "simhost/members.h"

namespace plughost {

enum class ValueType { Integer, Double, Boolean, String, Picture, Array, Object };

struct DeclaredType {
  ValueType type;
  std::string name;  // as declared: "integer", "SKProductKWZ", "string()"
};

DeclaredType TypeOf(const simhost::TypeSyntax& type, bool array);

// An argument as read from the command line.
struct ArgumentValue {
  enum class Form { Integer, Double, Boolean, Text, Nil, NewInstance, Image } form = Form::Nil;
  int32_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string text;  // Text: the string; NewInstance: the class; Image: the file
};

// Reads text as a value of type: integer, double, True/False, any text for a
// string, an image file for a Picture, nil or "new ClassName" (a class the plug-in
// registered, of the declared class or a subclass) for an object, nil for an
// array. Fails (usage) with a message that starts with what (shown as it is);
// the text itself is shown through ShownText.
ArgumentValue ReadArgument(const std::string& text, const DeclaredType& type, const std::string& what);

// The value as the host passes it. Host objects made for it (a string, a picture
// from the image file, a new instance) are appended to made; each holds one
// reference for the caller to drop after the call.
simhost::MemberValue MakeArgument(const ArgumentValue& value, std::vector<const void*>& made);

// The argument in the host language's terms: 5, 2.5, True, "text", Nil,
// New SKProductKWZ, the image file's name.
std::string ArgumentText(const ArgumentValue& value);

// A double as the host language shows it: always with a decimal point (-1.0).
std::string DoubleText(double value);

}  // namespace plughost
