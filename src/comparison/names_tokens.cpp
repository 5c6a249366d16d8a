/*
 * Turns kept records and a received line of text into sequences of the same token type, finds
 * where two sequences meet again after a difference, and writes that difference out as text.
 * Tokens built from records can be rendered back to a line, while tokens from a received line hold
 * views into it, so that line has to outlive them. Blanks belong to tokens, and each token's start
 * offset counts from its leading blanks, which ties the sequences to their lines. The realignment
 * found for a difference gives the aligned report its first column and the point from which both
 * sides advance in step.
 */
#include "comparison/names_tokens.h"

#include <algorithm>
#include <optional>

#include "comparison/byte_text.h"
#include "pascals/symbols.h"

namespace pascals::comparison {

namespace {

constexpr std::string_view asterisks = "****";
constexpr int number_width = 2;
// Bounds the value built from received digits: at most one more digit is added to a value within
// it, so the result never exceeds 999999, however long the digit run is.
constexpr int largest_number = 99999;
constexpr std::size_t realign_reach = 16;  // tokens skipped, both sequences together
constexpr std::size_t aligned_columns = 8;
constexpr std::size_t agreeing_tokens = 3;  // agreeing after a realignment, to trust it

// Divides by ten until one digit is left, so 123 goes to 12 and then 1 and gives 3. Zero counts as
// one digit.
int digit_count(int number) {
  int digits = 1;
  for (int rest = number; rest >= 10; rest /= 10) ++digits;
  return digits;
}

// The longest symbol's name that `text` begins with, or 0.
std::size_t name_prefix(std::string_view text) {
  std::size_t longest = 0;
  for (const std::string_view name : symbol_name_texts) {
    // Only a strictly longer match replaces the current one, so an empty name is never chosen and
    // 0 can only mean that no name fits.
    if (name.size() > longest && text.substr(0, name.size()) == name) longest = name.size();
  }
  return longest;
}

// How many names `run` is when it is symbols' names written together, or 0.
std::size_t written_together(std::string_view run) {
  // Takes the longest name each time and does not go back to try a shorter one. A remainder that
  // starts with no name makes the whole count 0, even after several matches.
  std::size_t names = 0;
  while (!run.empty()) {
    const std::size_t length = name_prefix(run);
    if (length == 0) return 0;
    run.remove_prefix(length);
    ++names;
  }
  return names;
}

void add_names(std::vector<NameToken>& tokens, std::string_view run, int blanks_before,
               bool blank_after) {
  // A run that does not split wholly into two or more names stays one token, so unknown text is
  // kept exactly as received.
  if (symbol_name(run) || written_together(run) < 2) {
    tokens.push_back({TokenKind::name, run, blanks_before, blank_after});
    return;
  }
  // The count above has already shown that every step finds a name, so each length is above zero
  // and the loop ends. Only the first piece keeps the blanks before the run, and only the last can
  // have the blank after it.
  while (!run.empty()) {
    const std::size_t length = name_prefix(run);
    const bool last = length == run.size();
    tokens.push_back({TokenKind::name, run.substr(0, length), blanks_before, last && blank_after});
    blanks_before = 0;
    run.remove_prefix(length);
  }
}

// A caret and the digits after it; `at` is past the caret, and is left past the digits.
NameToken received_mark(std::string_view line, std::size_t& at, int blanks_before) {
  NameToken mark{TokenKind::mark, {}, blanks_before};
  const std::size_t first = at;
  int value = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    // Further digits are passed over once the value is above the bound: 1234567 stops at 123456.
    // The digit count still covers all seven.
    if (value <= largest_number) value = value * 10 + (line[at] - '0');
    ++at;
  }
  mark.text = line.substr(first, at - first);
  mark.digits = static_cast<int>(mark.text.size());
  // A caret without digits leaves the number at the token's default, apart from a caret followed
  // by 0.
  if (mark.digits > 0) mark.number = value;
  return mark;
}

// The tokens at `expected_at` and `received_at` agree, or both sequences end there.
bool agree_after(const std::vector<NameToken>& expected, const std::vector<NameToken>& received,
                 std::size_t expected_at, std::size_t received_at) {
  // Positions past an end are refused first, so callers can offer any offset without checking it
  // against the sizes.
  if (expected_at > expected.size() || received_at > received.size()) return false;
  const bool expected_ended = expected_at == expected.size();
  const bool received_ended = received_at == received.size();
  if (expected_ended || received_ended) return expected_ended && received_ended;
  return same_item(expected[expected_at], received[received_at]);
}

// The sequences agree from `at` on, to both their ends or for `agreeing_tokens` tokens.
bool agree_on(const std::vector<NameToken>& expected, const std::vector<NameToken>& received,
              Realignment at) {
  for (std::size_t step = 0; step < agreeing_tokens; ++step) {
    if (!agree_after(expected, received, at.expected_end + step, at.received_end + step)) {
      return false;
    }
    // Both sequences end here, since the call above agreed. Going on would step past the ends and
    // turn this full agreement into a failure.
    if (at.expected_end + step == expected.size()) return true;
  }
  return true;
}

// The bytes a token takes on its line, its blanks included.
std::size_t written_length(const NameToken& token) {
  std::size_t length = static_cast<std::size_t>(token.blanks_before) + (token.blank_after ? 1 : 0);
  if (token.kind == TokenKind::mark) return length + 1 + static_cast<std::size_t>(token.digits);
  return length + token.text.size();
}

void pad(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

}  // namespace

bool symbol_name(std::string_view text) {
  for (const std::string_view name : symbol_name_texts) {
    if (name == text) return true;
  }
  return false;
}

std::vector<NameToken> expected_tokens(const std::vector<KeptRecord>& records) {
  std::vector<NameToken> tokens;
  int error_column = 0;  // past the last mark, as the listing counts its blanks
  for (std::size_t at = 0; at < records.size(); ++at) {
    const int record = static_cast<int>(at);
    if (const auto* symbol = std::get_if<SymbolRecord>(&records[at].record)) {
      tokens.push_back({TokenKind::name, symbol_name_text(symbol->symbol), 0, true, -1, 0, record});
      continue;
    }
    const auto& mark = std::get<MarkRecord>(records[at].record);
    // A mark that is not shown yields no token and leaves the column alone, so the next shown mark
    // is spaced as if this one were absent.
    if (!mark.shown) continue;
    // Zero stands for no mark shown so far, so the asterisks are added once, ahead of the first
    // shown mark.
    if (error_column == 0) {
      tokens.push_back({TokenKind::marks_open, asterisks, 1, false, -1, 0, record});
    }
    const int digits = digit_count(mark.number);
    // Short numbers are padded before the caret, not after it. For a first mark at column 10 with
    // number 7, this gives 1 blank, and the token gets 10 - 0 + 1 = 11 blanks before it.
    const int width_blanks = digits < number_width ? number_width - digits : 0;
    tokens.push_back({TokenKind::mark,
                      {},
                      mark.place.column - error_column + width_blanks,
                      false,
                      mark.number,
                      digits,
                      record});
    error_column = mark.place.column + caret_and_number;
  }
  // Starts are filled in once all tokens exist; each is the sum of the written lengths before it,
  // so it points at the token's leading blanks in the rendered line.
  std::size_t start = 0;
  for (NameToken& token : tokens) {
    token.start = start;
    start += written_length(token);
  }
  return tokens;
}

ReceivedTokens received_tokens(std::string_view line) {
  ReceivedTokens received;
  int blanks = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++blanks;
      ++at;
      continue;
    }
    const std::size_t first_token = received.tokens.size();
    // Steps back over the counted blanks, so a difference in blanks alone lies inside the text
    // from this offset on.
    const std::size_t start = at - static_cast<std::size_t>(blanks);
    if (line[at] == '*') {
      // A search that finds nothing gives the largest size value, which the minimum turns into the
      // end of the line.
      const std::size_t end = std::min(line.find_first_not_of('*', at), line.size());
      received.tokens.push_back({TokenKind::marks_open, line.substr(at, end - at), blanks});
      at = end;
    } else if (line[at] == '^') {
      ++at;
      received.tokens.push_back(received_mark(line, at, blanks));
    } else {
      const std::size_t end = std::min(line.find_first_of(" ^*", at), line.size());
      const bool blank_after = end < line.size() && line[end] == ' ';
      add_names(received.tokens, line.substr(at, end - at), blanks, blank_after);
      // One blank after a name is consumed as part of that name, as in the expected tokens. With
      // three blanks after a name, the next token therefore has two before it.
      at = blank_after ? end + 1 : end;
    }
    received.tokens[first_token].start = start;
    // A run may have added several names. Each later one starts where the text of the one before
    // ends, as only the last piece can carry a blank after it.
    for (std::size_t token = first_token + 1; token < received.tokens.size(); ++token) {
      const NameToken& before = received.tokens[token - 1];
      received.tokens[token].start =
          before.start + static_cast<std::size_t>(before.blanks_before) + before.text.size();
    }
    blanks = 0;
  }
  // Blanks at the end of the line have no token to belong to, so they are reported separately; a
  // single blank right after a final name is already in that name.
  received.trailing_blanks = blanks;
  return received;
}

