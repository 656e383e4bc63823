// Every member of Tillbridge called through the host as project code would call
// it: the inert results, the nil checks and the exceptions they raise, the empty
// arrays, the assignments, and Handle, which only project code changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_declarations.h"
#include "inert_results.h"
#include "simhost/exceptions.h"
#include "simhost/instances.h"
#include "simhost/members.h"
#include "store_host.h"

namespace {

using simhost::CallArg;
using simhost::MemberResult;
using simhost::MemberValue;
using storetest::Behaviour;
using storetest::ExpectedMethod;
using storetest::ExpectNewEmptyObjectArray;
using storetest::StoreHost;

// kNil is passed as a nil object argument. kNilResult is the value a nil reference result compares
// equal to: an optional that is present and holds null, which is not the same as std::nullopt.
const MemberValue kNil = static_cast<const void*>(nullptr);
const std::optional<const void*> kNilResult = static_cast<const void*>(nullptr);
// Project code assigns this non-zero value to Handle, and it differs from every other value the
// tests try. A member that reset or overwrote Handle would therefore show when Handle is read
// back.
constexpr int32_t kProjectHandle = 0x5A5AA5A5;

class InertMembers : public StoreHost {
 protected:
  // What the member's behaviour must have produced: its result, and the host calls
  // it made (none, but for the array).
  void ExpectBehaviour(const ExpectedMethod& m, const std::optional<MemberResult>& result, size_t mark) {
    SCOPED_TRACE(m.declaration);
    // A failed ASSERT here returns from this helper only, so the caller's loop goes on to the next
    // member.
    ASSERT_TRUE(result.has_value());
    const auto calls = CallsSince(mark);
    // Every behaviour except NewEmptyObjectArray goes to ExpectInertValue and must then show no
    // host call. The array case returns early because it expects exactly one call.
    switch (m.behaviour) {
      default:
        ExpectInertValue(m.behaviour, result);
        break;
      case Behaviour::NewEmptyObjectArray: {
        const auto array = simhost::ReferenceResult(result);
        ASSERT_TRUE(array.has_value());
        ASSERT_NE(*array, nullptr);
        ExpectNewEmptyObjectArray(*array);
        // The array is handed to Own before the call count is asserted, so a failing ASSERT below
        // cannot skip it.
        Own(static_cast<HostObject>(const_cast<void*>(*array)));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entry, "RuntimeArrayCreateSingleDimBoundedArray");
        // The single call must carry exactly 4 and -1, as 64-bit integers. Whether the array is
        // empty is checked separately, by ExpectNewEmptyObjectArray.
        EXPECT_EQ(calls[0].args, (std::vector<CallArg>{int64_t{4}, int64_t{-1}}));
        return;
      }
    }
    EXPECT_TRUE(calls.empty()) << "an inert member calls nothing of the host, " << calls.size() << " call(s)";
  }

  // An object argument for every object parameter: a live host object.
  std::vector<MemberValue> ArgumentsFor(const ExpectedMethod& m) {
    // objectParameters is 0 or 1, so this gives at most one argument. The argument is a live
    // instance that Own keeps, so the Require behaviours see a non-nil object and raise nothing.
    if (m.objectParameters == 0) return {};
    return {static_cast<const void*>(Own(simhost::CreateObject(simhost::ObjectKind::Instance, "Argument")))};
  }
};

// Handle is set before any member runs. The test then calls every readable member and class method
// in registration order, skipping assignment-only records because they have no function. At the
// end Handle must still read kProjectHandle, and no exception may have been raised, since every
// argument was live.
TEST_F(InertMembers, EveryMemberGivesItsInertResultAndLeavesHandleAlone) {
  for (const storetest::ExpectedClass& c : storetest::ExpectedClasses()) {
    SCOPED_TRACE(c.name);
    HostObject instance = New(c.name);
    ASSERT_TRUE(simhost::AssignIntegerProperty(instance, "Handle", kProjectHandle));
    for (const ExpectedMethod& m : c.methods) {
      if (m.assignmentOnly) continue;
      const auto arguments = ArgumentsFor(m);
      const size_t mark = Mark();
      ExpectBehaviour(m, simhost::CallMethod(instance, m.declaration, arguments), mark);
    }
    for (const ExpectedMethod& m : c.classMethods) {
      const auto arguments = ArgumentsFor(m);
      const size_t mark = Mark();
      ExpectBehaviour(m, simhost::CallClassMethod(c.name, m.declaration, arguments), mark);
    }
    EXPECT_EQ(simhost::ReadIntegerProperty(instance, "Handle"), std::optional<int32_t>(kProjectHandle));
  }
  // The module's members take no object parameter, so they are called as class methods of
  // StoreKitKWZ with no arguments.
  for (const ExpectedMethod& m : storetest::ExpectedStoreKitModule().methods) {
    const size_t mark = Mark();
    ExpectBehaviour(m, simhost::CallClassMethod("StoreKitKWZ", m.declaration), mark);
  }
  EXPECT_TRUE(simhost::RaisedExceptions().empty());
}

