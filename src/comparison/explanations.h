#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comparison/comparison.h"
#include "comparison/line_records.h"
#include "comparison/output_lines.h"

// The explanations of one differing line, each for one kind of line of the reference: each chooses
// the fault's explanation (fault_explanations.h holds the words) and the source bytes it concerns;
// the rest of the difference is filled already.
namespace pascals::comparison {

inline constexpr std::string_view report_start = "Runtime error ";

// One line of each output where they part.
struct DifferingLine {
  std::string_view source;
  LineRole role;
  LineRole previous;     // the line before it
  const RoleWalk& walk;  // the reference walked up to this line
  std::string_view expected;
  std::string_view received;
  RecordsByLine* records = nullptr;  // the source's records, scanned once; null: scan anew
  // Where a line's further differences go, after the one explained (a names line may differ in
  // several symbols); null: only the first is told.
  std::vector<Difference>* further = nullptr;
};

// The line explained by what the reference's line is.
void explain_line(const DifferingLine& line, Difference& difference);

void explain_dialogue(const DifferingLine& line, Difference& difference);
void explain_listed(const DifferingLine& line, Difference& difference);
void explain_names(const DifferingLine& line, Difference& difference);
void explain_closing(const DifferingLine& line, Difference& difference);

// What a received line looks like, for a line that stands where another kind is due.
enum class Shape : std::uint8_t { empty, listed, names, closing, report, other };
struct ReceivedShape {
  Shape shape = Shape::other;
  int listing_line = -1;  // a listed line's number
};
ReceivedShape shape_of(std::string_view line);

// "an empty line", "the listed source line 5: "    5  end."", ...
void append_shape(std::string& out, std::string_view line);

// Where two lines part, byte by byte: "from byte 12 on: expected 'x', received 'y'", or which
// one ends first.
void append_byte_difference(std::string& out, std::string_view expected, std::string_view received);

// How a received line is told after "; received ".
enum class ReceivedAs : std::uint8_t {
  bytes,  // its bytes, quoted
  shape,  // what it looks like, then its bytes, as append_shape writes it
};

// "; received " and the received line, then, when the two share their first byte, on a line of
// its own where they part, as append_byte_difference tells it.
void append_received_line(std::string& out, std::string_view expected, std::string_view received,
                          ReceivedAs as);

// The received output ends before line `output_line` of the reference (whose role is `role`, and
// the line before it `previous`), or inside it, after `received_part`.
void explain_stop(const LineRole& previous, const LineRole& role, int output_line,
                  std::string_view expected, std::string_view received_part,
                  Difference& difference);

// The received output goes on with `rest` after the reference's last line, `output_line` - 1.
Difference past_end_difference(int output_line, LineCursor rest);

// Points the difference at the source bytes of a listed line, for a difference that concerns the
// whole line.
void point_at_line(std::string_view source, int listing_line, Difference& difference);

}  // namespace pascals::comparison
