// plughost inspect: its JSON against what the simulated host captures from the
// same plug-in, the declarations our two plug-ins are known to make, the text in
// the host language's terms, a plug-in of another author with every oddity, and
// version resources (read from our DLLs on Windows; from Windows images made
// here, read without loading them, on both builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../support/fresh_plugin.h"
#include "pe_builder.h"
#include "simhost/host.h"
#include "tool_runner.h"

namespace {

using nlohmann::json;
using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ScratchFolder;
using simhost::Registration;
using simhost::RegistrationKind;

// Formats a word as 0x followed by uppercase hex digits with no zero padding, so 6 becomes "0x6"
// and 0x40004 stays "0x40004". That is the form the tool's flags strings are compared against.
std::string Hex(uint32_t word) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << word;
  return out.str();
}

// Checks kHostAccessor first, so that value reads as "host" even though it is nonzero. Any other
// nonzero accessor reads as "function", and zero reads as "none".
std::string Accessor(PropertyAccessor accessor) {
  return accessor == kHostAccessor ? "host" : accessor != 0 ? "function" : "none";
}

// Splits on newlines with getline. A trailing newline adds no empty last element, a last line
// without one is still kept, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The JSON of one plug-in, parsed; a failed run or unparsable output fails the test.
json InspectJson(const std::string& plugin, const std::string& hostVersion) {
  // Asks the tool for JSON while pretending to be the given host version. A nonzero status or
  // anything on stderr is reported, but the test goes on with whatever was printed.
  const plughosttest::ToolRun run = RunTool({"inspect", PluginPath(plugin), "--json", "--host-version", hostVersion});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // With the callback null and exceptions off, bad input gives a discarded value instead of
  // throwing. The check below can then show the raw output.
  json document = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << run.out;
  return document;
}

// Text output has no --json flag. The default version matches the one the JSON tests pass most
// often.
std::string InspectText(const std::string& plugin, const std::string& hostVersion = "2010.029") {
  const plughosttest::ToolRun run = RunTool({"inspect", PluginPath(plugin), "--host-version", hostVersion});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return run.out;
}

// Compares by position, so the tool must list methods in capture order. The ASSERT on size returns
// only from this helper, which stops indexing past either list while the calling test continues.
// "readable" means a function was given and "assignable" means a setter function was given.
void ExpectMethods(const json& methods, const std::vector<simhost::CapturedMethod>& captured) {
  ASSERT_EQ(methods.size(), captured.size());
  for (size_t i = 0; i < captured.size(); ++i) {
    SCOPED_TRACE(captured[i].declaration);
    EXPECT_EQ(methods[i]["declaration"], captured[i].declaration);
    EXPECT_EQ(methods[i]["flags"], Hex(captured[i].flags));
    EXPECT_EQ(methods[i]["readable"], captured[i].function != nullptr);
    EXPECT_EQ(methods[i]["assignable"], captured[i].setterFunction != nullptr);
  }
}