// These declarations take an object parameter, but their behaviour is DoNothing, so NilMessage
// gives null for them. A nil argument must therefore pass: the call returns no result, makes no
// host call and raises nothing.
TEST_F(InertMembers, ProceduresAcceptNilArgumentsWithoutRaising) {
  const struct {
    const char* className;
    const char* declaration;
  } cases[] = {{"SKPaymentQueueKWZ", "addPayment(payment as SKPaymentKWZ)"},
               {"SKPaymentQueueKWZ", "finishTransaction(transaction as SKPaymentTransactionKWZ)"},
               {"SKProductsRequestKWZ", "Constructor(productIdentifiers() as string)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    HostObject instance = New(c.className);
    const size_t mark = Mark();
    EXPECT_TRUE(simhost::NoResult(simhost::CallMethod(instance, c.declaration, {kNil})));
    EXPECT_TRUE(CallsSince(mark).empty());
  }
  EXPECT_TRUE(simhost::RaisedExceptions().empty());
}

TEST_F(InertMembers, RequestsAndQueuesNeverAskTheHostForAnything) {
  HostObject request = New("SKProductsRequestKWZ");
  HostObject queue = New("SKPaymentQueueKWZ");
  HostObject payment = New("SKPaymentKWZ");
  // The lookup count is taken before the calls, so entry lookups are compared as well as host
  // calls.
  const size_t lookups = simhost::Lookups().size();
  const size_t mark = Mark();
  // start and cancel are repeated in mixed order, which would expose any state the request kept
  // between calls.
  for (const char* declaration : {"start", "cancel", "cancel", "start", "start"}) {
    ASSERT_TRUE(simhost::NoResult(simhost::CallMethod(request, declaration)));
  }
  ASSERT_TRUE(simhost::NoResult(simhost::CallMethod(queue, "restoreCompletedTransactions")));
  ASSERT_TRUE(simhost::NoResult(simhost::CallMethod(queue, "addPayment(payment as SKPaymentKWZ)", {payment})));
  ASSERT_TRUE(simhost::NoResult(simhost::CallMethod(queue, "restoreCompletedTransactions")));
  // No event could run: nothing was called, nor even looked up.
  EXPECT_TRUE(CallsSince(mark).empty());
  EXPECT_EQ(simhost::Lookups().size(), lookups);
}

// Each of the three calls must give a different array, compared with every earlier one, so an
// array reused by the plug-in would fail. Each array must be empty, and each must come from its
// own call to the host's array entry.
TEST_F(InertMembers, TransactionsIsANewEmptyArrayOnEveryCall) {
  HostObject queue = New("SKPaymentQueueKWZ");
  std::vector<const void*> arrays;
  for (int call = 0; call < 3; ++call) {
    const auto array =
        simhost::ReferenceResult(simhost::CallMethod(queue, "transactions as SKPaymentTransactionKWZ()"));
    ASSERT_TRUE(array.has_value() && *array != nullptr);
    Own(static_cast<HostObject>(const_cast<void*>(*array)));
    for (const void* earlier : arrays) EXPECT_NE(*array, earlier);
    arrays.push_back(*array);
    ExpectNewEmptyObjectArray(*array);
  }
  EXPECT_EQ(simhost::CallsOf("RuntimeArrayCreateSingleDimBoundedArray").size(), 3u);
}

// With the entry absent, transactions returns nil and does not fail. A lookup count of 2 for 2
// calls shows that the plug-in asks for the entry again each time and does not remember that it
// was missing.
TEST_F(InertMembers, TransactionsIsNilWhenTheHostOffersNoArrays) {
  simhost::SetEntryAbsent("RuntimeArrayCreateSingleDimBoundedArray");
  HostObject queue = New("SKPaymentQueueKWZ");
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(simhost::ReferenceResult(simhost::CallMethod(queue, "transactions as SKPaymentTransactionKWZ()")),
              kNilResult);
  }
  EXPECT_EQ(simhost::LookupCount("RuntimeArrayCreateSingleDimBoundedArray"), 2) << "asked again on every call";
  EXPECT_TRUE(simhost::CallsOf("RuntimeArrayCreateSingleDimBoundedArray").empty());
}

