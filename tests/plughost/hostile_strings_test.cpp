// Hostile strings through every report: a plug-in whose names, declarations,
// constant values and looked-up entry name carry escape sequences, a line feed
// before a fake report line, bytes that are not UTF-8, a direction override and a
// megabyte-long declaration (hostile_strings_plugin.cpp), and command-line
// arguments with escape sequences echoed back. The text output holds no control
// character but its own line ends, no direction override, only valid UTF-8, and
// shows each hostile string escaped, the long one in full; every JSON document
// parses, keeps valid strings byte for byte, and replaces invalid UTF-8 with
// U+FFFD, listing each such string in invalidUtf8.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using plughosttest::PluginPath;
using plughosttest::RunTool;
using plughosttest::ToolRun;

// The plug-in's hostile pieces, as it registers them.
#define CLEAR_SCREEN "\x1B[2J"
#define SET_TITLE "\x1B]0;owned\x07"
#define FAKE_LINE "\nerror: class Fake: version: record version 1, this host reads version 9"
#define NOT_UTF8 "\xFF\xC0\xAF\xED\xA0\x80"
// ... as the text shows them.
#define CLEAR_SCREEN_SHOWN "\\x1B[2J"
#define SET_TITLE_SHOWN "\\x1B]0;owned\\x07"
#define FAKE_LINE_SHOWN "\\nerror: class Fake: version: record version 1, this host reads version 9"
#define NOT_UTF8_SHOWN "\\xFF\\xC0\\xAF\\xED\\xA0\\x80"
// ... and as JSON holds them: each of the six bytes is one U+FFFD.
#define NOT_UTF8_REPLACED "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"

const std::string kClassName = "Hostile" CLEAR_SCREEN "Class" FAKE_LINE;
const std::string kLongDeclaration = "Long" + std::string(1000000, 'A') + CLEAR_SCREEN "() as integer";
const std::string kLongShown = "Long" + std::string(1000000, 'A') + CLEAR_SCREEN_SHOWN "() as integer";
// An argument that would clear the screen and fake a line of call's report.
const std::string kHostileArgument = CLEAR_SCREEN "\nresult     fake";
const char kReply[] = "reply:" CLEAR_SCREEN NOT_UTF8 FAKE_LINE;

// Valid UTF-8, as nlohmann's writer judges it (not plughost's own code).
bool IsUtf8(const std::string& text) {
  try {
    (void)json(text).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// What a terminal must not receive: any control byte but the line feed, DEL, C1
// controls, direction overrides and line separators, or bytes that are not UTF-8.
void ExpectSafeForTheTerminal(const std::string& text, const char* stream) {
  SCOPED_TRACE(stream);
  EXPECT_TRUE(IsUtf8(text));
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
      ADD_FAILURE() << "control byte " << int{byte} << " at " << i << ": " << text.substr(i > 40 ? i - 40 : 0, 80);
      return;
    }
  }
  for (const char* hidden : {"\xE2\x80\xAE", "\xE2\x80\xA8", "\xC2\x85", "\xC2\x9B"}) {
    EXPECT_EQ(text.find(hidden), std::string::npos);
  }
  // A line feed of the plug-in's would start a line of its own.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(line.rfind("error: class Fake", 0), 0u) << line;
    EXPECT_NE(line.rfind("result     fake", 0), 0u) << line;
  }
}

// Every string invalidUtf8 lists is where it says, replaced; and the list names
// exactly the strings expected.
void ExpectReplacedAndListed(const json& document, const std::set<std::string>& expectedAt) {
  ASSERT_TRUE(document.contains("invalidUtf8")) << document;
  std::set<std::string> listed;
  for (const json& entry : document["invalidUtf8"]) {
    const std::string at = entry["at"];
    listed.insert(at);
    const json& value = document.at(json::json_pointer(at));
    ASSERT_TRUE(value.is_string()) << at;
    EXPECT_NE(value.get<std::string>().find("\uFFFD"), std::string::npos) << at;
    EXPECT_NE(entry["shown"].get<std::string>().find(NOT_UTF8_SHOWN), std::string::npos) << at;
  }
  EXPECT_EQ(listed, expectedAt);
}

void InspectJsonHolds(const json& document) {
  const json& hostile = document["classes"][0];
  EXPECT_EQ(hostile["name"], kClassName);
  EXPECT_EQ(hostile["superclass"], "Base" NOT_UTF8_REPLACED);
  EXPECT_EQ(hostile["properties"][0]["name"], "Tag" FAKE_LINE);
  EXPECT_EQ(hostile["properties"][0]["type"], "Integer" SET_TITLE);
  EXPECT_EQ(hostile["methods"][0]["declaration"], "Run(a as integer" NOT_UTF8_REPLACED ") as integer");
  EXPECT_EQ(hostile["methods"][1]["declaration"], kLongDeclaration);
  EXPECT_EQ(hostile["events"][0]["declaration"], "Changed\u202E(value as integer)");
  EXPECT_EQ(hostile["constants"][0]["declaration"], "kClear = \"" CLEAR_SCREEN "\"");
  EXPECT_EQ(document["host"]["lookups"][1]["entry"], "Entry" CLEAR_SCREEN NOT_UTF8_REPLACED FAKE_LINE);
  ExpectReplacedAndListed(document, {"/classes/0/superclass", "/classes/0/methods/0/declaration",
                                     "/classes/0/constants/1/declaration", "/host/lookups/1/entry"});
}

