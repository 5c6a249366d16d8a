#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comparison/faults.h"
#include "pascals/listing_form.h"

// What a run of a scanner under test should give, and how what it gave differs, in the
// scanner's terms. Built on include/pascals/ alone; the judge and the page share it.
namespace pascals::comparison {

enum class ExpectedForm : std::uint8_t {
  listing,  // every byte of the output is judged
  report,   // the greeting and the report's first line: "Runtime error N at 0x" and 8 hex digits
};

// What the console program gives for one case.
struct Expectation {
  ExpectedForm form = ExpectedForm::listing;
  // listing: the whole standard output; report: the greeting and "Runtime error N at 0x".
  std::string output;
  int status = 0;  // the exit status
};

// The output for `source` typed by name at the prompt, then Enter: the greeting, the listing
// and the closing text, from the in-process scanner; status 0.
Expectation expect_listing(std::string_view source);

// The output of a run that ends with the run-time error report `number` before anything is
// listed (a missing file, a missing folder, a directory): status `number`.
Expectation expect_report(int number);

// What kind of output line a difference falls on, as the reference's output has it.
enum class LineKind : std::uint8_t {
  none,      // the outputs agree
  dialogue,  // the empty first line, the banner, the prompt
  listed,    // a listed source line: its number and characters
  names,     // the names and marks under a listed line
  closing,   // " Source completed"
  report,    // the run-time error report
  past_end,  // the received output goes on past the reference's end
};

// The kind's name, for reports and tests: "none", "dialogue", "listed", "names", "closing",
// "report", "past-end".
std::string_view line_kind_name(LineKind kind);

// One difference between a received output and an expectation.
struct Difference {
  LineKind kind = LineKind::none;
  Fault fault = Fault::dialogue;  // the rule the received output breaks there
  // The reference's output line it is on, from 1 (one past its last for what goes on after it);
  // 0 when the outputs agree.
  int output_line = 0;
  int received_line = 0;  // the received output's line it is on, from 1; 0 where that has none
  // The source line number (from 0) it concerns, or -1: a listed line's, or the line whose names
  // and marks stand on the names line (the empty line after marks included).
  int listing_line = -1;
  std::string expected;  // that output line of each, without its line end; raw bytes
  std::string received;
  std::string explanation;  // for people: what differs, in the scanner's terms, one or more lines
  // The source bytes it concerns, [first_offset, end_offset), for a page to link; -1 for none.
  // On a names line: the differing symbol's bytes, or for a mark the character current when it
  // was made. On a listed line: the byte that makes the first differing column (a tab, a dropped
  // control byte), from it to the line's end when the received line stops short, or the whole
  // line when it is missing, its number differs or the received line goes on past it. None for
  // the dialogue, the closing line, a line end alone and what goes on past the end.
  std::int64_t first_offset = -1;
  std::int64_t end_offset = -1;

  bool found() const { return kind != LineKind::none; }
};

// Every difference of a received output, in output order; none when it is what the expectation
// asks. After a difference the comparison finds its place again and goes on to the end; a fault
// that changes every line (line ends, the blanks after names, the line numbers' form) is recorded
// once, and the lines after it are compared as if it were mended.
struct Comparison {
  std::vector<Difference> differences;

  bool found() const { return !differences.empty(); }
};

Comparison compare(std::string_view source, const Expectation& expected, std::string_view received);

// The verdicts, as judges name them.
enum class Verdict : std::uint8_t {
  accepted,
  wrong_answer,
  wrong_status,
  time_limit,
  run_error,
  output_limit,
  skipped,  // not run: the program met the time limit too often
};

// "accepted", "wrong-answer", ...
std::string_view verdict_name(Verdict verdict);

}  // namespace pascals::comparison