std::string rendered_line(const std::vector<NameToken>& tokens) {
  std::string line;
  for (const NameToken& token : tokens) {
    line.append(static_cast<std::size_t>(token.blanks_before), ' ');
    if (token.kind == TokenKind::mark) {
      line += '^';
      if (token.number >= 0) append_number(line, token.number);
    } else {
      line += token.text;
    }
    if (token.blank_after) line += ' ';
  }
  return line;
}

// The strict comparison: layout counts as well as content, so 7 and 07 differ by their digits.
// Start offsets and record indexes are left out.
bool same_token(const NameToken& a, const NameToken& b) {
  if (a.kind != b.kind || a.blanks_before != b.blanks_before) return false;
  switch (a.kind) {
    case TokenKind::name:
      return a.text == b.text && a.blank_after == b.blank_after;
    case TokenKind::marks_open:
      return a.text == b.text;
    case TokenKind::mark:
      return a.number == b.number && a.digits == b.digits;
  }
  return false;
}

// The loose comparison used for realigning: blanks and digit counts are ignored, and two groups of
// asterisks match whatever their length. A spacing error thus does not hide that the same items
// follow.
bool same_item(const NameToken& a, const NameToken& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TokenKind::name) return a.text == b.text;
  if (a.kind == TokenKind::mark) return a.number == b.number;
  return true;
}

