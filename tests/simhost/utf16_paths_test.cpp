// Paths between UTF-8 and UTF-16: each table row converts both ways (or, for a
// byte sequence that is not UTF-8, one way, to U+FFFD for each byte that starts
// no well-formed sequence).
#include <gtest/gtest.h>

#include <string>

#include "simhost/utf16_paths.h"

namespace {

struct Conversion {
  const char* name;
  std::string utf8;
  std::u16string utf16;
  bool bothWays;
};

const Conversion kConversions[] = {
    {"ascii", "C:\\Bilder\\a.png", u"C:\\Bilder\\a.png", true},
    {"two_bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
    {"three_bytes", "\xE6\x97\xA5\xE2\x82\xAC", u"\u65E5\u20AC", true},
    {"four_bytes_as_a_surrogate_pair", "\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}, true},
    {"last_code_point", "\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}, true},
    {"lone_lead_surrogate", "a\xED\xA0\x80z", std::u16string{u'a', 0xD800, u'z'}, true},
    {"lone_trail_surrogate", "\xED\xBF\xBF", std::u16string{0xDFFF}, true},
    {"trail_before_lead", "\xED\xB0\x80\xED\xA0\x80", std::u16string{0xDC00, 0xD800}, true},
    {"stray_continuation_byte", "a\x80z", u"a\uFFFDz", false},
    {"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"past_the_last_code_point", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"cut_short", "\xE6\x97", u"\uFFFD\uFFFD", false},
};

class Utf16Paths : public testing::TestWithParam<Conversion> {};

TEST_P(Utf16Paths, ConvertAsTheTableSays) {
  const Conversion& c = GetParam();
  EXPECT_EQ(simhost::Utf16FromUtf8(c.utf8), c.utf16);
  if (c.bothWays) {
    EXPECT_EQ(simhost::Utf8FromUtf16(c.utf16), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Utf16Paths, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& param) { return std::string(param.param.name); });

}  // namespace
