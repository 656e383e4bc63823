// Flag adaptation to the host version, instance-size rounding and the records as
// the host receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <limits>
#include <vector>

#include "../probe/probe_abi.h"
#include "../support/fresh_plugin.h"
#include "simhost/host.h"

namespace {

using testsupport::FreshPlugin;

// Used as a host version: every comparison with NaN is false, so the cases expect it to adapt
// nothing, just as 0.0 does.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One host version, the flag word handed to ProbeAdaptFlagWord, and the word it must give back.
struct FlagCase {
  double hostVersion;
  uint32_t flags;
  uint32_t adapted;
};

class FlagAdaptation : public ::testing::TestWithParam<FlagCase> {};

// The version is set on the simulated host before Start, the order every test here keeps;
// ProbeAdaptFlagWord is then looked up by name in the started plug-in and called on the case's
// word.
TEST_P(FlagAdaptation, AddsLowBitsOnlyFromVersion2010_029) {
  const FlagCase c = GetParam();
  FreshPlugin probe("FrameProbe");
  simhost::SetHostVersion(c.hostVersion);
  probe.Start();
  EXPECT_EQ(probe.Symbol<ProbeAdaptFlagWordFunction>("ProbeAdaptFlagWord")(c.flags), c.adapted);
}

// From 2010.029 up, through 2013.0 to infinity, 0x40000 brings in 0x4 and 0x80000 brings in 0x8:
// 0xC0000 becomes 0xC000C, 0x40001 becomes 0x40005, and a low bit already set stays (0xC0004 gives
// 0xC000C). Below it (2010.028, the very next double down, 0.0) and at NaN nothing changes, and
// 0x4 or 0 comes back as it went in.
INSTANTIATE_TEST_SUITE_P(Versions, FlagAdaptation,
                         ::testing::Values(FlagCase{2010.029, 0x40000, 0x40004}, FlagCase{2010.029, 0x80000, 0x80008},
                                           FlagCase{2010.029, 0xC0000, 0xC000C}, FlagCase{2010.029, 0xC0004, 0xC000C},
                                           FlagCase{2013.0, 0x40001, 0x40005}, FlagCase{2010.028, 0x40000, 0x40000},
                                           FlagCase{0.0, 0xC0000, 0xC0000}, FlagCase{kNaN, 0xC0000, 0xC0000},
                                           FlagCase{2010.029, 0x4, 0x4}, FlagCase{2010.028, 0x4, 0x4},
                                           FlagCase{2010.029, 0, 0},
                                           FlagCase{std::nextafter(2010.029, 0.0), 0x40000, 0x40000},
                                           FlagCase{std::numeric_limits<double>::infinity(), 0x80000, 0x80008}),
                         [](const ::testing::TestParamInfo<FlagCase>& p) {
                           // Names carry the index because flag words repeat across cases, 0xC0000
                           // three times; %X prints 0xC0000 as C0000, so the third case is named
                           // case2_flagsC0000.
                           char name[64];
                           std::snprintf(name, sizeof name, "case%zu_flags%X", p.index, p.param.flags);
                           return std::string(name);
                         });

// With the host's REALGetRBVersion entry removed before Start, a word that 2010.029 would adapt
// comes back unchanged.
TEST(FlagAdaptation, WithoutRealGetRBVersionNothingIsAdapted) {
  FreshPlugin probe("FrameProbe");
  simhost::SetEntryAbsent("REALGetRBVersion");
  probe.Start();
  EXPECT_EQ(probe.Symbol<ProbeAdaptFlagWordFunction>("ProbeAdaptFlagWord")(0xC0000), 0xC0000u);
}

// A class record whose every flag word asks for adaptation, with lists of two.
struct FlaggedClass {
  MethodDefinition methods[2] = {{nullptr, nullptr, "A", 0x40000}, {nullptr, nullptr, "B", 0x80000}};
  // The second class method's word is 0, which adaptation must leave at 0.
  MethodDefinition classMethods[2] = {{nullptr, nullptr, "C", 0x40000}, {nullptr, nullptr, "D", 0}};
  PropertyDefinition properties[1] = {{0, "P", "Integer", 0x80000, kHostAccessor, kHostAccessor, 0, {0, 0, 0}}};
  PropertyDefinition classProperties[1] = {{0, "Q", "Integer", 0x40000, kHostAccessor, kHostAccessor, 0, {0, 0, 0}}};
  // Positional fields: the counts 1 and 2 follow properties and methods, the 0x40000 before
  // classProperties is the class's own flag word, and the last two counts belong to
  // classProperties and classMethods.
  ClassDefinition definition{
      9, "Flagged",       nullptr, 0, 0,       nullptr,         nullptr, properties,   1, methods, 2, nullptr,
      0, {0, 0, 0, 0, 0}, nullptr, 0, 0x40000, classProperties, 1,       classMethods, 2};
};

TEST(FlagAdaptation, AdaptsClassAndEveryMemberListInPlaceAndIsIdempotent) {
  FreshPlugin probe("FrameProbe");
  probe.Start();  // host version 2010.029
  auto adapt = probe.Symbol<ProbeDefinitionFunction>("ProbeAdaptFlagsToHost");
  FlaggedClass c;
  // Adapting twice must give the same words: the second pass finds the low bits already set and
  // keeps them, so both rounds check the same values.
  for (int round = 0; round < 2; ++round) {
    adapt(&c.definition);
    EXPECT_EQ(c.definition.flags, 0x40004u);
    EXPECT_EQ(c.methods[0].flags, 0x40004u);
    EXPECT_EQ(c.methods[1].flags, 0x80008u);
    EXPECT_EQ(c.classMethods[0].flags, 0x40004u);
    EXPECT_EQ(c.classMethods[1].flags, 0u);
    EXPECT_EQ(c.properties[0].flags, 0x80008u);
    EXPECT_EQ(c.classProperties[0].flags, 0x40004u);
  }
}

// The class's own word is adapted while each list is skipped, by a count of 0 or -1 or by a null
// pointer whatever its count says.
TEST(FlagAdaptation, SkipsListsWithNullPointersOrNonPositiveCounts) {
  FreshPlugin probe("FrameProbe");
  probe.Start();
  auto adapt = probe.Symbol<ProbeDefinitionFunction>("ProbeAdaptFlagsToHost");
  FlaggedClass c;
  c.definition.methodCount = 0;
  c.definition.classMethodCount = -1;
  c.definition.properties = nullptr;  // count stays 1: must not be read
  c.definition.classProperties = nullptr;
  // A count of a million behind a null pointer: only the null keeps the walk off the list.
  c.definition.classPropertyCount = 1000000;
  adapt(&c.definition);
  EXPECT_EQ(c.definition.flags, 0x40004u);
  EXPECT_EQ(c.methods[0].flags, 0x40000u);
  EXPECT_EQ(c.classMethods[0].flags, 0x40000u);
  EXPECT_EQ(c.properties[0].flags, 0x80000u);
  EXPECT_EQ(c.classProperties[0].flags, 0x40000u);
}

// Under each version the ProbeExtended extension, as the host recorded it at Start, carries the
// adapted words: 0xC000C is 0xC0000 with both low bits added, and each of its two methods gets
// one.
TEST(FlagAdaptation, RegisteredExtensionCarriesAdaptedFlagsFromNewHosts) {
  for (const auto& [version, classFlags, first, second] : std::vector<std::tuple<double, uint32_t, uint32_t, uint32_t>>{
           {2010.029, 0xC000C, 0x40004, 0x80008}, {2010.028, 0xC0000, 0x40000, 0x80000}}) {
    SCOPED_TRACE(version);
    FreshPlugin probe("FrameProbe");
    simhost::SetHostVersion(version);
    probe.Start();
    const simhost::Registration* extension = simhost::FindRegistration("ProbeExtended");
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->kind, simhost::RegistrationKind::ClassExtension);
    EXPECT_EQ(extension->flags, classFlags);
    ASSERT_EQ(extension->methods.size(), 2u);
    EXPECT_EQ(extension->methods[0].flags, first);
    EXPECT_EQ(extension->methods[1].flags, second);
    // RegisterClassAligned adapts no flags.
    EXPECT_EQ(simhost::FindRegistration("ProbeAligned")->flags, 0x40000u);
  }
}