Realignment realign(const std::vector<NameToken>& expected, const std::vector<NameToken>& received,
                    std::size_t first) {
  // The fewest tokens skipped in all, and of those the most even split (a name changed for
  // another skips one of each), after which the sequences agree: for one token after an even
  // split, else on to their ends or for a few tokens; failing that, the first after which one
  // token agrees.
  std::optional<Realignment> one_agrees;
  // Starts at one skipped token, so `first` is taken to be where the sequences already differ.
  // With A B C against A X C and first 1, skipping one on either side finds no match, then one of
  // each reaches C in both and gives {2, 2}.
  for (std::size_t skipped = 1; skipped <= realign_reach; ++skipped) {
    // The spread keeps the parity of the total so that both halves are whole: 3 skipped tokens are
    // tried as 2 and 1, then as 3 and 0, each in both directions.
    for (std::size_t spread = skipped % 2; spread <= skipped; spread += 2) {
      const std::size_t more = (skipped + spread) / 2;
      const std::size_t fewer = (skipped - spread) / 2;
      for (const Realignment candidate :
           {Realignment{first + fewer, first + more}, Realignment{first + more, first + fewer}}) {
        if (!agree_after(expected, received, candidate.expected_end, candidate.received_end)) {
          continue;
        }
        // A name changed for another, one of each, needs only the next token to agree.
        const bool replaced = candidate.expected_end == candidate.received_end;
        if (replaced || agree_on(expected, received, candidate)) return candidate;
        // Remembered but not returned yet, since a single match may be chance and a larger skip
        // can still agree for longer.
        if (!one_agrees) one_agrees = candidate;
      }
    }
  }
  // Without any agreement within reach, everything left on both sides counts as differing.
  return one_agrees.value_or(Realignment{expected.size(), received.size()});
}