TEST_F(InertMembers, MutablePaymentAcceptsAssignmentsAndStillReadsAsInert) {
  HostObject payment = New("SKMutablePaymentKWZ");
  HostString identifier = simhost::CreateString("com.example.coins");
  Own(reinterpret_cast<HostObject>(identifier));
  HostObject data = Own(simhost::CreateObject(simhost::ObjectKind::Instance, "Memoryblock"));
  const size_t mark = Mark();
  // None of the three assignments may call the host. The identifier's count stays at 1, the
  // reference Own holds, so the setter does not keep the value.
  EXPECT_TRUE(simhost::AssignMember(payment, "productIdentifier as string", static_cast<const void*>(identifier)));
  EXPECT_TRUE(simhost::AssignMember(payment, "quantity as integer", int32_t{5}));
  EXPECT_TRUE(simhost::AssignMember(payment, "requestData as Memoryblock", static_cast<const void*>(data)));
  EXPECT_TRUE(CallsSince(mark).empty());
  EXPECT_EQ(simhost::References(identifier), 1) << "the assigned value is not kept";
  // Reading goes to the members inherited from SKPaymentKWZ.
  EXPECT_EQ(simhost::ReferenceResult(simhost::CallMethod(payment, "productIdentifier as string")), kNilResult);
  EXPECT_EQ(simhost::Int32Result(simhost::CallMethod(payment, "quantity as integer")), std::optional<int32_t>(-1));
  EXPECT_EQ(simhost::ReferenceResult(simhost::CallMethod(payment, "requestData as Memoryblock")), kNilResult);
  EXPECT_EQ(simhost::ReferenceResult(simhost::CallMethod(payment, "copy as SKPaymentKWZ")), kNilResult);
}

// A new instance starts with Handle at 0. Every value round-trips, including INT32_MIN and
// INT32_MAX. Setting first leaves second at 0, so the value is stored per instance.
TEST_F(InertMembers, HandleReadsBackWhatProjectCodeAssigned) {
  for (const char* className : {"SKPaymentKWZ", "SKProductKWZ", "SKMutablePaymentKWZ", "SKProductsRequestKWZ",
                                "SKPaymentTransactionKWZ", "SKPaymentQueueKWZ"}) {
    SCOPED_TRACE(className);
    HostObject first = New(className);
    HostObject second = New(className);
    EXPECT_EQ(simhost::ReadIntegerProperty(first, "Handle"), std::optional<int32_t>(0));
    for (int32_t value : {1, -1, INT32_MIN, INT32_MAX, kProjectHandle}) {
      ASSERT_TRUE(simhost::AssignIntegerProperty(first, "Handle", value));
      EXPECT_EQ(simhost::ReadIntegerProperty(first, "Handle"), std::optional<int32_t>(value));
    }
    EXPECT_EQ(simhost::ReadIntegerProperty(second, "Handle"), std::optional<int32_t>(0)) << "each instance its own";
  }
}

// The subclass registers 0 bytes and its superclass 16, yet Handle still reads back 42. Handle
// therefore lives in the superclass's part of the instance.
TEST_F(InertMembers, MutablePaymentKeepsHandleInTheDataOfItsSuperclass) {
  HostObject payment = New("SKMutablePaymentKWZ");
  EXPECT_EQ(simhost::InstanceDataSize(payment, "SKMutablePaymentKWZ"), std::optional<size_t>(0));
  EXPECT_EQ(simhost::InstanceDataSize(payment, "SKPaymentKWZ"), std::optional<size_t>(16));
  ASSERT_TRUE(simhost::AssignIntegerProperty(payment, "Handle", 42));
  EXPECT_EQ(simhost::ReadIntegerProperty(payment, "Handle"), std::optional<int32_t>(42));
}

// A nil check: the member, its message, and whether it is a class method (which
// also yields nil).
struct NilCheckCase {
  const char* label;
  const char* className;
  const char* declaration;
  // When true, the case is called through CallClassMethod and must give back a nil reference; when
  // false, it is called on a new instance and must give no result.
  bool classMethod;
  const char* message;
};

// Lets gtest print a case by its label.
void PrintTo(const NilCheckCase& c, std::ostream* os) { *os << c.label; }

class NilChecks : public StoreHost, public ::testing::WithParamInterface<NilCheckCase> {
 protected:
  std::optional<MemberResult> Call(const MemberValue& argument) {
    const NilCheckCase& c = GetParam();
    if (c.classMethod) return simhost::CallClassMethod(c.className, c.declaration, {argument});
    // Each instance-method call gets a new instance from New.
    return simhost::CallMethod(New(c.className), c.declaration, {argument});
  }

