#include "json_lines/json_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace pascals {
namespace {

// A line is written into room the caller made beforehand, so no record may take more than
// max_line_size says: every symbol with its widest values, every text byte escaped, and a file
// name of bytes that are escaped too.
TEST(JsonLines, NoLineIsLongerThanItsRoom) {
  const std::string escaped_text(79, '\x01');
  constexpr std::int32_t widest_int = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t widest_offset = std::numeric_limits<std::int64_t>::min();
  const Place widest{widest_int, widest_int, widest_offset};
  for (const std::size_t file_length : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
    const std::string file(file_length, '\x7f');
    const std::size_t room = max_line_size(file_length);
    std::string line(2 * room, '\0');
    for (int kind = 0; kind < symbol_count; ++kind) {
      SymbolRecord record;
      record.symbol = static_cast<Symbol>(kind);
      record.first = record.last = widest;
      record.end_offset = widest_offset;
      record.int_value = widest_int;
      record.real_value = -1.2345678901234567e-300;
      record.text = escaped_text;
      record.reserved = true;
      const char* end = write_symbol_line(line.data(), record, file);
      EXPECT_LE(static_cast<std::size_t>(end - line.data()), room)
          << symbol_name_text(record.symbol) << " with a name of " << file_length;
      EXPECT_EQ(end[-1], '\n');
    }
    const MarkRecord mark{widest_int, widest, false, widest, widest, widest_offset, true};
    EXPECT_LE(static_cast<std::size_t>(write_mark_line(line.data(), mark, file) - line.data()),
              room);
  }
}

TEST(JsonLines, AppendedLinesAreTheWrittenOnes) {
  SymbolRecord record;
  record.symbol = Symbol::stringt;
  record.text = "it's";
  record.int_value = 4;
  std::string appended = "before\n";
  append_symbol_line(appended, record);
  append_mark_line(appended, MarkRecord{38, {1, 2, 3}, true});
  EXPECT_EQ(appended,
            "before\n"
            R"({"kind":"symbol","symbol":"stringt","line":0,"column":0,"end_line":0,)"
            R"("end_column":0,"offset":0,"end_offset":0,"text":"it's","length":4,)"
            R"("source_line":1,"byte_column":1,"end_source_line":1,"end_byte_column":1})"
            "\n"
            R"({"kind":"mark","number":38,"line":1,"column":2,"offset":3,"shown":true,)"
            R"("source_line":2,"byte_column":4,"span_source_line":1,"span_byte_column":1,)"
            R"("span_end_source_line":1,"span_end_byte_column":1,"span_offset":0,)"
            R"("span_end_offset":0,"marks_next_symbol":false})"
            "\n");
}

// A file's name is written as the name it is: its UTF-8 as it stands, every other byte as a byte
// of source text is written, and control characters escaped either way.
TEST(JsonLines, FileNamesKeepTheirUtf8) {
  const std::pair<std::string_view, std::string_view> names[] = {
      {"a.pas", R"("a.pas")"},
      {"n\xC3\xA9.pas", "\"n\xC3\xA9.pas\""},        // e acute as UTF-8
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // U+1F600
      {"\xE9", "\"\xC3\xA9\""},                      // a lone Latin-1 byte
      {"\xC2\x85\xC2\xA0", R"("\u0085)"
                           "\xC2\xA0\""},                              // C1 escaped, U+00A0 kept
      {"\xC0\x80", "\"\xC3\x80\\u0080\""},                             // overlong: two bytes
      {"\xED\xA0\x80", "\"\xC3\xAD\xC2\xA0\\u0080\""},                 // a surrogate: three
      {"\xF4\x90\x80\x80", "\"\xC3\xB4\\u0090\\u0080\\u0080\""},       // past U+10FFFF
      {"\xE2\x82", "\"\xC3\xA2\\u0082\""},                             // cut short
      {"\xE0\x9F\xBF", "\"\xC3\xA0\\u009f\xC2\xBF\""},                 // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", "\"\xC3\xB0\\u008f\xC2\xBF\xC2\xBF\""},     // overlong, four
      {"\xC1\x80", "\"\xC3\x81\\u0080\""},                             // overlong, two
      {"\xF5\xFF", "\"\xC3\xB5\xC3\xBF\""},                            // never a lead
      {"\xC3\xA9\xF0\x9F\x98", "\"\xC3\xA9\xC3\xB0\\u009f\\u0098\""},  // cut at the end
      {"\x01\"\\", R"("\u0001\"\\")"},
  };
  for (const auto& [name, written] : names) {
    std::string line(max_line_size(name.size()), '\0');
    const MarkRecord mark;
    const char* end = write_mark_line(line.data(), mark, name);
    const std::string_view text(line.data(), static_cast<std::size_t>(end - line.data()));
    const std::string key = R"("file":)" + std::string(written) + ",";
    EXPECT_NE(text.find(key), std::string_view::npos) << text;
  }
}

}  // namespace
}  // namespace pascals
