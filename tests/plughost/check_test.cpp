// plughost check: our two plug-ins and a sound fixture check clean; each fixture
// built with one fault fails check with exactly the finding it was built for;
// OddPlugin, written without our frame, shows its oddities as findings.
#include <gtest/gtest.h>

#include <json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ToolRun;

// The finding lines of check's text (every line but the summary).
std::vector<std::string> Findings(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Lines such as
    // the summary, which start with neither prefix, are dropped, and empty output yields an empty
    // vector.
    if (line.rfind("error: ", 0) == 0 || line.rfind("warning: ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(Check, OurPluginsAndTheSoundFixtureCheckClean) {
  // CheckFixtureNone is the fixture built with Fault::None, so its records are the sound ones.
  for (const char* plugin : {"Veilpix", "Tillbridge", "CheckFixtureNone"}) {
    SCOPED_TRACE(plugin);
    const ToolRun run = RunTool({"check", PluginPath(plugin)});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Findings(run.out), std::vector<std::string>{});
    // Starting at " checked, " pins the count to 0, so a summary with "10 errors" would not match.
    EXPECT_NE(run.out.find(" checked, 0 errors, 0 warnings\n"), std::string::npos) << run.out;
  }
}

// Each case pairs a fixture build with the single line check must print for it.
struct FaultCase {
  const char* fault;    // the fixture CheckFixture<fault>
  const char* finding;  // the one line check prints for it
};

class CheckFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(CheckFaults, FailsForTheReasonTheFixtureWasBuiltFor) {
#if !defined(_WIN32)
  // Off Windows, the export table is not judged, so ExtraExport would check clean and the case is
  // skipped.
  if (std::string(GetParam().fault) == "ExtraExport") GTEST_SKIP() << "export tables are judged for DLLs only";
#endif
  // Names such as "NegativeCount" become the fixture CheckFixtureNegativeCount.
  const ToolRun run = RunTool({"check", PluginPath(std::string("CheckFixture") + GetParam().fault)});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // Comparing against a one-line vector also fails the case if any other error or warning appears.
  EXPECT_EQ(Findings(run.out), std::vector<std::string>{GetParam().finding});
  // One error gives the singular "1 error", which the summary must print.
  EXPECT_NE(run.out.find(" checked, 1 error, 0 warnings\n"), std::string::npos) << run.out;
}

// The name generator uses the fault, so each case shows up as Fixtures/CheckFaults.<fault>.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CheckFaults,
    testing::Values(
        FaultCase{"RecordVersion", "error: class CheckShape: version: record version 8, this host reads version 9"},
        FaultCase{"ReservedWord", "error: class CheckShape: reserved1[2]: 1, reserved words are zero"},
        FaultCase{"NullListWithCount", "error: class CheckCircle: methods: null with methodCount 2"},
        FaultCase{"NegativeCount", "error: module CheckModule: constantCount: -1, below 0"},
        FaultCase{"MethodDeclaration",
                  "error: class CheckShape: methods[1].declaration: \"Area(w as Integer h as Integer) as Integer\" "
                  "does not parse: expected \",\" or \")\" after parameter w at column 19"},
        FaultCase{"PropertyDeclaration",
                  "error: class CheckShape: properties[0].type: \"Integer Integer\" does not parse: unexpected text "
                  "at column 9"},
        FaultCase{"EventDeclaration",
                  "error: class CheckShape: events[0].declaration: \"Changed(value Integer)\" does not parse: "
                  "expected \"as\" and a type after parameter value at column 15"},
        FaultCase{"ConstantDeclaration",
                  "error: class CheckShape: constants[0].declaration: \"kLimit 10\" does not parse: expected \"=\" "
                  "and the constant's value at column 8"},
        FaultCase{"PropertyOutsideData",
                  "error: class CheckShape: properties[0].param: offset 13 + 4 bytes lies outside instanceDataSize 16"},
        FaultCase{"DuplicateMember",
                  "error: class CheckCircle: methods[1].declaration: \"radius AS Double\" is declared again "
                  "(methods[0])"},
        FaultCase{"SubclassFirst",
                  "error: class CheckCircle: superclassName: CheckShape is registered after this subclass"},
        FaultCase{"UnknownExtension",
                  "error: extension of Window: name: Window is not a class this host knows (its own: Graphics, "
                  "Picture) nor one the plug-in registered before"},
        FaultCase{"ExtraExport", "error: library: export table: exports CheckFixtureExtra besides REALPluginMain"}),
    [](const testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.fault); });

// OddPlugin is checked only for containing these findings, so it may report others besides. Its
// errors are what set status 1.
TEST(Check, ShowsOddPluginsOdditiesAsFindings) {
  const ToolRun run = RunTool({"check", PluginPath("OddPlugin")});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> findings = Findings(run.out);
  for (const char* expected : {
           "warning: plug-in: RegisterPluginVersion: announced interface version 7, this host reads version 9",
           "error: class OddThing: version: record version 8, this host reads version 9",
           "error: class OddThing: reserved1[2]: 1, reserved words are zero",
           "error: class OddThing: events: null with eventCount 2",
           "error: class OddThing: classProperties[0].reserved: not zero",
           "error: class OddThing: constants[1].reserved: not zero",
           "error: registration 2: definition: null",
           "error: module OddModule: constants: null with constantCount 3",
       }) {
    EXPECT_NE(std::find(findings.begin(), findings.end(), expected), findings.end()) << expected << "\n" << run.out;
  }
}

TEST(Check, JsonHoldsTheSameFindings) {
  const ToolRun text = RunTool({"check", PluginPath("OddPlugin")});
  const ToolRun run = RunTool({"check", PluginPath("OddPlugin"), "--json"});
  EXPECT_EQ(run.status, 1);
  // With allow_exceptions false, text that is not JSON yields a discarded value instead of
  // throwing. The ASSERT then stops the test before the document is indexed.
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run.out;
  std::vector<std::string> lines;
  for (const auto& f : document["findings"]) {
    // A finding with severity "error", record "class OddThing", field "version" and message
    // "record version 8, this host reads version 9" rebuilds the matching text line.
    lines.push_back(f["severity"].get<std::string>() + ": " + f["record"].get<std::string>() + ": " +
                    f["field"].get<std::string>() + ": " + f["message"].get<std::string>());
  }
  // The whole vectors are compared, so JSON and text must list the same findings in the same
  // order.
  EXPECT_EQ(lines, Findings(text.out));
  // The counts in the document must add up to the number of findings it lists.
  EXPECT_EQ(document["errors"].get<size_t>() + document["warnings"].get<size_t>(), lines.size());
}

}  // namespace