struct SizeCase {
  int32_t size;
  int32_t registered;
};

class InstanceSizeRounding : public ::testing::TestWithParam<SizeCase> {};

// ProbeRegisterClassAligned is called twice on one record: it writes the rounded size back into
// the record, so the second call starts from a size already rounded and must keep it.
TEST_P(InstanceSizeRounding, RoundsUpToSixteenInTheRecordAndRegisters) {
  FreshPlugin probe("FrameProbe");
  probe.Start();
  auto registerAligned = probe.Symbol<ProbeDefinitionFunction>("ProbeRegisterClassAligned");
  ClassDefinition definition{9, "Sized", nullptr, GetParam().size, 0, nullptr,         nullptr, nullptr,
                             0, nullptr, 0,       nullptr,         0, {0, 0, 0, 0, 0}, nullptr, 0,
                             0, nullptr, 0,       nullptr,         0};
  registerAligned(&definition);
  EXPECT_EQ(definition.instanceDataSize, GetParam().registered) << "the record itself is changed";
  registerAligned(&definition);
  EXPECT_EQ(definition.instanceDataSize, GetParam().registered) << "a second time changes nothing";
  const auto sized = simhost::CallsOf("PluginRegisterClass");
  ASSERT_EQ(sized.size(), 3u);  // the probe's own class, then ours twice
  EXPECT_EQ(simhost::Registrations().back().instanceDataSize, GetParam().registered);
}