  // Whether its check raised or passed, a class method still returns a nil reference and a
  // constructor returns no result; either way the call completes normally.
  void ExpectCompletedNormally(const std::optional<MemberResult>& result) {
    if (GetParam().classMethod) {
      EXPECT_EQ(simhost::ReferenceResult(result), kNilResult);
    } else {
      EXPECT_TRUE(simhost::NoResult(result));
    }
  }
};

TEST_P(NilChecks, AnObjectPassesSilently) {
  HostObject product = Own(simhost::CreateObject(simhost::ObjectKind::Instance, "Argument"));
  const size_t mark = Mark();
  ExpectCompletedNormally(Call(static_cast<const void*>(product)));
  EXPECT_TRUE(CallsSince(mark).empty());
  EXPECT_TRUE(simhost::RaisedExceptions().empty());
}

// A nil argument must raise exactly one NilObjectException carrying the NilMessage text, then
// return normally, through the exact sequence of host calls below.
TEST_P(NilChecks, NilRaisesNilObjectExceptionWithItsMessageThenReturns) {
  const std::string message = GetParam().message;
  const size_t mark = Mark();
  ExpectCompletedNormally(Call(kNil));

  const auto raised = simhost::RaisedExceptions();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].className, "NilObjectException");
  EXPECT_EQ(raised[0].message, std::optional<std::string>(message));

  // The host calls, in exactly this order and with these arguments.
  const auto calls = CallsSince(mark);
  std::vector<std::string> sequence;
  for (const auto& call : calls) sequence.push_back(call.entry);
  ASSERT_EQ(sequence,
            (std::vector<std::string>{"PluginNewInstance", "REALBuildString", "REALSetStringEncoding",
                                      "RuntimeRaiseException", "REALSetPropValueString", "REALUnlockString"}));
  const void* exception = raised[0].exception;
  // The message string is taken from the first argument of REALSetStringEncoding, and each later
  // call must pass that same string.
  ASSERT_FALSE(calls[2].args.empty());
  const CallArg text = calls[2].args[0];
  EXPECT_EQ(calls[0].args, (std::vector<CallArg>{std::string("NilObjectException")}));
  // 14 is the byte length of both messages: "product is nil" and "payment is nil" each have 7, 1,
  // 2, 1 and 3 characters, which sum to 14.
  EXPECT_EQ(calls[1].args, (std::vector<CallArg>{message, int64_t{14}}));
  EXPECT_EQ(calls[2].args, (std::vector<CallArg>{text, int64_t{0x600}}));
  // The setter receives the same object that was raised, so Message is set on the raised exception
  // after RuntimeRaiseException.
  EXPECT_EQ(calls[3].args, (std::vector<CallArg>{exception}));
  EXPECT_EQ(calls[4].args, (std::vector<CallArg>{exception, std::string("Message"), text}));
  EXPECT_EQ(calls[5].args, (std::vector<CallArg>{text}));

  const void* string = std::get<const void*>(text);
  EXPECT_EQ(simhost::StringBytes(string), message);
  EXPECT_EQ(simhost::StringEncoding(string), 0x600u);
  // Once REALUnlockString has run, the string keeps a single reference.
  EXPECT_EQ(simhost::References(string), 1) << "only the property holds the message now";
  EXPECT_EQ(simhost::References(exception), 1) << "the raised exception is the host's";
}

// Five cases cover three constructors and paymentWithProduct on both classes; the subclass's class
// method has its own record and needs its own case. The name generator uses each label, so labels
// must be valid test names.
INSTANTIATE_TEST_SUITE_P(
    Tillbridge, NilChecks,
    ::testing::Values(NilCheckCase{"PaymentFromProduct", "SKPaymentKWZ", "Constructor(product as SKProductKWZ)", false,
                                   "product is nil"},
                      NilCheckCase{"MutablePaymentFromPayment", "SKMutablePaymentKWZ",
                                   "Constructor(payment as SKPaymentKWZ)", false, "payment is nil"},
                      NilCheckCase{"MutablePaymentFromProduct", "SKMutablePaymentKWZ",
                                   "Constructor(product as SKProductKWZ)", false, "product is nil"},
                      NilCheckCase{"PaymentWithProduct", "SKPaymentKWZ",
                                   "paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ", true,
                                   "product is nil"},
                      NilCheckCase{"MutablePaymentWithProduct", "SKMutablePaymentKWZ",
                                   "paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ", true,
                                   "product is nil"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

}  // namespace
