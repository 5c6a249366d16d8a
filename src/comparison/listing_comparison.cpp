// The outputs are taken in blocks: the dialogue, each source line's listed line with its names
// line (and the empty line after marks), and the closing line. Each block is found again in the
// received output by its listed line's number, or by its text where the numbers differ, and its
// lines are compared one by one, so that a difference anywhere leaves the rest compared.
#include "comparison/listing_comparison.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "comparison/explanations.h"
#include "comparison/fault_explanations.h"
#include "comparison/line_records.h"
#include "comparison/output_lines.h"
#include "comparison/set_aside.h"

namespace pascals::comparison {

namespace {

constexpr std::size_t search_reach = 256;  // received lines searched for a block's listed line
constexpr std::size_t text_reach = 4;      // lines past its due place searched for its text

struct ReferenceLine {
  OutputLine line;
  LineRole role;
  LineRole previous;
  RoleWalk walk;  // the reference walked up to this line
};

struct Block {
  std::size_t first = 0;  // its first reference line
  std::size_t count = 0;
  LineKind kind = LineKind::dialogue;
  int listing_line = -1;
};

struct Anchor {
  std::size_t at = 0;
  bool by_text = false;  // found by its text, its number differing
};

struct Walk {
  std::string_view source;
  std::string_view received_output;
  std::vector<ReferenceLine> reference{};
  std::vector<OutputLine> received{};
  std::vector<Block> blocks{};
  RecordsByLine records{.source = source};
  std::optional<NumberForm> numbers{};  // set aside once found
  std::optional<NameLayout> names{};    // set aside once found
  std::vector<Difference> further{};    // a line's differences after its first, not yet added
  unsigned line_ends = 0;               // the wrong line ends recorded, a bit each
  bool empty_lines_left_out = false;    // after marks, told once
  bool empty_lines_added = false;       // after names without marks, told once
  bool stopped = false;                 // nothing more can be compared
  Comparison comparison{};
};

void split(Walk& walk, std::string_view reference) {
  LineCursor lines{reference};
  RoleWalk roles;
  LineRole previous;
  while (!lines.at_end()) {
    const OutputLine line = lines.next();
    const LineRole role = next_role(roles, line.text, lines.at_end());
    walk.reference.push_back({line, role, previous, roles});
    previous = role;
    const std::size_t at = walk.reference.size() - 1;
    if (walk.blocks.empty() || role.kind == LineKind::listed || role.kind == LineKind::closing) {
      walk.blocks.push_back({at, 0, role.kind, role.listing_line});
    }
    ++walk.blocks.back().count;
  }
  LineCursor received{walk.received_output};
  while (!received.at_end()) walk.received.push_back(received.next());
}

std::string_view listed_text(const ReferenceLine& line) {
  return line.line.text.substr(listed_prefix_length(line.role.listing_line));
}

// The received line read with the faults set aside mended.
std::string mended(const Walk& walk, const ReferenceLine& line, std::string_view received) {
  if (line.role.kind == LineKind::listed && walk.numbers) {
    std::string mended_line = mended_listed(received, *walk.numbers);
    if (!mended_line.empty()) return mended_line;
  }
  if (line.role.kind == LineKind::names && !line.role.gap && walk.names) {
    return mended_names(received, *walk.names);
  }
  return std::string(received);
}

bool same_line(const Walk& walk, std::size_t reference, std::size_t received) {
  const ReferenceLine& line = walk.reference[reference];
  const std::string_view text = walk.received[received].text;
  return text == line.line.text || mended(walk, line, text) == line.line.text;
}

Difference& add(Walk& walk, std::size_t reference, std::optional<std::size_t> received) {
  const ReferenceLine& line = walk.reference[reference];
  walk.comparison.differences.push_back(Difference{});
  Difference& difference = walk.comparison.differences.back();
  difference.kind = line.role.kind;
  difference.output_line = static_cast<int>(reference) + 1;
  difference.listing_line = line.role.listing_line;
  difference.expected = std::string(line.line.text);
  if (received) {
    difference.received = std::string(walk.received[*received].text);
    difference.received_line = static_cast<int>(*received) + 1;
  }
  return difference;
}

void explain_against(Walk& walk, std::size_t reference, std::string_view received,
                     Difference& difference) {
  const ReferenceLine& line = walk.reference[reference];
  explain_line({walk.source, line.role, line.previous, line.walk, line.line.text, received,
                &walk.records, &walk.further},
               difference);
}

// The line's further differences, after its first.
void add_further(Walk& walk) {
  for (Difference& difference : walk.further) {
    walk.comparison.differences.push_back(std::move(difference));
  }
  walk.further.clear();
}

// The received output ends before reference line `reference`.
void stop(Walk& walk, std::size_t reference) {
  const ReferenceLine& line = walk.reference[reference];
  Difference& difference = add(walk, reference, std::nullopt);
  explain_stop(line.previous, line.role, difference.output_line, line.line.text, {}, difference);
  if (line.role.kind == LineKind::listed) {
    point_at_line(walk.source, line.role.listing_line, difference);
  }
  walk.stopped = true;
}

// A run of received lines that stands where reference line `reference` is due: the first of
// them told against it.
void extra(Walk& walk, std::size_t reference, std::size_t received) {
  Difference& difference = add(walk, reference, received);
  explain_against(walk, reference,
                  mended(walk, walk.reference[reference], walk.received[received].text),
                  difference);
  add_further(walk);
}

// Received lines [received, ...) where the reference goes on with line `reference`: an empty
// line after every names line is one fault, told once.
void extra_lines(Walk& walk, std::size_t reference, std::size_t received) {
  const ReferenceLine& due = walk.reference[reference];
  if (walk.received[received].text.empty() && due.previous.kind == LineKind::names &&
      !due.previous.gap) {
    if (walk.empty_lines_added) return;
    walk.empty_lines_added = true;
  }
  extra(walk, reference, received);
}

// Reference lines missing from the received output from `reference` on, where `received` (if
// any) stands instead.
void missing(Walk& walk, std::size_t reference, std::size_t received) {
  if (walk.reference[reference].role.gap && received < walk.received.size()) {
    if (walk.empty_lines_left_out) return;  // every empty line after marks is one fault
    walk.empty_lines_left_out = true;
  }
  if (received >= walk.received.size()) {
    stop(walk, reference);
    return;
  }
  extra(walk, reference, received);
}

void note_mended(const Walk& walk, const ReferenceLine& line, std::string_view received,
                 Difference& difference) {
  if (mended(walk, line, received) == received) return;
  note_read_mended(line.role.kind, difference);
}

void compare_pair(Walk& walk, std::size_t reference, std::size_t received, bool by_text) {
  const ReferenceLine& line = walk.reference[reference];
  const OutputLine& got = walk.received[received];
  if (got.end == LineEnd::none) {
    if (line.line.text.starts_with(got.text)) {
      Difference& difference = add(walk, reference, received);
      explain_stop(line.previous, line.role, difference.output_line, line.line.text, got.text,
                   difference);
      if (line.role.kind == LineKind::listed) {
        point_at_line(walk.source, line.role.listing_line, difference);
      }
      walk.stopped = true;
      return;
    }
  } else if (got.end != LineEnd::cr_lf) {
    const unsigned bit = 1U << static_cast<unsigned>(got.end);
    if ((walk.line_ends & bit) == 0) {
      walk.line_ends |= bit;
      Difference& difference = add(walk, reference, received);
      explain_line_end(walk.received_output, got.end, difference.output_line, difference);
    }
  }
  if (got.text == line.line.text) return;
  const std::string read = mended(walk, line, got.text);
  if (read == line.line.text) return;
  if (line.role.kind == LineKind::listed && !walk.numbers) {
    const std::optional<NumberForm> form =
        number_form(got.text, line.role.listing_line, listed_text(line));
    if (form && !standard(*form)) {
      walk.numbers = form;
      Difference& difference = add(walk, reference, received);
      explain_against(walk, reference, got.text, difference);
      note_number_form_set_aside(difference);
      return;
    }
  }
  if (line.role.kind == LineKind::names && !line.role.gap && !walk.names) {
    const std::optional<NameLayout> layout = name_layout(line.line.text, got.text);
    if (layout) {
      walk.names = layout;
      Difference& difference = add(walk, reference, received);
      explain_against(walk, reference, got.text, difference);
      difference.fault = Fault::name_separator;
      walk.further.clear();  // every name's blank, the one fault told once
      return;
    }
  }
  Difference& difference = add(walk, reference, received);
  explain_against(walk, reference, read, difference);
  note_mended(walk, line, got.text, difference);
  if (by_text && listed_parts(read).number != line.role.listing_line) {
    note_found_by_text(difference);
  }
  if (line.role.kind == LineKind::dialogue && shape_of(got.text).shape == Shape::report) {
    walk.stopped = true;  // a report follows, not a listing
  }
  add_further(walk);
}

// Block `block`'s reference lines against received lines [first, end).
void compare_block(Walk& walk, std::size_t block_index, std::size_t first, std::size_t end,
                   bool by_text) {
  const Block& block = walk.blocks[block_index];
  std::size_t i = 0;
  std::size_t j = first;
  while (i < block.count && j < end && !walk.stopped) {
    const std::size_t reference = block.first + i;
    const std::size_t expected_left = block.count - i;
    const std::size_t received_left = end - j;
    if (same_line(walk, reference, j)) {
      compare_pair(walk, reference, j, false);
    } else if (received_left > expected_left && same_line(walk, reference, j + 1)) {
      extra_lines(walk, reference, j);
      ++j;
      continue;
    } else if (expected_left > received_left && i + 1 < block.count &&
               same_line(walk, reference + 1, j)) {
      missing(walk, reference, j);
      ++i;
      continue;
    } else {
      compare_pair(walk, reference, j, by_text && i == 0);
    }
    ++i;
    ++j;
  }
  if (walk.stopped) return;
  if (i < block.count) {
    missing(walk, block.first + i, j);
  } else if (j < end && block.first + block.count < walk.reference.size()) {
    extra_lines(walk, block.first + block.count, j);
  }
}

std::optional<Anchor> find_anchor(const Walk& walk, const Block& block, std::size_t from,
                                  std::size_t due) {
  const std::size_t lines = walk.received.size();
  if (block.kind == LineKind::closing) {
    for (std::size_t at = from; at < lines; ++at) {
      if (walk.received[at].text == closing_line) return Anchor{at};
    }
    return std::nullopt;
  }
  const ReferenceLine& listed = walk.reference[block.first];
  const std::string_view text = listed_text(listed);
  const NumberForm form = walk.numbers.value_or(NumberForm{});
  const std::size_t end = std::min(lines, from + search_reach);
  for (std::size_t at = from; at < end; ++at) {
    if (same_line(walk, block.first, at)) return Anchor{at};
    const std::string_view line = walk.received[at].text;
    if (line == closing_line) break;
    const ListedParts parts = listed_parts(line);
    if (!parts.found) continue;
    if (parts.number == block.listing_line) return Anchor{at};
    const int number = listed_number(line, form);
    if (number > block.listing_line) break;
  }
  const auto trimmed = [](std::string_view bytes) {
    const std::size_t first = bytes.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : bytes.substr(first);
  };
  if (trimmed(text).empty()) return std::nullopt;
  for (std::size_t at = from; at < lines && at <= due + text_reach; ++at) {
    const ListedParts parts = listed_parts(walk.received[at].text);
    if (parts.found && trimmed(parts.rest) == trimmed(text)) return Anchor{at, true};
  }
  return std::nullopt;
}

// The block a received line begins when it is the listed line of a source line after
// `listing_line`; 0 for none.
std::size_t later_block(const Walk& walk, std::size_t received, int listing_line) {
  const int number =
      listed_number(walk.received[received].text, walk.numbers.value_or(NumberForm{}));
  if (number <= listing_line) return 0;
  const auto block = static_cast<std::size_t>(number) + 1;  // the dialogue is block 0
  return block + 1 < walk.blocks.size() ? block : 0;
}

void past_end(Walk& walk, std::size_t received) {
  const auto offset =
      static_cast<std::size_t>(walk.received[received].text.data() - walk.received_output.data());
  Difference difference = past_end_difference(static_cast<int>(walk.reference.size()) + 1,
                                              LineCursor{walk.received_output.substr(offset)});
  difference.received_line = static_cast<int>(received) + 1;
  walk.comparison.differences.push_back(std::move(difference));
}

}  // namespace

Comparison compare_listing(std::string_view source, std::string_view reference,
                           std::string_view received) {
  Walk walk{.source = source, .received_output = received};
  split(walk, reference);
  const std::size_t lines = walk.received.size();
  std::size_t start = 0;  // where the block begins in the received output
  bool by_text = false;
  for (std::size_t block = 0; block < walk.blocks.size() && !walk.stopped;) {
    if (block + 1 == walk.blocks.size()) {
      compare_block(walk, block, start, std::min(start + 1, lines), by_text);
      if (!walk.stopped && start + 1 < lines && walk.received[start].text == closing_line) {
        past_end(walk, start + 1);
      }
      break;
    }
    const Block& next = walk.blocks[block + 1];
    const std::size_t from = block == 0 ? 0 : start + 1;
    const std::size_t due = start + walk.blocks[block].count;
    const std::optional<Anchor> anchor = find_anchor(walk, next, from, due);
    std::size_t at = lines;
    bool next_by_text = false;
    if (anchor) {
      at = anchor->at;
      next_by_text = anchor->by_text;
    } else if (due < lines) {
      at = due;
      const std::size_t later = walk.received[due].text == closing_line
                                    ? walk.blocks.size() - 1
                                    : later_block(walk, due, next.listing_line);
      if (later > block + 1) {  // the blocks between are missing
        compare_block(walk, block, start, due, by_text);
        if (!walk.stopped) extra(walk, next.first, due);
        block = later;
        start = due;
        by_text = false;
        continue;
      }
    }
    compare_block(walk, block, start, at, by_text);
    if (at >= lines) {
      if (!walk.stopped) stop(walk, next.first);
      break;
    }
    block += 1;
    start = at;
    by_text = next_by_text;
  }
  return std::move(walk.comparison);
}

}  // namespace pascals::comparison