// Same positional rule as methods. The getter and setter are reduced to host, function or none
// through Accessor, so the tool must make the same three-way choice.
void ExpectProperties(const json& properties, const std::vector<simhost::CapturedProperty>& captured) {
  ASSERT_EQ(properties.size(), captured.size());
  for (size_t i = 0; i < captured.size(); ++i) {
    const simhost::CapturedProperty& p = captured[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(properties[i]["name"], p.name);
    EXPECT_EQ(properties[i]["type"], p.type);
    EXPECT_EQ(properties[i]["flags"], Hex(p.flags));
    EXPECT_EQ(properties[i]["getter"], Accessor(p.getter));
    EXPECT_EQ(properties[i]["setter"], Accessor(p.setter));
    EXPECT_EQ(properties[i]["param"], p.param);
    EXPECT_EQ(properties[i]["reservedZero"], p.reservedZero);
  }
}

// Used for constants and events alike. It has no trace of its own, so failures show the trace of
// the enclosing registration.
void ExpectDeclarations(const json& declarations, const std::vector<simhost::CapturedDeclaration>& captured) {
  ASSERT_EQ(declarations.size(), captured.size());
  for (size_t i = 0; i < captured.size(); ++i) {
    EXPECT_EQ(declarations[i]["declaration"], captured[i].declaration);
    EXPECT_EQ(declarations[i]["reservedZero"], captured[i].reservedZero);
  }
}

// Fields common to every kind are checked first. Classes and class extensions then go on to
// class-only fields.
void ExpectRegistration(const json& j, const Registration& r) {
  SCOPED_TRACE(r.name);
  EXPECT_EQ(j["name"], r.name);
  EXPECT_EQ(j["recordVersion"], r.version);
  EXPECT_EQ(j["reservedZero"], r.reservedZero);
  // nullDefinition is true exactly when the host saw a null record pointer.
  EXPECT_EQ(j["nullDefinition"], r.record == nullptr);
  ExpectMethods(j["methods"], r.methods);
  ExpectDeclarations(j["constants"], r.constants);
  EXPECT_EQ(j["counts"]["methods"], r.methodCount);
  EXPECT_EQ(j["counts"]["constants"], r.constantCount);
  // A module has no superclass, instance data, properties, shared members or events, so checking
  // stops here for it.
  if (r.kind == RegistrationKind::Module) return;
  // An absent superclass name must appear as JSON null, not as an empty string.
  EXPECT_EQ(j["superclass"], r.superclassName ? json(*r.superclassName) : json(nullptr));
  EXPECT_EQ(j["instanceDataSize"], r.instanceDataSize);
  EXPECT_EQ(j["flags"], Hex(r.flags));
  EXPECT_EQ(j["constructor"], r.constructorFunction != nullptr);
  EXPECT_EQ(j["destructor"], r.destructorFunction != nullptr);
  ExpectProperties(j["properties"], r.properties);
  ExpectProperties(j["classProperties"], r.classProperties);
  ExpectMethods(j["classMethods"], r.classMethods);
  ExpectDeclarations(j["events"], r.events);
  EXPECT_EQ(j["counts"]["properties"], r.propertyCount);
  EXPECT_EQ(j["counts"]["events"], r.eventCount);
}

// One row of the parameterised suite: which plug-in to load and which host version string to
// claim.
struct PluginCase {
  const char* plugin;
  const char* hostVersion;
};

// Builds the test name from the plug-in and version, so "Veilpix" with "2010.028" becomes
// "Veilpix_2010_028". The dots are replaced because gtest accepts only letters, digits and
// underscores in parameter names.
std::string PluginCaseName(const testing::TestParamInfo<PluginCase>& info) {
  std::string name = std::string(info.param.plugin) + "_" + info.param.hostVersion;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

// Each instance runs both tests below against one plug-in at one host version.
class InspectAnyPlugin : public testing::TestWithParam<PluginCase> {};

// The JSON holds every registration, field and member the host captured from the
// same plug-in, in the same order, and what the plug-in asked of the host.
TEST_P(InspectAnyPlugin, JsonHoldsEverythingTheHostCaptured) {
  // The tool's output is taken first. The plug-in is then started fresh in the simulated host
  // under the same version, so both see the same conditions.
  const json document = InspectJson(GetParam().plugin, GetParam().hostVersion);
  ASSERT_TRUE(document.is_object());

  testsupport::FreshPlugin plugin(GetParam().plugin);
  // stod turns "2010.029" into 2010.029 and "5" into 5.0. The version must be set before Start so
  // the plug-in sees it while registering.
  simhost::SetHostVersion(std::stod(GetParam().hostVersion));
  plugin.Start();

  EXPECT_EQ(document["plugin"], PluginPath(GetParam().plugin));
  // The version is compared as a number, so "5" must come out as 5, not "5".
  EXPECT_EQ(document["hostVersion"], std::stod(GetParam().hostVersion));
  // Sections are walked in this order. Within each, registrations keep the order the host captured
  // them, which the tool must reproduce.
  const std::pair<const char*, RegistrationKind> sections[] = {{"classes", RegistrationKind::Class},
                                                               {"classExtensions", RegistrationKind::ClassExtension},
                                                               {"modules", RegistrationKind::Module}};
  for (const auto& [section, kind] : sections) {
    std::vector<const Registration*> captured;
    for (const Registration& r : simhost::Registrations()) {
      if (r.kind == kind) captured.push_back(&r);
    }
    // Sizes are asserted before indexing so a short section cannot read past its end.
    ASSERT_EQ(document[section].size(), captured.size()) << section;
    for (size_t i = 0; i < captured.size(); ++i) ExpectRegistration(document[section][i], *captured[i]);
  }
  EXPECT_EQ(document["host"]["announcedVersions"], json(simhost::AnnouncedVersions()));
  // Keeps each entry name once, in order of first lookup. Lookups A, B, A give A then B, with A's
  // count being 2.
  std::vector<std::string> firstLookups;
  for (const std::string& name : simhost::Lookups()) {
    if (std::find(firstLookups.begin(), firstLookups.end(), name) == firstLookups.end()) firstLookups.push_back(name);
  }
  const json& lookups = document["host"]["lookups"];
  ASSERT_EQ(lookups.size(), firstLookups.size());
  for (size_t i = 0; i < firstLookups.size(); ++i) {
    EXPECT_EQ(lookups[i]["entry"], firstLookups[i]);
    EXPECT_EQ(lookups[i]["count"], simhost::LookupCount(firstLookups[i]));
    // "offered" says whether the simulated host has a default address for that entry, not whether
    // the plug-in found one.
    EXPECT_EQ(lookups[i]["offered"], simhost::DefaultEntryAddress(firstLookups[i]) != nullptr);
  }
  // None of the plug-ins in this suite should cause a problem the host notices.
  EXPECT_EQ(document["problems"], json::array());
}

// Each registration has its block in the text (classes, then extensions, then
// modules), and each captured member its line inside that block.
TEST_P(InspectAnyPlugin, TextShowsEachRegistrationAsABlockOfItsMembers) {
  // The text is taken before the plug-in is started here, as in the JSON test, and the captures
  // are then matched line by line.
  const std::vector<std::string> lines = Lines(InspectText(GetParam().plugin, GetParam().hostVersion));
  testsupport::FreshPlugin plugin(GetParam().plugin);
  simhost::SetHostVersion(std::stod(GetParam().hostVersion));
  plugin.Start();
  ASSERT_FALSE(simhost::Registrations().empty());

  // Holds the line index of the last block header found. Starting at 0 lets the first block sit
  // anywhere.
  size_t previousBlock = 0;
  for (const RegistrationKind kind :
       {RegistrationKind::Class, RegistrationKind::ClassExtension, RegistrationKind::Module}) {
    for (const Registration& r : simhost::Registrations()) {
      if (r.kind != kind) continue;
      // Extensions are headed by the extended class's name, for example "Extension of Picture".
      const std::string header = (kind == RegistrationKind::Class    ? "Class " + r.name
                                  : kind == RegistrationKind::Module ? "Module " + r.name
                                                                     : "Extension of " + r.name);
      const std::string end = kind == RegistrationKind::Class    ? "End Class"
                              : kind == RegistrationKind::Module ? "End Module"
                                                                 : "End Extension";
      const auto begin = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // A class header may end with " Inherits <superclass>". rfind with position 0 is a
        // starts-with test.
        return line == header || line.rfind(header + " Inherits ", 0) == 0;
      });
      ASSERT_NE(begin, lines.end()) << header;
      const size_t first = static_cast<size_t>(begin - lines.begin());
      // first + 1 > previousBlock means each header sits at or after the one before. This holds
      // for classes, then extensions, then modules, and within each kind in capture order.
      EXPECT_GT(first + 1, previousBlock) << header << " is out of order";
      previousBlock = first;
      // Searches from the header, so the block ends at the first matching end line after it. The
      // end line itself is not part of the block.
      const auto blockEnd = std::find(begin, lines.end(), end);
      ASSERT_NE(blockEnd, lines.end()) << header;
      const std::vector<std::string> block(begin, blockEnd);
      // Counts block lines that start with a prefix. Requiring exactly 1 catches both a missing
      // member and a member shown twice.
      auto lineStarting = [&](const std::string& prefix) {
        return std::count_if(block.begin(), block.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
      };
      for (const simhost::CapturedMethod& m : r.methods) {
        // The prefix stops at the flags value, so trailing words such as ", readable]" may vary.
        // For example "  Method X    [flags 0x4" matches "  Method X    [flags 0x4, readable]".
        EXPECT_EQ(lineStarting("  Method " + m.declaration + "    [flags " + Hex(m.flags)), 1) << m.declaration;
      }
      for (const simhost::CapturedMethod& m : r.classMethods) {
        EXPECT_EQ(lineStarting("  Shared Method " + m.declaration + "    [flags " + Hex(m.flags)), 1);
      }
      for (const simhost::CapturedProperty& p : r.properties) {
        EXPECT_EQ(lineStarting("  Property " + p.name + " As " + p.type + "    [flags " + Hex(p.flags)), 1);
      }
      for (const simhost::CapturedDeclaration& c : r.constants) EXPECT_EQ(lineStarting("  Const " + c.declaration), 1);
      for (const simhost::CapturedDeclaration& e : r.events) EXPECT_EQ(lineStarting("  Event " + e.declaration), 1);
    }
  }
}

// Veilpix runs at two versions, and Tillbridge at a whole-number version of 5 as well as 2010.029.
INSTANTIATE_TEST_SUITE_P(Plugins, InspectAnyPlugin,
                         testing::Values(PluginCase{"FrameProbe", "2010.029"}, PluginCase{"Veilpix", "2010.029"},
                                         PluginCase{"Veilpix", "2010.028"}, PluginCase{"Tillbridge", "2010.029"},
                                         PluginCase{"Tillbridge", "5"}),
                         PluginCaseName);

// The expected flags string is used for both the extension and its one method.
struct VersionCase {
  const char* hostVersion;
  const char* flags;  // of the extension and of its method
};

class InspectVeilpix : public testing::TestWithParam<VersionCase> {};

// Only one class extension may be registered. Its flags, and its method's flags, depend on the
// host version requested.
TEST_P(InspectVeilpix, ShowsBlurOnPictureWithTheFlagsForTheHostVersion) {
  const json document = InspectJson("Veilpix", GetParam().hostVersion);
  EXPECT_EQ(document["classes"], json::array());
  EXPECT_EQ(document["modules"], json::array());
  ASSERT_EQ(document["classExtensions"].size(), 1u);
  const json& picture = document["classExtensions"][0];
  EXPECT_EQ(picture["name"], "Picture");
  EXPECT_EQ(picture["flags"], GetParam().flags);
  ASSERT_EQ(picture["methods"].size(), 1u);
  EXPECT_EQ(picture["methods"][0], json({{"declaration", "BlurKWZ(Radius as double) as picture"},
                                         {"flags", GetParam().flags},
                                         {"readable", true},
                                         {"assignable", false}}));
  // The plug-in announces interface version 9 whatever host version it is told.
  EXPECT_EQ(document["host"]["announcedVersions"], json({9}));

  const std::vector<std::string> lines = Lines(InspectText("Veilpix", GetParam().hostVersion));
  const std::vector<std::string> expected = {
      "Extension of Picture", std::string("  Flags ") + GetParam().flags,
      std::string("  Method BlurKWZ(Radius as double) as picture    [flags ") + GetParam().flags + ", readable]",
      "End Extension"};
  // std::search needs all four lines to appear consecutively and in this order, not just somewhere
  // in the text.
  const auto at = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
  EXPECT_NE(at, lines.end()) << InspectText("Veilpix", GetParam().hostVersion);
}

// Test names are the flags strings, such as "0x40004", which already consist only of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(HostVersions, InspectVeilpix,
                         testing::Values(VersionCase{"2010.029", "0x40004"}, VersionCase{"2010.028", "0x40000"}),
                         [](const testing::TestParamInfo<VersionCase>& test) { return std::string(test.param.flags); });

