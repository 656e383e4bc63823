// Tillbridge's declaration records as the host receives them: every class and the
// module against the expected declarations, the order of registration, one
// function per behaviour, and a host that offers less than everything.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/fresh_plugin.h"
#include "expected_declarations.h"
#include "simhost/host.h"

namespace {

using simhost::CapturedMethod;
using simhost::Registration;
using storetest::Behaviour;
using storetest::ExpectedClass;
using storetest::ExpectedMethod;
using testsupport::FreshPlugin;

// Collects each captured declaration's text in capture order. Each one's reserved field must also
// be zero, and a failure names the declaration. A text comparison built on this also covers the
// reserved fields of every captured event and constant.
std::vector<std::string> Texts(const std::vector<simhost::CapturedDeclaration>& declarations) {
  std::vector<std::string> texts;
  for (const auto& d : declarations) {
    texts.push_back(d.declaration);
    EXPECT_TRUE(d.reservedZero) << d.declaration;
  }
  return texts;
}

// Turns the expected C strings into std::string so that vector equality compares them with the
// captured texts element by element and in order; a reordered list fails.
std::vector<std::string> Texts(const std::vector<const char*>& declarations) {
  return std::vector<std::string>(declarations.begin(), declarations.end());
}

// Checks the count the host was told against the expected list's size, then checks each captured
// method in order for its declaration text, flags and how it is bound.
void ExpectMethods(const std::vector<CapturedMethod>& captured, int32_t count,
                   const std::vector<ExpectedMethod>& expected) {
  EXPECT_EQ(count, static_cast<int32_t>(expected.size()));
  // This is an ASSERT rather than an EXPECT because the loop below indexes captured with
  // expected's indices, so a shorter captured list would be read past its end.
  ASSERT_EQ(captured.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].declaration);
    EXPECT_EQ(captured[i].declaration, expected[i].declaration);
    EXPECT_EQ(captured[i].flags, expected[i].flags);
    // An assignment-only method is bound through its setter alone, and any other method through
    // its function alone. With assignmentOnly true, function must be null and setterFunction set;
    // with it false, the reverse.
    EXPECT_EQ(captured[i].function == nullptr, expected[i].assignmentOnly);
    EXPECT_EQ(captured[i].setterFunction != nullptr, expected[i].assignmentOnly);
  }
}

// Runs once per expected class. Each case constructs a fresh plug-in in a freshly reset host and
// starts it before the body runs, so the registrations looked up come only from this start.
class RegisteredClass : public ::testing::TestWithParam<ExpectedClass> {
 protected:
  RegisteredClass() : plugin_("Tillbridge") { plugin_.Start(); }
  FreshPlugin plugin_;
};