void CheckJsonHolds(const json& document) {
  bool named = false;
  for (const json& finding : document["findings"]) {
    named = named || finding["record"] == "class " + kClassName;
  }
  EXPECT_TRUE(named) << "no finding names the class as registered";
  EXPECT_GT(document["errors"].get<int>(), 0);
  std::set<std::string> expected;
  for (size_t i = 0; i < document["findings"].size(); ++i) {
    for (const char* field : {"record", "field", "message"}) {
      if (document["findings"][i][field].get<std::string>().find("\uFFFD") != std::string::npos) {
        expected.insert("/findings/" + std::to_string(i) + "/" + field);
      }
    }
  }
  EXPECT_FALSE(expected.empty()) << "no finding quotes the bytes that are not UTF-8";
  ExpectReplacedAndListed(document, expected);
}

void CallJsonHolds(const json& document) {
  // The argument as typed, then the host string made of it, by its label.
  EXPECT_EQ(document["arguments"][0]["value"], "\"" + kHostileArgument + "\", string#1 \"" + kHostileArgument + "\"");
  EXPECT_EQ(document["result"]["kind"], "string");
  EXPECT_EQ(document["result"]["value"], "reply:" CLEAR_SCREEN NOT_UTF8_REPLACED FAKE_LINE);
  std::set<std::string> expected = {"/result/text", "/result/value"};
  const json& trace = document["trace"];
  for (size_t i = 0; i < trace.size(); ++i) {
    for (size_t a = 0; a < trace[i]["arguments"].size(); ++a) {
      if (trace[i]["arguments"][a].get<std::string>().find("\uFFFD") != std::string::npos) {
        expected.insert("/trace/" + std::to_string(i) + "/arguments/" + std::to_string(a));
      }
    }
  }
  EXPECT_EQ(expected.size(), 3u) << "REALBuildString's bytes are traced";
  ExpectReplacedAndListed(document, expected);
}

struct HostileCase {
  const char* name;
  std::vector<std::string> args;  // "{hostile}" stands for the hostile plug-in's path
  int status;
  std::vector<std::string> shown;             // text: in the output or the message, escaped
  std::function<void(const json&)> document;  // JSON: what it must hold; null for text
};

std::string Hostile() { return PluginPath("HostileStrings"); }

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      {"inspect_text",
       {"inspect", "{hostile}"},
       0,
       {"\nClass Hostile" CLEAR_SCREEN_SHOWN "Class" FAKE_LINE_SHOWN " Inherits Base" NOT_UTF8_SHOWN "\n",
        "\n  Property Tag" FAKE_LINE_SHOWN " As Integer" SET_TITLE_SHOWN "    [",
        "\n  Method Run(a as integer" NOT_UTF8_SHOWN ") as integer    [", "\n  Method " + kLongShown + "    [",
        "\n  Event Changed\\u{202E}(value as integer)\n", "\n  Const kClear = \"" CLEAR_SCREEN_SHOWN "\"\n",
        "\n  Const kLine = \"a" FAKE_LINE_SHOWN "\"\n", "\n  Const kTitle = \"" SET_TITLE_SHOWN "\"\n",
        "\n    Entry" CLEAR_SCREEN_SHOWN NOT_UTF8_SHOWN FAKE_LINE_SHOWN " 1 time, not offered by this host\n"},
       nullptr},
      {"inspect_json", {"inspect", "{hostile}", "--json"}, 0, {}, &InspectJsonHolds},
      {"check_text",
       {"check", "{hostile}"},
       1,
       {"\nerror: class Hostile" CLEAR_SCREEN_SHOWN "Class" FAKE_LINE_SHOWN ": name: \"Hostile" CLEAR_SCREEN_SHOWN
        "Class" FAKE_LINE_SHOWN "\" is not a name\n",
        ": constants[1].declaration: \"kBad" NOT_UTF8_SHOWN " = 1\" does not parse"},
       nullptr},
      {"check_json", {"check", "{hostile}", "--json"}, 1, {}, &CheckJsonHolds},
      {"call_text",
       {"call", "{hostile}", "HostileKWZ.Reply", kHostileArgument},
       0,
       {"\nargument   text as string = \"" CLEAR_SCREEN_SHOWN "\\nresult     fake\", string#1 \"" CLEAR_SCREEN_SHOWN
        "\\nresult     fake\"\n",
        "\nresult     \"reply:" CLEAR_SCREEN_SHOWN NOT_UTF8_SHOWN FAKE_LINE_SHOWN "\"\n"},
       nullptr},
      {"call_json",
       {"call", "{hostile}", "HostileKWZ.Reply", kHostileArgument, "--json", "--trace"},
       0,
       {},
       &CallJsonHolds},
      {"call_suggests_a_hostile_name",
       {"call", "{hostile}", "HostileKWZ.Rep"},
       2,
       {"plughost: no registered member HostileKWZ.Rep; closest: HostileKWZ.Reply, HostileKWZ.Rep\\x1B\\n\n"},
       nullptr},
      {"call_echoes_a_hostile_argument",
       {"call", PluginPath("Tillbridge"), "SKMutablePaymentKWZ.quantity=" CLEAR_SCREEN "\n"},
       2,
       {"'" CLEAR_SCREEN_SHOWN "\\n' is not an integer\n"},
       nullptr},
  };
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileStrings : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileStrings, ShownEscapedInTextAndValidInJson) {
  const HostileCase& c = GetParam();
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) arg = arg == "{hostile}" ? Hostile() : arg;
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  ExpectSafeForTheTerminal(run.err, "standard error");
  EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  if (c.document) {
    const json document = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out.substr(0, 2000);
    c.document(document);
    return;
  }
  ExpectSafeForTheTerminal(run.out, "standard output");
  const std::string all = "\n" + run.out + run.err;
  for (const std::string& shown : c.shown) {
    EXPECT_NE(all.find(shown), std::string::npos) << "missing: " << shown.substr(0, 200) << "\nin:\n"
                                                  << all.substr(0, 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileStrings, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& test) { return test.param.name; });

}  // namespace
