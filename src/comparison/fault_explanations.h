#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "comparison/comparison.h"
#include "comparison/output_lines.h"
#include "comparison/source_lines.h"

// The explanations, a few small functions for each fault, grouped by fault: each sets the
// difference's fault and tells, in the scanner's terms, how the output breaks its rule. The
// comparison decides which applies; the words are all here. (A names line's symbols and marks are
// told token by token in names_explanations.cpp; the notes each fault adds to that are here.)
namespace pascals::comparison {

// Notes of the comparison itself, for any fault: a line read with a fault set aside mended (a
// listed line's number, a names line's blanks), a listed line found again by its text.
void note_read_mended(LineKind kind, Difference& difference);
void note_found_by_text(Difference& difference);

// dialogue
void explain_first_line(std::string_view received, Difference& difference);
void explain_banner(std::string_view received, Difference& difference);
void explain_prompt(std::string_view expected, std::string_view received, Difference& difference);
void explain_prompt_followed(std::string_view after, Difference& difference);
void explain_output_empty(Difference& difference);
void note_first_listed_after_prompt(Difference& difference);

// typed-name: a report where the source should be listed, so the file typed was not opened.
void explain_report_for_listing(std::string_view report, Difference& difference);

// line-end
void explain_line_end(std::string_view received, LineEnd end, int output_line,
                      Difference& difference);
void explain_no_last_line_end(const LineRole& role, int output_line, Difference& difference);
void explain_report_without_line_end(Difference& difference);

// line-number
void explain_renumbered(int received_number, int listing_line, Difference& difference);
void explain_first_numbered(Difference& difference);

// line-number and number-field: later listed lines whose numbers are written in the same form
// are read as if it were right.
void note_number_form_set_aside(Difference& difference);

// number-field
void explain_number_field(std::string_view expected_prefix, std::string_view received_prefix,
                          Difference& difference);

// listed-text
void explain_other_listed(int received_number, int listing_line, Difference& difference);
void explain_in_place_of_listed(int listing_line, std::string_view expected,
                                std::string_view received, Difference& difference);
void explain_column(int listing_line, int column, unsigned char expected, unsigned char received,
                    Difference& difference);
void explain_cut_short(int listing_line, int last_column, std::string_view rest,
                       Difference& difference);
void explain_more(int listing_line, int last_column, std::string_view more, Difference& difference);
void note_high_bytes(Difference& difference);

// tab-stop
void note_tab(const ColumnSource& tab, Difference& difference);

// control-character
void note_control_dropped(unsigned char byte, Difference& difference);
void note_control_listed(Difference& difference);

// source-line-end
void note_lone_line_end(char line_end, Difference& difference);
void note_line_before_ends_alone(int listing_line, Difference& difference);
void explain_listed_after_end(int received_number, int last_line, bool empty_listed,
                              Difference& difference);

// ctrl-z
void explain_ctrl_z_ends_source(int received_number, int last_line, std::int64_t at,
                                std::int64_t unread, Difference& difference);
void note_ctrl_z_within_line(Difference& difference);

// names
void explain_names_missing(int listing_line, std::string_view received, bool none_expected,
                           Difference& difference);
void explain_names_differ(int listing_line, std::string_view expected, std::string_view received,
                          Difference& difference);

// name-separator
void explain_trailing_blanks(int blanks, Difference& difference);

// reserved-word: `word` is a reserved word, told by ident, or another word told by a reserved
// word's name.
void note_reserved_word(std::string_view word, bool reserved, Difference& difference);

// comment
void note_comment_ended(std::int64_t at, Difference& difference);
void note_comment_open(std::int64_t opened, bool closed_later, Difference& difference);

// dropped-mark
void note_dropped_mark(int number, int column, int previous_column, Difference& difference);

// mark-line
void explain_mark_line_missing(int listing_line, std::string_view received, Difference& difference);
void note_empty_line_without_marks(int listing_line, Difference& difference);
void explain_empty_line_before_closing(int last_line, bool marks_written, Difference& difference);

// closing
void explain_stops_inside(const LineRole& role, int output_line, std::string_view rest,
                          std::size_t received_bytes, Difference& difference);
void explain_stops_after(const LineRole& previous, const LineRole& role, int output_line,
                         std::string_view expected, Difference& difference);
void explain_closing_text(std::string_view expected, std::string_view received,
                          Difference& difference);

// report
void explain_report_missing(std::string_view head, int status, bool line_ended,
                            std::optional<std::string_view> next_line, Difference& difference);
void explain_report_number(int expected, int received, Difference& difference);
void explain_report_text(std::string_view head, std::string_view received, Difference& difference);
void explain_report_lowercase(unsigned char digit, Difference& difference);
void explain_report_digits(std::string_view place, Difference& difference);

// output-end
void explain_past_end(int lines, std::size_t bytes, std::string_view first, Difference& difference);

}  // namespace pascals::comparison
