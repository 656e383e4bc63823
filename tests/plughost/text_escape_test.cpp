// ShownText, ShownPath and the UTF-8 helpers beside them, over a table of strings
// a plug-in may register: what the terminal is shown and what JSON receives. And
// JsonText, which writes every JSON document: invalid UTF-8 replaced and listed.
#include <gtest/gtest.h>

#include <json.hpp>
#include <string>
#include <vector>

#include "common/json_document.h"
#include "common/text_escape.h"

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string shown;     // ShownText
  std::string replaced;  // ValidUtf8 ("" when the text is valid: it must pass unchanged)
};

const std::string kFffd = "\xEF\xBF\xBD";

std::vector<EscapeCase> Cases() {
  return {
      {"plain", "Make() as OddThing", "Make() as OddThing", ""},
      {"empty", "", "", ""},
      {"backslash_doubled", "a \\ b", "a \\\\ b", ""},
      {"line_ends_and_tab", "a\nb\rc\td", "a\\nb\\rc\\td", ""},
      {"escape_sequence", "\x1B[2Jx", "\\x1B[2Jx", ""},
      {"nul_inside", std::string("a\0b", 3), "a\\x00b", ""},
      {"bell_and_unit_separator", "\x07\x1F", "\\x07\\x1F", ""},
      {"delete", "a\x7F", "a\\x7F", ""},
      {"last_printable_ascii", " ~", " ~", ""},
      {"two_byte_letter", "caf\xC3\xA9", "caf\xC3\xA9", ""},
      {"three_byte_euro", "\xE2\x82\xAC", "\xE2\x82\xAC", ""},
      {"four_byte_emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
      {"last_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", ""},
      {"replacement_character_itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD", ""},
      {"c1_first", "\xC2\x80", "\\u{0080}", ""},
      {"c1_next_line",
       "a\xC2\x85"
       "b",
       "a\\u{0085}b", ""},
      {"c1_last", "\xC2\x9F", "\\u{009F}", ""},
      {"no_break_space_after_c1", "\xC2\xA0", "\xC2\xA0", ""},
      {"right_to_left_override",
       "\xE2\x80\xAE"
       "abc",
       "\\u{202E}abc", ""},
      {"isolates", "\xE2\x81\xA6\xE2\x81\xA9", "\\u{2066}\\u{2069}", ""},
      {"arabic_letter_mark", "\xD8\x9C", "\\u{061C}", ""},
      {"line_separator",
       "a\xE2\x80\xA8"
       "b",
       "a\\u{2028}b", ""},
      {"paragraph_separator", "\xE2\x80\xA9", "\\u{2029}", ""},
      {"lone_continuation", "a\x80", "a\\x80", "a" + kFffd},
      {"byte_ff", "\xFF", "\\xFF", kFffd},
      {"overlong_slash", "\xC0\xAF", "\\xC0\\xAF", kFffd + kFffd},
      {"overlong_three_bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF", kFffd + kFffd + kFffd},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", kFffd + kFffd + kFffd},
      {"past_last_code_point", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", kFffd + kFffd + kFffd + kFffd},
      {"cut_at_the_end", "a\xE2\x82", "a\\xE2\\x82", "a" + kFffd + kFffd},
      {"cut_before_ascii",
       "\xE2\x82"
       "A\n",
       "\\xE2\\x82A\\n", kFffd + kFffd + "A\n"},
      {"lead_then_lead", "\xC3\xC3\xA9", "\\xC3\xC3\xA9", kFffd + "\xC3\xA9"},
  };
}

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, ShownTextAndValidUtf8) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(plughost::ShownText(c.text), c.shown);
  const bool valid = c.replaced.empty();
  EXPECT_EQ(plughost::IsValidUtf8(c.text), valid);
  EXPECT_EQ(plughost::ValidUtf8(c.text), valid ? c.text : c.replaced);
  // A path differs in its backslashes alone.
  std::string path = c.shown;
  for (size_t at = path.find("\\\\"); at != std::string::npos; at = path.find("\\\\", at + 1)) path.erase(at, 1);
  EXPECT_EQ(plughost::ShownPath(c.text), path);
}

INSTANTIATE_TEST_SUITE_P(Cases, Escape, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<EscapeCase>& test) { return test.param.name; });

// Every string of one or two bytes: what ShownText writes is valid UTF-8 (as
// nlohmann's writer judges it) with no control character, and ValidUtf8 agrees
// with IsValidUtf8.
TEST(Escape, AnyTwoBytesAreShownSafely) {
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string text(1, static_cast<char>(first));
      if (second >= 0) text += static_cast<char>(second);
      const std::string shown = plughost::ShownText(text);
      for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << first << " " << second << ": " << shown;
      }
      ASSERT_NO_THROW((void)nlohmann::json(shown).dump()) << first << " " << second;
      const std::string valid = plughost::ValidUtf8(text);
      ASSERT_NO_THROW((void)nlohmann::json(valid).dump()) << first << " " << second;
      ASSERT_EQ(valid == text, plughost::IsValidUtf8(text)) << first << " " << second;
    }
  }
}

// JsonText: valid strings byte for byte (control characters as JSON escapes),
// invalid ones replaced and listed by their pointer, with what the text shows.
TEST(JsonText, ReplacesAndListsInvalidUtf8) {
  plughost::Json document = {
      {"name", "ok \x1B[2J\n"}, {"list", {"fine", "bad\xFF"}}, {"nested", {{"a/b", "\xC0\xAF"}, {"n", 5}}}};
  const nlohmann::json written = nlohmann::json::parse(plughost::JsonText(document));
  EXPECT_EQ(written["name"], "ok \x1B[2J\n");
  EXPECT_EQ(written["list"], nlohmann::json({"fine", "bad" + kFffd}));
  EXPECT_EQ(written["nested"], nlohmann::json({{"a/b", kFffd + kFffd}, {"n", 5}}));
  EXPECT_EQ(written["invalidUtf8"], nlohmann::json::array({{{"at", "/list/1"}, {"shown", "bad\\xFF"}},
                                                           {{"at", "/nested/a~1b"}, {"shown", "\\xC0\\xAF"}}}));
}

TEST(JsonText, ListsNothingWhenEveryStringIsValid) {
  const nlohmann::json written = nlohmann::json::parse(plughost::JsonText({{"name", "caf\xC3\xA9"}}));
  EXPECT_EQ(written["name"], "caf\xC3\xA9");
  EXPECT_EQ(written["invalidUtf8"], nlohmann::json::array());
}

// A key is plughost's own word: one that is not UTF-8 is a fault of plughost,
// refused instead of written.
TEST(JsonText, RefusesAKeyThatIsNotUtf8) {
  EXPECT_THROW((void)plughost::JsonText({{"bad\xFF", 1}}), nlohmann::json::type_error);
}

}  // namespace
