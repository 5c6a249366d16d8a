#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comparison/line_records.h"
#include "pascals/listing_form.h"

// A names line taken apart: the names, each followed by a blank, and the marks, " ****" opening
// them and each a caret after blanks and a number. The reference's tokens are made from the
// records of its source line; a received line is taken apart leniently, whatever it holds.
namespace pascals::comparison {

enum class TokenKind : std::uint8_t {
  name,        // a symbol's name, or any other run of bytes that is not a mark
  marks_open,  // the asterisks of " ****"
  mark,        // a caret and its number
};

struct NameToken {
  TokenKind kind = TokenKind::name;
  std::string_view text;     // a name's bytes; the asterisks; a mark's digits
  int blanks_before = 0;     // the blanks before it, not counting the blank that ends a name
  bool blank_after = false;  // a name followed by its blank
  int number = -1;           // a mark's number; -1 when no digit follows the caret
  int digits = 0;            // how many digits a mark's number is written with
  int record = -1;           // a reference token's record, in its line's records
  std::size_t start = 0;     // where its blanks begin on the line
};

// What the listing writes for `records`: for each symbol its name and a blank, for each shown
// mark the caret after as many blanks as its column lies past the previous mark's end (past
// " ****" for the first), and its number in width 2; a dropped mark writes nothing.
std::vector<NameToken> expected_tokens(const std::vector<KeptRecord>& records);

// A received names line taken apart: runs of asterisks, carets with the digits after them, and
// every other run of bytes up to a blank, a caret or an asterisk as a name. A run that is no
// symbol's name but is several written together ("colonegl") is taken as those names.
struct ReceivedTokens {
  std::vector<NameToken> tokens;
  int trailing_blanks = 0;  // blanks after the last token that no name takes
};
ReceivedTokens received_tokens(std::string_view line);

// The line the tokens make.
std::string rendered_line(const std::vector<NameToken>& tokens);

// Both lines from the start of token `first` on (its blanks included), quoted one above the
// other: for a difference in the blanks, where the tokens themselves agree.
void append_written(std::string& out, std::string_view expected_line,
                    const std::vector<NameToken>& expected, std::string_view received_line,
                    const std::vector<NameToken>& received, std::size_t first);

// Both tokens write the same bytes.
bool same_token(const NameToken& a, const NameToken& b);

// Both tokens are the same name, the same mark's number or both open the marks, whatever blanks
// stand around them.
bool same_item(const NameToken& a, const NameToken& b);

// A name that is a symbol's.
bool symbol_name(std::string_view text);

// Where the two sequences agree again after they part at `first`: expected's tokens [first,
// expected_end) stand where received has [first, received_end).
struct Realignment {
  std::size_t expected_end = 0;
  std::size_t received_end = 0;
};
Realignment realign(const std::vector<NameToken>& expected, const std::vector<NameToken>& received,
                    std::size_t first);

// A token as the aligned sequences show it: a name, "****", "^21".
void append_token(std::string& out, const NameToken& token);

// Tokens [first, end) shown with a blank between them.
void append_tokens(std::string& out, const std::vector<NameToken>& tokens, std::size_t first,
                   std::size_t end);

// Both sequences from `first` on, one above the other, the parted tokens and each later pair
// in a column of their own:
//   expected: becomes   intcon semicolon
//   received: colon egl intcon semicolon
void append_aligned(std::string& out, const std::vector<NameToken>& expected,
                    const std::vector<NameToken>& received, std::size_t first,
                    const Realignment& parted);

}  // namespace pascals::comparison