TEST_P(RegisteredClass, ReachesTheHostAsDeclared) {
  const ExpectedClass& expected = GetParam();
  const Registration* r = simhost::FindRegistration(expected.name);
  // A null record means the class never reached the host; the ASSERT stops the test before r is
  // dereferenced.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, simhost::RegistrationKind::Class);
  // The version, class flags and reserved field are fixed values that every class record must
  // carry unchanged.
  EXPECT_EQ(r->version, 9);
  EXPECT_EQ(r->flags, 4u);
  EXPECT_TRUE(r->reservedZero);
  // A null expected superclass means the record must carry no superclass at all, not an empty
  // name.
  if (expected.superclassName == nullptr) {
    EXPECT_FALSE(r->superclassName.has_value());
  } else {
    EXPECT_EQ(r->superclassName, std::optional<std::string>(expected.superclassName));
  }
  EXPECT_EQ(r->instanceDataSize, expected.instanceDataSize);
  // The constructor, destructor and the single Handle property appear together exactly when the
  // class keeps a handle. A class that does not keep one has none of the three.
  EXPECT_EQ(r->constructorFunction != nullptr, expected.keepsHandle);
  EXPECT_EQ(r->destructorFunction != nullptr, expected.keepsHandle);

  EXPECT_EQ(r->propertyCount, expected.keepsHandle ? 1 : 0);
  if (expected.keepsHandle) {
    ASSERT_EQ(r->properties.size(), 1u);
    const simhost::CapturedProperty& handle = r->properties[0];
    EXPECT_EQ(handle.name, "Handle");
    EXPECT_EQ(handle.type, "Integer");
    EXPECT_EQ(handle.flags, 6u);
    // Both accessors of Handle are the same kHostAccessor value and its param is zero.
    EXPECT_EQ(handle.getter, kHostAccessor);
    EXPECT_EQ(handle.setter, kHostAccessor);
    EXPECT_EQ(handle.param, 0);
    EXPECT_TRUE(handle.reservedZero);
  } else {
    EXPECT_TRUE(r->properties.empty());
  }
  // No class has class properties, whether or not it keeps a handle.
  EXPECT_EQ(r->classPropertyCount, 0);
  EXPECT_TRUE(r->classProperties.empty());

  {
    // Instance and class methods go through the same check, so these traces tell a failure in one
    // list from the other.
    SCOPED_TRACE("methods");
    ExpectMethods(r->methods, r->methodCount, expected.methods);
  }
  {
    SCOPED_TRACE("class methods");
    ExpectMethods(r->classMethods, r->classMethodCount, expected.classMethods);
  }
  // Events and constants are compared by count and by text in order. Texts on the captured side
  // also requires each reserved field to be zero.
  EXPECT_EQ(r->eventCount, static_cast<int32_t>(expected.events.size()));
  EXPECT_EQ(Texts(r->events), Texts(expected.events));
  EXPECT_EQ(r->constantCount, static_cast<int32_t>(expected.constants.size()));
  EXPECT_EQ(Texts(r->constants), Texts(expected.constants));
}

