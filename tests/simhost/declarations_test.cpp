// The host's declaration reader: every declaration form our plug-ins and test
// fixtures register or ask for reads as the parameters and result the host passes
// and reads; text the host could not read gives nothing.
#include "simhost/declarations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "simhost/pictures.h"

namespace {

using simhost::DeclarationShape;
using simhost::ReadDeclaration;
using simhost::ValueKind;

constexpr ValueKind R = ValueKind::Reference;
constexpr ValueKind I = ValueKind::Int32;
constexpr ValueKind D = ValueKind::Double;
constexpr ValueKind B = ValueKind::Bool;

struct ReadableCase {
  const char* declaration;
  const char* name;
  std::vector<ValueKind> parameters;
  std::optional<ValueKind> result;
};

class ReadableDeclarations : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableDeclarations, ReadAsTheirParametersAndResult) {
  const ReadableCase& c = GetParam();
  const std::optional<DeclarationShape> shape = ReadDeclaration(c.declaration);
  ASSERT_TRUE(shape.has_value()) << c.declaration;
  EXPECT_EQ(shape->name, c.name);
  EXPECT_EQ(shape->parameters, c.parameters);
  EXPECT_EQ(shape->result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadableDeclarations,
    ::testing::Values(
        // A bare name: a constructor or a procedure without parameters.
        ReadableCase{"Constructor", "Constructor", {}, std::nullopt},
        ReadableCase{"Reset()", "Reset", {}, std::nullopt},
        // Getters and setters: a name and a type, letter case of the type ignored.
        ReadableCase{"quantity as integer", "quantity", {}, I}, ReadableCase{"price as double", "price", {}, D},
        ReadableCase{"available as Boolean", "available", {}, B},
        ReadableCase{"productIdentifier as string", "productIdentifier", {}, R},
        ReadableCase{"requestData as Memoryblock", "requestData", {}, R},
        // An array result.
        ReadableCase{"transactions as SKPaymentTransactionKWZ()", "transactions", {}, R},
        ReadableCase{"Answer() as integer", "Answer", {}, I}, ReadableCase{"Make() as OddThing", "Make", {}, R},
        // Parameters, an array parameter, and a result.
        ReadableCase{"BlurKWZ(Radius as double) as picture", "BlurKWZ", {D}, R},
        ReadableCase{"Constructor(product as SKProductKWZ)", "Constructor", {R}, std::nullopt},
        ReadableCase{"paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ", "paymentWithProduct", {R}, R},
        ReadableCase{"Constructor(productIdentifiers() as string)", "Constructor", {R}, std::nullopt},
        ReadableCase{"Changed(value as integer)", "Changed", {I}, std::nullopt},
        ReadableCase{"didReceiveResponse(products() as SKProductKWZ, invalidProductIdentifiers() as string)",
                     "didReceiveResponse",
                     {R, R},
                     std::nullopt},
        // An array of a type the host passes by value is still passed as a reference.
        ReadableCase{"Sum(values() as integer, flags as boolean()) as double", "Sum", {R, R}, D},
        // Default values, as in the drawing method the plug-in asks the host for.
        ReadableCase{simhost::kDrawPictureDeclaration, "DrawPicture", {R, I, I, I, I, I, I, I, I}, std::nullopt},
        // Spacing and the letter case of "as" are the writer's.
        ReadableCase{"  Scale ( factor AS Double , on As Boolean )  AS Integer ", "Scale", {D, B}, I},
        ReadableCase{"date as Xojo.Core.Date", "date", {}, R}));

class UnreadableDeclarations : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadableDeclarations, GiveNothing) { EXPECT_FALSE(ReadDeclaration(GetParam()).has_value()) << GetParam(); }

INSTANTIATE_TEST_SUITE_P(Malformed, UnreadableDeclarations,
                         ::testing::Values("",                               // nothing
                                           "   ",                            // only spaces
                                           "(x as integer)",                 // no name
                                           " as integer",                    // no name
                                           "two words",                      // a name that is no identifier
                                           "9lives as integer",              // an identifier starts with a letter
                                           "Run(x as integer",               // an unclosed bracket
                                           "Run(x integer)",                 // a parameter without "as"
                                           "Run(as integer)",                // a parameter without a name
                                           "Run(x as )",                     // a parameter without a type
                                           "Run(x as integer,)",             // an empty parameter
                                           "Run(x as integer = )",           // a default without a value
                                           "Run(x as integer) y",            // text after the parameters
                                           "Run() as",                       // "as" without a type
                                           "Run() integer",                  // a type without "as"
                                           "value as integer as double",     // two types
                                           "value as big integer",           // a type of two words
                                           "value as Date..Time",            // an empty part of a dotted type
                                           "value as integer(3)",            // a bound in the type
                                           "Add(ByRef total as integer)"));  // a modifier: its passing is not known

}  // namespace
