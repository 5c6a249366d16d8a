#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "pascals/language.h"
#include "pascals/symbols.h"

// What the scanner finds, as data: a record for every symbol whose name the listing prints and
// for every error mark, in the order the listing writes them, and one for the end of the source.
namespace pascals {

// A character's place, in the listing's terms and in the source's.
struct Place {
  std::int32_t line = 0;         // the number the listing gives the line holding it, from 0
  std::int32_t column = 0;       // its position in that line as listed: tabs expanded, control
                                 // characters dropped; from 1
  std::int64_t offset = 0;       // its first byte, counted from the source's first byte
  std::int64_t line_offset = 0;  // the first byte of the line holding it

  // Its line as an editor counts it, from 1: CR LF, a lone CR and a lone LF each end a line.
  constexpr std::int64_t source_line() const { return std::int64_t{line} + 1; }
  // Its first byte's place in its line, from 1: every byte counts one, a tab and a control
  // character included, and a byte from 128 on is one whatever encoding the source is in.
  constexpr std::int64_t byte_column() const { return offset - line_offset + 1; }

  friend bool operator==(const Place&, const Place&) = default;
};

// A symbol as a value the caller keeps: the record without its texts, which live only as long as
// the record. Trivially copyable; its spelling is the source's bytes from first.offset to
// end_offset (source_spelling).
struct Token {
  Symbol symbol = Symbol::intcon;
  bool reserved = false;        // a reserved word
  Place first{};                // its first character
  Place last{};                 // its last character
  std::int64_t end_offset = 0;  // just past its last byte
  std::int32_t int_value = 0;   // as in SymbolRecord
  double real_value = 0.0;      // as in SymbolRecord

  friend bool operator==(const Token&, const Token&) = default;
};

// The bytes of `source` a token was scanned from, as written: for a source held in memory, valid
// as long as it is; empty when the token lies outside it.
constexpr std::string_view source_spelling(std::string_view source, const Token& token) {
  const auto first = static_cast<std::size_t>(token.first.offset);
  const auto end = static_cast<std::size_t>(token.end_offset);
  if (token.first.offset < 0 || first > end || end > source.size()) return {};
  return source.substr(first, end - first);
}

struct SymbolRecord {
  Symbol symbol = Symbol::intcon;
  Place first;                  // its first character
  Place last;                   // its last character
  std::int64_t end_offset = 0;  // just past its last byte
  // intcon: its value; realcon: its integer part; charcon: the character's code; stringt: its
  // length. 0 after a number out of range, and for every other symbol.
  std::int32_t int_value = 0;
  // realcon: its value (infinite when too large for a double); 0 for every other symbol.
  double real_value = 0.0;
  // ident and the reserved words: the kept characters (at most 10, lower case); charcon and
  // stringt: the kept characters (at most 79); empty for every other symbol. Valid until the
  // next record is asked for (or, in a handler, during the call).
  std::string_view text;
  bool reserved = false;  // a reserved word
  // Its characters whole, as the scanner read them: every character of a word in
  // its own case, a literal's quotes and doubled quotes, a tab as the blanks it is listed as, a
  // line end as one LF; control characters dropped. Valid as `text` is, for every kind of source.
  std::string_view spelling{};

  // The record as a value to keep.
  constexpr Token token() const {
    return {symbol, reserved, first, last, end_offset, int_value, real_value};
  }

  // Equal when every field is, the texts compared by their characters.
  friend bool operator==(const SymbolRecord&, const SymbolRecord&) = default;
};

struct MarkRecord {
  int number = 0;     // 21, 24 or 38: mark_name and mark_text tell what each stands for
  Place place;        // the caret's line and column; the offset of the character current then
  bool shown = true;  // false when the listing drops it: too close to the previous mark
  // What it marks: mark 21 its number, mark 38 its empty literal (each the symbol whose record
  // comes next, after the step's other marks), mark 24 its one character.
  Place first{};                   // the first character
  Place last{};                    // the last character
  std::int64_t end_offset = 0;     // just past its last byte
  bool marks_next_symbol = false;  // 21 and 38: the next SymbolRecord is the literal marked

  friend bool operator==(const MarkRecord&, const MarkRecord&) = default;
};

// How a scan ended. `number` is 0 when the source was scanned to its end; otherwise the number
// the console program's run-time error report gives (its own numbering, not the system's: pass
// it to status_text, not to strerror), and `system_error` the system's own code behind it (an
// errno on POSIX hosts), or 0 when the failure was not the system's. The numbers:
//   2    no such file                         3    a directory on the path does not exist
//   4    too many open files                  5    access refused, or the path is a directory
//   12   out of memory (8 on Windows)         75   a line of more positions than can be counted
//   101  the listing could not be written     162  an input/output error
// and any other number is the system's own code of the failed open or read, but for the library's
// own two, far above any system code:
//   1000 a handler called next() or scan() of the scanner it was called from: the scan ended
//   1001 the scanner was moved from: its scan goes on in the scanner it was moved to
inline constexpr int status_reentered = 1000;
inline constexpr int status_moved_from = 1001;

struct ScanStatus {
  int number = 0;
  int system_error = 0;

  bool ok() const { return number == 0; }
  friend bool operator==(const ScanStatus&, const ScanStatus&) = default;
};

// What the end of the source cut off: nothing, a comment or a quoted literal. A symbol cut off
// has no record, as the listing prints no name for it.
enum class LeftOpen : std::uint8_t { nothing, comment, string };

// The end of the source, or of the scan when it failed.
struct EndRecord {
  // The last listed line's line end: its line, its position and the offset just past the last
  // byte read (where a Ctrl-Z at a line start stood, or the source's length); line 0, column 0
  // for a source with no line.
  Place place;
  LeftOpen left_open = LeftOpen::nothing;
  ScanStatus status;

  friend bool operator==(const EndRecord&, const EndRecord&) = default;
};

// One record as the pull form gives it.
using Record = std::variant<SymbolRecord, MarkRecord, EndRecord>;

// Receives the records as they are found. Either function may be null.
struct RecordHandlers {
  void* context = nullptr;
  void (*symbol)(void* context, const SymbolRecord& record) = nullptr;
  void (*mark)(void* context, const MarkRecord& record) = nullptr;
};

}  // namespace pascals