// Each instance is named after its class, so a failure reports which class it was.
INSTANTIATE_TEST_SUITE_P(Tillbridge, RegisteredClass, ::testing::ValuesIn(storetest::ExpectedClasses()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The module record is checked only for its kind, version, reserved field, methods and constants;
// it has no flags, superclass or properties to compare.
TEST(RegisteredModule, ReachesTheHostAsDeclared) {
  FreshPlugin plugin("Tillbridge");
  plugin.Start();
  const storetest::ExpectedModule& expected = storetest::ExpectedStoreKitModule();
  const Registration* r = simhost::FindRegistration(expected.name);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, simhost::RegistrationKind::Module);
  EXPECT_EQ(r->version, 9);
  EXPECT_TRUE(r->reservedZero);
  ExpectMethods(r->methods, r->methodCount, expected.methods);
  EXPECT_EQ(r->constantCount, static_cast<int32_t>(expected.constants.size()));
  EXPECT_EQ(Texts(r->constants), Texts(expected.constants));
}

// The registered names and instance data sizes, in the order the host got them.
std::vector<std::pair<std::string, int32_t>> RegisteredSizes() {
  std::vector<std::pair<std::string, int32_t>> sizes;
  for (const Registration& r : simhost::Registrations()) sizes.emplace_back(r.name, r.instanceDataSize);
  return sizes;
}

// The expected order is the six classes, then the module. The module and SKMutablePaymentKWZ carry
// zero instance data, and every other class carries 16.
const std::vector<std::pair<std::string, int32_t>> kRegisteredInOrder = {{"SKPaymentKWZ", 16},
                                                                         {"SKProductKWZ", 16},
                                                                         {"SKMutablePaymentKWZ", 0},
                                                                         {"SKProductsRequestKWZ", 16},
                                                                         {"SKPaymentTransactionKWZ", 16},
                                                                         {"SKPaymentQueueKWZ", 16},
                                                                         {"StoreKitKWZ", 0}};

// The plug-in registers its version and asks the host's version before registering anything. An
// empty ledger report shows that nothing was left outstanding after the start.
TEST(Registration, SixClassesInOrderThenTheModuleWithRoundedSizes) {
  FreshPlugin plugin("Tillbridge");
  plugin.Start();
  EXPECT_EQ(simhost::CallSequence(),
            (std::vector<std::string>{"RegisterPluginVersion", "REALGetRBVersion", "PluginRegisterClass",
                                      "PluginRegisterClass", "PluginRegisterClass", "PluginRegisterClass",
                                      "PluginRegisterClass", "PluginRegisterClass", "PluginRegisterModule"}));
  EXPECT_EQ(RegisteredSizes(), kRegisteredInOrder);
  EXPECT_EQ(simhost::Registrations().back().kind, simhost::RegistrationKind::Module);
  EXPECT_TRUE(simhost::LedgerReport().empty());
}

TEST(Registration, AnyHostVersionGetsTheSameRecords) {
  // Zero, NaN and two neighbouring values are included; the records must not change whatever
  // version the host reports.
  const double versions[] = {0.0, 2010.028, 2010.029, 2019.1, std::numeric_limits<double>::quiet_NaN()};
  for (double version : versions) {
    SCOPED_TRACE(version);
    FreshPlugin plugin("Tillbridge");
    // The version is set after FreshPlugin's constructor, because that constructor resets the host
    // and would discard an earlier setting. It is set before Start, so it is in place while the
    // plug-in registers.
    simhost::SetHostVersion(version);
    plugin.Start();
    EXPECT_EQ(RegisteredSizes(), kRegisteredInOrder);
    for (const Registration& r : simhost::Registrations()) {
      if (r.kind == simhost::RegistrationKind::Class) {
        EXPECT_EQ(r.flags, 4u) << r.name;
      }
      // Whatever the version, every method's flags must be one of the same two fixed values.
      for (const CapturedMethod& m : r.methods) EXPECT_TRUE(m.flags == 4u || m.flags == 0x84u) << m.declaration;
    }
  }
}

TEST(Registration, WithoutRealGetRBVersionTheSameRecordsGoToTheHost) {
  FreshPlugin plugin("Tillbridge");
  // The entry is hidden after the reset and before Start; the plug-in still registers the same
  // seven records without it.
  simhost::SetEntryAbsent("REALGetRBVersion");
  plugin.Start();
  EXPECT_EQ(RegisteredSizes(), kRegisteredInOrder);
}

// Every function of every record, by the behaviour the expected declarations give
// it: one function serves each behaviour, and no two behaviours share one.
TEST(Registration, OneFunctionPerBehaviourBoundToEveryDeclarationWithIt) {
  FreshPlugin plugin("Tillbridge");
  plugin.Start();
  // Maps each behaviour to the set of functions bound for it. The set folds duplicates, so a
  // behaviour served by a single function ends with exactly one entry.
  std::map<Behaviour, std::set<PluginFunction>> functions;
  auto collect = [&](const std::vector<CapturedMethod>& captured, const std::vector<ExpectedMethod>& expected) {
    ASSERT_EQ(captured.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // An assignment-only method is reached through its setter, because its function is null (see
      // ExpectMethods).
      functions[expected[i].behaviour].insert(expected[i].assignmentOnly ? captured[i].setterFunction
                                                                         : captured[i].function);
    }
  };
  for (const ExpectedClass& expected : storetest::ExpectedClasses()) {
    const Registration* r = simhost::FindRegistration(expected.name);
    ASSERT_NE(r, nullptr) << expected.name;
    collect(r->methods, expected.methods);
    collect(r->classMethods, expected.classMethods);
    if (expected.keepsHandle) {
      // The constructor and destructor of a handle-keeping class count as DoNothing and must share
      // that behaviour's single function.
      functions[Behaviour::DoNothing].insert(r->constructorFunction);
      functions[Behaviour::DoNothing].insert(r->destructorFunction);
    }
  }
  const Registration* module = simhost::FindRegistration("StoreKitKWZ");
  ASSERT_NE(module, nullptr);
  collect(module->methods, storetest::ExpectedStoreKitModule().methods);

  std::set<PluginFunction> distinct;
  // Every behaviour's set must hold exactly one non-null function. distinct then gathers these
  // functions: if, say, ReturnFalse and ReturnZero shared one, distinct would hold 8 entries
  // against 9 behaviours.
  for (const auto& [behaviour, bound] : functions) {
    SCOPED_TRACE(storetest::BehaviourName(behaviour));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_NE(*bound.begin(), nullptr);
    distinct.insert(*bound.begin());
  }
  // Nine is the number of cases that ExpectInertValue's switch handles.
  EXPECT_EQ(functions.size(), 9u) << "every behaviour is bound somewhere";
  EXPECT_EQ(distinct.size(), functions.size());
}

// One case per scenario: a label, the entries the host hides, and the names expected to register,
// in order.
struct MissingEntriesCase {
  const char* label;
  std::vector<std::string> absent;
  std::vector<std::string> registered;
};

// Lets gtest print a case by its label rather than as the raw bytes of the struct.
void PrintTo(const MissingEntriesCase& c, std::ostream* os) { *os << c.label; }

class MissingRegistrationEntries : public ::testing::TestWithParam<MissingEntriesCase> {};

TEST_P(MissingRegistrationEntries, RegisterWhatTheHostOffersAndGoOn) {
  FreshPlugin plugin("Tillbridge");
  // The entries are hidden after FreshPlugin's reset and before Start, so registration sees them
  // as absent.
  for (const std::string& name : GetParam().absent) simhost::SetEntryAbsent(name);
  plugin.Start();
  std::vector<std::string> names;
  for (const Registration& r : simhost::Registrations()) names.push_back(r.name);
  // The names are compared as an ordered vector, so the surviving registrations must also keep
  // their relative order.
  EXPECT_EQ(names, GetParam().registered);
  EXPECT_TRUE(simhost::LedgerReport().empty());
}

// The six class names in registration order, matching kRegisteredInOrder without the module.
const std::vector<std::string> kClassNames = {
    "SKPaymentKWZ",     "SKProductKWZ", "SKMutablePaymentKWZ", "SKProductsRequestKWZ", "SKPaymentTransactionKWZ",
    "SKPaymentQueueKWZ"};

// Without the class entry only the module registers, and without the module entry only the six
// classes do. With both hidden nothing registers. With both version entries hidden all seven
// records still register.
INSTANTIATE_TEST_SUITE_P(Tillbridge, MissingRegistrationEntries,
                         ::testing::Values(MissingEntriesCase{"NoClasses", {"PluginRegisterClass"}, {"StoreKitKWZ"}},
                                           MissingEntriesCase{"NoModule", {"PluginRegisterModule"}, kClassNames},
                                           MissingEntriesCase{
                                               "Nothing", {"PluginRegisterClass", "PluginRegisterModule"}, {}},
                                           MissingEntriesCase{"NoVersionEntries",
                                                              {"RegisterPluginVersion", "REALGetRBVersion"},
                                                              [] {
                                                                // Builds the full list by appending the module after
                                                                // the six classes.
                                                                auto all = kClassNames;
                                                                all.push_back("StoreKitKWZ");
                                                                return all;
                                                              }()}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(Registration, ResolverOfferingNothingLoadsWithoutRegistering) {
  FreshPlugin plugin("Tillbridge");
  // Every entry the simulated host knows is hidden before Start.
  for (const std::string& name : simhost::EntryNames()) simhost::SetEntryAbsent(name);
  plugin.Start();
  // With nothing offered, no call reaches the host and nothing is registered.
  EXPECT_TRUE(simhost::Calls().empty());
  EXPECT_TRUE(simhost::Registrations().empty());
  // Each of the six class registrations asked again: a missing entry is not cached.
  EXPECT_EQ(simhost::LookupCount("PluginRegisterClass"), 6);
}

}  // namespace
