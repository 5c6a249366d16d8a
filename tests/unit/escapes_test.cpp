/*
 * Table-driven checks of two escapers: append_hex_escaped, which shows bytes as \xNN text, and
 * append_json_string, which writes a quoted JSON string. A table row pairs input bytes and a form
 * with the exact text expected. The last test instead runs write_json_byte over the 256 byte
 * values in three forms and bounds the length of the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "escapes/hex_escapes.h"
#include "escapes/json_string.h"

namespace pascals::escapes {
namespace {

struct HexCase {
  // With lines set, line feeds and backslashes stay as they are, and a quote stays bare even if
  // the form names it.
  std::string_view bytes;
  HexForm form;
  std::string_view shown;
};

TEST(HexEscapes, EachFormShowsItsBytes) {
  const HexCase cases[] = {
      {"plain text", {}, "plain text"},
      {"a\\b", {}, R"(a\\b)"},
      {"\"q\"", {}, "\"q\""},
      {"\"q\"", {.quote = '"'}, R"(\"q\")"},
      {"`s`", {.quote = '`'}, R"(\`s\`)"},
      {"\n\r\t\x1b\x7f\x80\xff", {}, R"(\x0a\x0d\x09\x1b\x7f\x80\xff)"},
      {"one\ntwo\\\r", {.lines = true}, "one\ntwo\\\\x0d"},
      {"\"q\"\xe9", {.lines = true, .quote = '"'}, "\"q\"\\xe9"},
  };
  for (const HexCase& c : cases) {
    // The string starts non-empty, so an escaper that replaced its output instead of appending
    // would fail.
    std::string out = "<";
    append_hex_escaped(out, c.bytes, c.form);
    EXPECT_EQ(out, "<" + std::string(c.shown)) << c.shown;
  }
}

struct JsonCase {
  std::string_view bytes;
  JsonForm form;
  std::string_view json;
};

constexpr JsonForm code_points{.short_line_feed = true, .high = HighBytes::code_points};
constexpr JsonForm c1_escaped{.high = HighBytes::c1_escaped};
constexpr JsonForm ascii{.high = HighBytes::escaped};

TEST(JsonString, EachFormWritesItsBytes) {
  const JsonCase cases[] = {
      {"", ascii, R"("")"},
      {"a\"b\\c", ascii, R"("a\"b\\c")"},
      {"\n\x01\x1f\x7f", code_points, R"("\n\u0001\u001f\u007f")"},
      {"\n\x01\x1f\x7f", c1_escaped, R"("\u000a\u0001\u001f\u007f")"},
      {"\x80\x9f\xa0\xff", code_points, "\"\xC2\x80\xC2\x9F\xC2\xA0\xC3\xBF\""},
      {"\x80\x9f\xa0\xff", c1_escaped, "\"\\u0080\\u009f\xC2\xA0\xC3\xBF\""},
      {"\x80\x9f\xa0\xff", ascii, R"("\u0080\u009f\u00a0\u00ff")"},
  };
  for (const JsonCase& c : cases) {
    std::string out = "[";
    append_json_string(out, c.bytes, c.form);
    EXPECT_EQ(out, "[" + std::string(c.json)) << c.json;
  }
}

// No byte takes more than the room a caller makes for it, in any form.
TEST(JsonString, NoByteTakesMoreThanItsRoom) {
  for (const JsonForm form : {code_points, c1_escaped, ascii}) {
    for (int byte = 0; byte < 256; ++byte) {
      // Twice the room, so that a byte taking a little too much fails the check below instead of
      // writing past the array.
      char room[2 * json_byte_room] = {};
      const char* end = write_json_byte(room, static_cast<unsigned char>(byte), form);
      EXPECT_GE(end - room, 1) << byte;
      EXPECT_LE(static_cast<std::size_t>(end - room), json_byte_room) << byte;
    }
  }
}

}  // namespace
}  // namespace pascals::escapes