// Checks fixed facts about the Tillbridge plug-in, in registration order, against its known
// declarations.
TEST(InspectTillbridge, ShowsTheStoreClassesInRegistrationOrderAndTheModule) {
  const json document = InspectJson("Tillbridge", "2010.029");
  std::vector<std::string> names;
  for (const json& c : document["classes"]) names.push_back(c["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"SKPaymentKWZ", "SKProductKWZ", "SKMutablePaymentKWZ",
                                             "SKProductsRequestKWZ", "SKPaymentTransactionKWZ", "SKPaymentQueueKWZ"}));
  // Every class except the subclass carries this host-stored Handle property at instance offset 0,
  // with 16 bytes of instance data.
  const json handle = {{"name", "Handle"}, {"type", "Integer"}, {"flags", "0x6"},      {"getter", "host"},
                       {"setter", "host"}, {"param", 0},        {"instanceOffset", 0}, {"reservedZero", true}};
  for (const json& c : document["classes"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    EXPECT_EQ(c["flags"], "0x4");
    // The subclass adds no instance data or properties and names its superclass. Every other class
    // has none.
    if (c["name"] == "SKMutablePaymentKWZ") {
      EXPECT_EQ(c["superclass"], "SKPaymentKWZ");
      EXPECT_EQ(c["instanceDataSize"], 0);
      EXPECT_EQ(c["properties"], json::array());
    } else {
      EXPECT_EQ(c["superclass"], nullptr);
      EXPECT_EQ(c["instanceDataSize"], 16);
      EXPECT_EQ(c["properties"], json::array({handle}));
    }
  }
  ASSERT_EQ(document["modules"].size(), 1u);
  const json& module = document["modules"][0];
  EXPECT_EQ(module["name"], "StoreKitKWZ");
  std::vector<std::string> constants;
  for (const json& c : module["constants"]) constants.push_back(c["declaration"]);
  EXPECT_EQ(constants,
            (std::vector<std::string>{"SKErrorUnknown = 0", "SKErrorClientInvalid = 1", "SKErrorPaymentCancelled = 2",
                                      "SKErrorPaymentInvalid = 3", "SKErrorPaymentNotAllowed = 4"}));
  std::vector<std::string> methods;
  for (const json& m : module["methods"]) methods.push_back(m["declaration"]);
  EXPECT_EQ(methods, (std::vector<std::string>{"SKErrorDomain as string", "available as Boolean"}));

  // Each fragment ends in a newline, so the line must end exactly there with nothing trailing.
  const std::string text = InspectText("Tillbridge");
  for (const char* line : {"Class SKMutablePaymentKWZ Inherits SKPaymentKWZ\n",
                           "  Property Handle As Integer    [flags 0x6, stored by the host at instance offset 0]\n",
                           "  Method productIdentifier as string    [flags 0x4, assignable]\n",
                           "  Shared Method paymentWithProduct(product as SKProductKWZ) as SKPaymentKWZ    "
                           "[flags 0x4, readable]\n",
                           "Module StoreKitKWZ\n", "  Const SKErrorPaymentNotAllowed = 4\n",
                           "  Announced plug-in interface version: 9\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Another author's plug-in, with every member kind and every oddity a record can
// have: the text says each in the host's terms, and notes what is not as the host
// expects.
TEST(InspectOddPlugin, ShowsEveryMemberKindAndNotesWhatIsOdd) {
  // OddPlugin is checked through the text first, then through the JSON with the same host version
  // as the text default.
  const std::string text = InspectText("OddPlugin");
  // Each fragment must appear verbatim. Several fragments span whole blocks, which also fixes the
  // order and adjacency of those lines.
  for (const char* line : {
           "Class OddThing Inherits Object\n",
           "  Instance data: 12 bytes; flags 0xABC; constructor: plug-in function; destructor: none\n",
           "  Note: record version 8 (this host reads version 9)\n",
           "  Note: reserved words of the record are not zero\n",
           "  Note: eventCount is 2 but no list was read (null list or count below 1)\n",
           "  Property Count As Integer    [flags 0x1, get: function, set: none, param 7]\n",
           "  Property Tag As String    [flags 0x2, stored by the host at instance offset 4]\n",
           "  Shared Property Shared As Boolean    [flags 0x3, get: host, set: function, param 0, "
           "reserved words not zero]\n",
           "  Method Level as integer    [flags 0x10, readable and assignable]\n",
           "  Method Label as string    [flags 0x20, assignable]\n",
           "  Method Reset()    [flags 0x30, readable]\n",
           "  Shared Method Make() as OddThing    [flags 0x40, readable]\n",
           // a backslash shown doubled, so that every escape reads one way
           "  Const kOdd = \"a \\\\ b\"\n",
           "  Const kEven = 2    [reserved words not zero]\n",
           "A null class definition was registered\n",
           "Extension of Window\n  Flags 0x1\n  Event Changed(value as integer)\nEnd Extension\n",
           "Module OddModule\n  Note: constantCount is 3 but no list was read (null list or count below 1)\n"
           "  Method Answer() as integer    [flags 0x4, readable]\nEnd Module\n",
           "  Announced plug-in interface version: 7\n",
           "    NoSuchEntryKWZ                   2 times, not offered by this host\n",
           "Problems the host noticed\n  a null class definition was registered\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
  }

  const json document = InspectJson("OddPlugin", "2010.029");
  // Two entries in "classes": OddThing, and a second entry for the null class definition, which is
  // still listed.
  ASSERT_EQ(document["classes"].size(), 2u);
  EXPECT_EQ(document["classes"][0]["constants"][0]["declaration"], "kOdd = \"a \\ b\"");
  EXPECT_EQ(document["classes"][0]["properties"][1]["instanceOffset"], 4);
  // Only the host-stored property has an instance offset. The function-accessed one gets JSON
  // null.
  EXPECT_EQ(document["classes"][0]["properties"][0]["instanceOffset"], nullptr);
  EXPECT_EQ(document["classes"][1]["nullDefinition"], true);
  EXPECT_EQ(document["problems"], json({"a null class definition was registered"}));
}

// The version resource: our DLLs carry the project's version (on Windows, read
// through the system's version API); a library without one shows none.
struct VersionResourceCase {
  // The plug-in's base name. The ".dll" file name and the ProductName string are derived from it.
  const char* plugin;
  // Whether this build's library is expected to carry a version resource at all.
  bool hasVersion;  // in this build's form of the library
};

class InspectVersionResource : public testing::TestWithParam<VersionResourceCase> {};

TEST_P(InspectVersionResource, ShowsTheProjectVersionOrNone) {
  const std::string plugin = GetParam().plugin;
  // Both forms are read from the same library, so the text and the JSON must agree.
  const std::string text = InspectText(plugin);
  const json document = InspectJson(plugin, "2010.029");
  if (!GetParam().hasVersion) {
    EXPECT_NE(text.find("\nVersion resource: none\n"), std::string::npos) << text;
    EXPECT_EQ(document["version"], nullptr);
    return;
  }
  // The resource's four-part versions are KWZ_VERSION with ".0" appended, so a version of 1.2.3 is
  // expected as 1.2.3.0. The string table keeps KWZ_VERSION unchanged.
  const std::string numbers = std::string(KWZ_VERSION) + ".0";
  EXPECT_NE(text.find("\nVersion resource: file version " + numbers + ", product version " + numbers + "\n"),
            std::string::npos)
      << text;
  // String names are padded to 18 columns. Each line must stand alone between newlines.
  for (const std::string& line : {"  ProductName       " + plugin, "  ProductVersion    " + std::string(KWZ_VERSION),
                                  "  FileVersion       " + std::string(KWZ_VERSION),
                                  "  OriginalFilename  " + plugin + ".dll", "  InternalName      " + plugin}) {
    EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << text;
  }
  const json& version = document["version"];
  EXPECT_EQ(version["fileVersion"], numbers);
  EXPECT_EQ(version["productVersion"], numbers);
  EXPECT_EQ(version["strings"]["ProductName"], plugin);
  EXPECT_EQ(version["strings"]["ProductVersion"], KWZ_VERSION);
  EXPECT_EQ(version["strings"]["OriginalFilename"], plugin + ".dll");
  // Only checked as non-empty, since its wording is not fixed here.
  EXPECT_NE(version["strings"]["FileDescription"], "");
}

#if defined(_WIN32)
constexpr bool kDeliverablesCarryVersions = true;
#else
constexpr bool kDeliverablesCarryVersions = false;  // ELF libraries have no version resource
#endif

// FrameProbe is expected to have no version resource on either build.
INSTANTIATE_TEST_SUITE_P(Plugins, InspectVersionResource,
                         testing::Values(VersionResourceCase{"Veilpix", kDeliverablesCarryVersions},
                                         VersionResourceCase{"Tillbridge", kDeliverablesCarryVersions},
                                         VersionResourceCase{"FrameProbe", false}),
                         [](const testing::TestParamInfo<VersionResourceCase>& test) {
                           return std::string(test.param.plugin);
                         });

// A Windows DLL read without loading it (inspect --no-load, on both builds; natively
// also without it): what its bytes say, as text and JSON.
TEST(InspectWindowsImage, ShowsMachineExportsImportsAndVersionWithoutLoading) {
  // The image is written into a scratch folder so the check at the end can see whether the tool
  // wrote anything beside it.
  ScratchFolder folder;
  const std::string path = folder.Path("Plugin.dll");
  pebuilder::Image image;
  image.exports = {"REALPluginMain"};
  image.imports = {"KERNEL32.dll", "GDI32.dll"};
  image.versionBlock = pebuilder::VersionBlock(
      0x00020003, 0x00040005,
      {{"040904B0", {{"CompanyName", "Nobody"}, {"ProductName", "Plugin"}, {"FileVersion", "2.3.4"}}}});
  // Only bytes are written. The tool must read the file without running any of it.
  plughosttest::WriteFile(path, pebuilder::Build(image).bytes);

  const plughosttest::ToolRun text = RunTool({"inspect", path, "--no-load"});
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* line : {"A 32-bit Windows DLL (machine i386), read without loading it: none of its code was run.\n",
                           "\n  Exports: REALPluginMain\n", "\n  Imports from: KERNEL32.dll, GDI32.dll\n",
                           "\nVersion resource: file version 2.3.4.5, product version 2.3.4.5\n",
                           // in the order Windows' properties show them, not the file's
                           "\n  ProductName       Plugin\n  FileVersion       2.3.4\n  CompanyName       Nobody\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text.out;
  }

  const plughosttest::ToolRun run = RunTool({"inspect", path, "--json", "--no-load"});
  ASSERT_EQ(run.status, 0) << run.err;
  // This parse throws on bad output, which fails the test.
  const json document = json::parse(run.out);
  EXPECT_EQ(document["windowsImage"], json({{"machine", "i386"},
                                            {"bits", 32},
                                            {"dll", true},
                                            {"exports", {"REALPluginMain"}},
                                            {"imports", {"KERNEL32.dll", "GDI32.dll"}}}));
  EXPECT_EQ(document["version"]["fileVersion"], "2.3.4.5");
  EXPECT_EQ(document["version"]["strings"],
            json({{"ProductName", "Plugin"}, {"FileVersion", "2.3.4"}, {"CompanyName", "Nobody"}}));
  // The tool must leave no extra files next to the image it read.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"Plugin.dll"});

#if !defined(_WIN32)
  // This build loads native libraries only: without --no-load it shows the same.
  EXPECT_EQ(RunTool({"inspect", path}).out, text.out);
#endif
}

// Machine 0x8664 with PE32+ is expected as a 64-bit x86-64 DLL. Without imports or a version
// block, the text says none for both.
TEST(InspectWindowsImage, A64BitDllWithoutResourcesShowsNoVersion) {
  ScratchFolder folder;
  const std::string path = folder.Path("Wide.dll");
  pebuilder::Image image;
  image.machine = 0x8664;
  image.pe32Plus = true;
  image.exports = {"Alpha", "Beta"};
  plughosttest::WriteFile(path, pebuilder::Build(image).bytes);
  const plughosttest::ToolRun run = RunTool({"inspect", path, "--no-load"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line : {"A 64-bit Windows DLL (machine x86-64)", "\n  Exports: Alpha, Beta\n",
                           "\n  Imports from: none\n", "\nVersion resource: none\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
  }
}

}  // namespace
