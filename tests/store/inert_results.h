// The value a Tillbridge member's behaviour gives back, checked alike by the
// member tests, the fault scenarios and the soak. The one behaviour that makes
// something (NewEmptyObjectArray) is judged by each caller, whose rules for a nil
// array differ (a refusing host may leave it nil); the array itself is checked
// by ExpectNewEmptyObjectArray.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "expected_declarations.h"
#include "simhost/host.h"
#include "simhost/members.h"

namespace storetest {

inline void ExpectInertValue(Behaviour behaviour, const std::optional<simhost::MemberResult>& result) {
  const std::optional<const void*> nil = static_cast<const void*>(nullptr);
  switch (behaviour) {
    case Behaviour::ReturnZero:
      // A zero of the declared result type: False, or a nil string or object.
      if (simhost::BoolResult(result)) {
        EXPECT_EQ(simhost::BoolResult(result), std::optional<bool>(false));
      } else {
        EXPECT_EQ(simhost::ReferenceResult(result), nil);
      }
      break;
    case Behaviour::ReturnFalse:
      EXPECT_EQ(simhost::BoolResult(result), std::optional<bool>(false));
      break;
    case Behaviour::ReturnMinusOneDouble:
      EXPECT_EQ(simhost::DoubleResult(result), std::optional<double>(-1.0));
      break;
    case Behaviour::ReturnMinusOne:
      EXPECT_EQ(simhost::Int32Result(result), std::optional<int32_t>(-1));
      break;
    case Behaviour::DoNothing:
    case Behaviour::RequireProduct:
    case Behaviour::RequirePayment:
      EXPECT_TRUE(simhost::NoResult(result));
      break;
    case Behaviour::RequireProductReturnNil:
      EXPECT_EQ(simhost::ReferenceResult(result), nil);
      break;
    case Behaviour::NewEmptyObjectArray:
      ADD_FAILURE() << "the array member is judged by its caller";
      break;
  }
}

// An array as the array member makes it: of objects (element type 4), empty
// (upper bound -1), its one reference the caller's.
inline void ExpectNewEmptyObjectArray(const void* array) {
  const std::optional<simhost::ArrayShape> shape = simhost::ArrayShapeOf(array);
  ASSERT_TRUE(shape.has_value()) << "not an array of the host's";
  EXPECT_EQ(shape->elementType, 4);
  EXPECT_EQ(shape->upperBound, -1);
  EXPECT_EQ(simhost::References(array), 1) << "the result's one reference goes to the host";
}

}  // namespace storetest