// Sizes round up to the next multiple of 16: 1, 8 and 15 give 16, 17 gives 32, and 0, 16 and 48
// stay. Negatives also move up to the next multiple: -5 gives 0 and -17 gives -16. INT32_MAX - 15
// is already 16 times 134217727.
INSTANTIATE_TEST_SUITE_P(Sizes, InstanceSizeRounding,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{1, 16}, SizeCase{8, 16}, SizeCase{15, 16},
                                           SizeCase{16, 16}, SizeCase{17, 32}, SizeCase{48, 48}, SizeCase{-5, 0},
                                           SizeCase{-17, -16}, SizeCase{INT32_MAX - 15, INT32_MAX - 15},
                                           // No multiple of 16 above it fits: left as it is, not wrapped.
                                           SizeCase{INT32_MAX, INT32_MAX}),
                         [](const ::testing::TestParamInfo<SizeCase>& p) {
                           const int32_t size = p.param.size;
                           // Negative sizes are named minus and their magnitude, e.g. minus17; the
                           // size is widened to int64_t before negating so that no int32_t value
                           // could overflow.
                           return (size < 0 ? "minus" : "size") + std::to_string(size < 0 ? -int64_t{size} : size);
                         });

TEST(Registration, RecordsReachTheHostAsStored) {
  FreshPlugin probe("FrameProbe");
  probe.Start();
  const auto& registered = simhost::Registrations();
  // Start alone registers three records: the second is ProbeAligned, whose size reaches the host
  // already as 16, and the third a module.
  ASSERT_EQ(registered.size(), 3u);
  EXPECT_EQ(registered[1].name, "ProbeAligned");
  EXPECT_EQ(registered[1].instanceDataSize, 16);
  EXPECT_EQ(registered[2].kind, simhost::RegistrationKind::Module);
  for (const auto& r : registered) {
    EXPECT_EQ(r.version, 9) << r.name;
    // Every record the host received carries version 9 and reports reservedZero.
    EXPECT_TRUE(r.reservedZero) << r.name;
  }
}

}  // namespace