void append_written(std::string& out, std::string_view expected_line,
                    const std::vector<NameToken>& expected, std::string_view received_line,
                    const std::vector<NameToken>& received, std::size_t first) {
  const auto from = [first](const std::vector<NameToken>& tokens, std::string_view line) {
    // When one sequence has already ended at `first`, its part is the empty text at the end of the
    // line. Each token list must belong to the line passed with it, or the offsets point
    // elsewhere.
    return line.substr(first < tokens.size() ? tokens[first].start : line.size());
  };
  out += "  expected: ";
  append_quoted(out, from(expected, expected_line));
  out += "\n  received: ";
  append_quoted(out, from(received, received_line));
}

void append_token(std::string& out, const NameToken& token) {
  switch (token.kind) {
    case TokenKind::name:
    case TokenKind::marks_open:
      append_escaped(out, token.text, shown_bytes);
      return;
    case TokenKind::mark:
      out += '^';
      if (token.number >= 0) append_number(out, token.number);
      return;
  }
}

void append_tokens(std::string& out, const std::vector<NameToken>& tokens, std::size_t first,
                   std::size_t end) {
  for (std::size_t at = first; at < end && at < tokens.size(); ++at) {
    if (at > first) out += ' ';
    append_token(out, tokens[at]);
  }
}

void append_aligned(std::string& out, const std::vector<NameToken>& expected,
                    const std::vector<NameToken>& received, std::size_t first,
                    const Realignment& parted) {
  std::string upper = "  expected:";
  std::string lower = "  received:";
  const auto add_column = [&upper, &lower](std::string_view upper_text,
                                           std::string_view lower_text) {
    // Both lines are padded to one past the longer of the two, so a column starts at the same
    // place in each. After the 11-byte labels, "ab" over "c" starts at 12 and the next column at
    // 15.
    const std::size_t column = std::max(upper.size(), lower.size()) + 1;
    pad(upper, column);
    pad(lower, column);
    upper += upper_text;
    lower += lower_text;
  };
  std::string upper_text;
  std::string lower_text;
  append_tokens(upper_text, expected, first, parted.expected_end);
  append_tokens(lower_text, received, first, parted.received_end);
  // The first column holds all the tokens skipped on each side; a side that skipped none stays
  // blank there, which keeps the later columns paired.
  add_column(upper_text, lower_text);
  std::size_t e = parted.expected_end;
  std::size_t r = parted.received_end;
  // Goes on while either side has tokens, so the longer side is still shown after the other ends.
  // An index past its end is harmless, as each use compares it with the size first.
  for (std::size_t shown = 0;
       shown < aligned_columns && (e < expected.size() || r < received.size()); ++shown, ++e, ++r) {
    upper_text.clear();
    lower_text.clear();
    if (e < expected.size()) append_token(upper_text, expected[e]);
    if (r < received.size()) append_token(lower_text, received[r]);
    add_column(upper_text, lower_text);
  }
  // Each side gets its dots only if it has tokens beyond the last column shown.
  if (e < expected.size()) upper += " ...";
  if (r < received.size()) lower += " ...";
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  while (!lower.empty() && lower.back() == ' ') lower.pop_back();
  out += upper;
  out += '\n';
  out += lower;
}

}  // namespace pascals::comparison
