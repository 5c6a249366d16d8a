/*
 * Puts each fault of a received output into words and files the difference under the rule it
 * breaks. The callers have already found where the outputs part and why; the functions here set
 * only the fault and the explanation, and leave the kind, lines and offsets alone. The explain_
 * functions replace the explanation, while the note_ functions add a further line to it, so a note
 * has to come after the explanation it belongs to. Most notes also change the fault, so the last
 * such call decides which rule the difference is filed under.
 */
#include "comparison/fault_explanations.h"

#include "comparison/byte_text.h"
#include "comparison/explanations.h"
#include "pascals/scan.h"

namespace pascals::comparison {

namespace {

void append_line_end(std::string& out, LineEnd end) {
  switch (end) {
    case LineEnd::cr_lf:
      out += "CR LF";
      return;
    case LineEnd::lf:
      out += "LF";
      return;
    case LineEnd::cr:
      out += "a lone CR";
      return;
    case LineEnd::none:
      out += "no line end";
      return;
  }
}

// An output whose every line end is a lone LF.
bool lf_only(std::string_view output) {
  // A single CR anywhere makes this false, and so does an output without any LF, so the sentence
  // about the whole output is used only when it holds for every line end.
  return output.find('\n') != std::string_view::npos && output.find('\r') == std::string_view::npos;
}

// Tells a line of the reference, not of the received output: its number from 1, what it is, and
// its text, which append_quoted cuts at shown_bytes.
void append_reference_line(std::string& out, const LineRole& role, int output_line,
                           std::string_view text) {
  out += "output line ";
  append_number(out, output_line);
  out += ", ";
  append_role(out, role);
  out += ": ";
  append_quoted(out, text);
}

// A bare number says little to a reader, so the words status_text has for it follow in
// parentheses.
void append_report_number(std::string& out, int number) {
  append_number(out, number);
  out += " (";
  out += status_text(number);
  out += ')';
}

// The explanation, as the fault `fault` tells it.
std::string& told(Fault fault, Difference& difference) {
  // Gives back a reference into `difference`, which the caller assigns to or appends to. Setting
  // the fault in the same step keeps it from parting from the text. A later call overrides the
  // fault of an earlier one, which is how a note naming the cause moves a plain text difference to
  // a more exact rule.
  difference.fault = fault;
  return difference.explanation;
}

}  // namespace

// Does not go through told(): the remark says how the line was read, not what is wrong with it, so
// the fault stays. Every kind but `listed` gets the words about names, so this suits only listed
// lines and names lines.
void note_read_mended(LineKind kind, Difference& difference) {
  difference.explanation += kind == LineKind::listed
                                ? "\n(read with its number in the listing's form, the line-number "
                                  "difference above set aside)"
                                : "\n(read with one blank after each name, the name-separator "
                                  "difference above set aside)";
}

// Leaves the fault alone too, since it only says how the line was matched in spite of its number.
void note_found_by_text(Difference& difference) {
  difference.explanation += "\n(its number differs: the line is found again by its text)";
}

// dialogue

void explain_first_line(std::string_view received, Difference& difference) {
  std::string& out = told(Fault::dialogue, difference);
  // The banner standing on the first line means that only the empty line is lacking, which is told
  // as such; anything else is described by what it looks like.
  if (received == banner) {
    out = "the empty line before the banner is missing: the output begins with CR LF";
    return;
  }
  out = "the output begins with an empty line; received ";
  append_shape(out, received);
}

void explain_banner(std::string_view received, Difference& difference) {
  std::string& out = told(Fault::dialogue, difference);
  out = "the second line is the banner ";
  append_quoted(out, banner);
  // The bytes are compared with the same constant that the sentence quotes, so the place where
  // they part refers to the text the reader sees.
  append_received_line(out, banner, received, ReceivedAs::bytes);
}

// The sentence quotes the constant `prompt`, but the place where the lines part is worked out
// against `expected`, the reference's line as the caller has it.
void explain_prompt(std::string_view expected, std::string_view received, Difference& difference) {
  std::string& out = told(Fault::dialogue, difference);
  out = "the third line is the prompt ";
  append_quoted(out, prompt);
  out += ", which ends in a blank";
  append_received_line(out, expected, received, ReceivedAs::bytes);
}

// `after` is only what was received past the prompt, not the whole line, so the quoted text begins
// at the first surplus byte.
void explain_prompt_followed(std::string_view after, Difference& difference) {
  std::string& out = told(Fault::dialogue, difference);
  out = "the prompt ";
  append_quoted(out, prompt);
  out +=
      " ends in a blank, and nothing follows it on its line (the line end written before "
      "the first listed line ends it); received more after it: ";
  append_quoted(out, after);
}

// Kept apart from explain_first_line because no received line exists to be described.
void explain_output_empty(Difference& difference) {
  std::string& out = told(Fault::dialogue, difference);
  out = "the output is empty; it begins with an empty line, then the banner ";
  append_quoted(out, banner);
}

void note_first_listed_after_prompt(Difference& difference) {
  told(Fault::dialogue, difference) += "\nthe first listed line follows the prompt's line directly";
}

// typed-name

void explain_report_for_listing(std::string_view report, Difference& difference) {
  // A report where a listing was due is filed under typed_name; Fault::report is for runs where a
  // report was due and is missing or wrong.
  std::string& out = told(Fault::typed_name, difference);
  out =
      "the run ended with a run-time error report after the prompt where the source should "
      "be listed: ";
  append_quoted(out, report);
}

// line-end

void explain_line_end(std::string_view received, LineEnd end, int output_line,
                      Difference& difference) {
  std::string& out = told(Fault::line_end, difference);
  // `received` is the whole output here, not one line. When all its line ends are LF, one sentence
  // covers them and no line is named; with mixed ends, as in "a", CR LF, "b", LF, the single line
  // that differs is named instead.
  if (end == LineEnd::lf && lf_only(received)) {
    out = "the output's lines end in LF; the listing's end in CR LF";
    return;
  }
  out = "output line ";
  append_number(out, output_line);
  out += " ends in ";
  append_line_end(out, end);
  out += "; the listing's lines end in CR LF";
}

// For a last line whose text is there but whose end is not; a line cut off within its text is told
// by explain_stops_inside.
void explain_no_last_line_end(const LineRole& role, int output_line, Difference& difference) {
  std::string& out = told(Fault::line_end, difference);
  out = "output line ";
  append_number(out, output_line);
  out += ", ";
  append_role(out, role);
  out += ", has no line end: the output stops there; the listing's lines end in CR LF";
}

void explain_report_without_line_end(Difference& difference) {
  told(Fault::line_end, difference) =
      "the report's first line has no line end: the output stops there; its lines end in CR LF";
}

// line-number

void explain_renumbered(int received_number, int listing_line, Difference& difference) {
  std::string& out = told(Fault::line_number, difference);
  out = "the listed line's number is ";
  append_number(out, received_number);
  out += "; source line ";
  append_number(out, listing_line);
  out += " is numbered ";
  append_number(out, listing_line);
  out += " (the first listed line is 0)";
}

void explain_first_numbered(Difference& difference) {
  told(Fault::line_number, difference) =
      "received the listed source line 1 where source line 0 is listed: the first line is "
      "numbered 0";
}

// Appends without told(), so the difference keeps the fault already set for the number itself.
void note_number_form_set_aside(Difference& difference) {
  difference.explanation +=
      "\nlater listed lines whose numbers are written in the same form are read as if it were "
      "right, so that their text is still compared";
}

// number-field

void explain_number_field(std::string_view expected_prefix, std::string_view received_prefix,
                          Difference& difference) {
  std::string& out = told(Fault::number_field, difference);
  out =
      "a listed line begins with its number (from 0) right-justified in 5 positions and two "
      "blanks: ";
  append_quoted(out, expected_prefix);
  out += "; received ";
  append_quoted(out, received_prefix);
}

// listed-text

void explain_other_listed(int received_number, int listing_line, Difference& difference) {
  std::string& out = told(Fault::listed_text, difference);
  out = "received the listed source line ";
  append_number(out, received_number);
  out += " where source line ";
  append_number(out, listing_line);
  out += " is listed: ";
  if (received_number == listing_line + 1) {
    out += "a line is missing";
  } else if (received_number > listing_line) {
    out += "lines are missing";
  } else {
    out += "a line is listed again";
  }
}

// For something other than the due line standing in its place; append_shape says what the received
// line looks like, which helps more than the first differing byte would.
void explain_in_place_of_listed(int listing_line, std::string_view expected,
                                std::string_view received, Difference& difference) {
  std::string& out = told(Fault::listed_text, difference);
  out = "source line ";
  append_number(out, listing_line);
  out += " is listed here, ";
  append_quoted(out, expected);
  out += "; received ";
  append_shape(out, received);
}

// The bytes come as unsigned char, so that byte 200 is named by that value and not by a negative
// one, and so that a blank or a control byte gets a readable name.
void explain_column(int listing_line, int column, unsigned char expected, unsigned char received,
                    Difference& difference) {
  std::string& out = told(Fault::listed_text, difference);
  out = "source line ";
  append_number(out, listing_line);
  out += " differs at column ";
  append_number(out, column);
  out += ": expected ";
  append_byte_name(out, expected);
  out += ", received ";
  append_byte_name(out, received);
}

// `rest` is the part of the reference's line that never came, beginning right after `last_column`.
void explain_cut_short(int listing_line, int last_column, std::string_view rest,
                       Difference& difference) {
  std::string& out = told(Fault::listed_text, difference);
  out = "source line ";
  append_number(out, listing_line);
  out += " is received only up to column ";
  append_number(out, last_column);
  out += "; the listed line goes on with ";
  append_quoted(out, rest);
}

void explain_more(int listing_line, int last_column, std::string_view more,
                  Difference& difference) {
  std::string& out = told(Fault::listed_text, difference);
  out = "source line ";
  append_number(out, listing_line);
  // Columns count from 1, so 0 says that the line has no characters and there is no last column to
  // name.
  if (last_column == 0) {
    out += " is empty";
  } else {
    out += " ends at column ";
    append_number(out, last_column);
  }
  out += "; received more after it: ";
  append_quoted(out, more);
}

// Follows a column difference already told and says which rule explains it; the text before it
// stays as it is.
void note_high_bytes(Difference& difference) {
  told(Fault::listed_text, difference) += "\nbytes 128 to 255 are listed as they are";
}

// tab-stop

void note_tab(const ColumnSource& tab, Difference& difference) {
  std::string& out = told(Fault::tab_stop, difference);
  out += "\nthe tab at column ";
  append_number(out, tab.tab_first);
  out += " gives ";
  // Both columns belong to the tab, hence the + 1: a tab over columns 5 to 9 gives 9 - 5 + 1 = 5
  // blanks, and the next character stands at the stop in column 10.
  append_count(out, tab.tab_last - tab.tab_first + 1, "blank");
  // A tab one column wide, such as one at the start of a line, has its column named already, so a
  // range like "1-1" is left out.
  if (tab.tab_last > tab.tab_first) {
    out += ", columns ";
    append_number(out, tab.tab_first);
    out += '-';
    append_number(out, tab.tab_last);
  }
  out +=
      ": a tab gives blanks up to the next stop, so that the character after it stands at "
      "column 2, 10, 18, ... (a tab at the start of a line gives one blank)";
}

// control-character

void note_control_dropped(unsigned char byte, Difference& difference) {
  // The word "it" in the sentence is the place the explanation so far points at, so this makes
  // sense only after one that names a column. The byte goes through append_byte_name and never
  // stands raw in the text.
  std::string& out = told(Fault::control_character, difference);
  out += "\nthe source's ";
  append_byte_name(out, byte);
  out += " before it is dropped from the listed line, as every control character but the tab";
}

// The other side of note_control_dropped: here a control character was received in the listed
// line, where there the source has one that the listing leaves out.
void note_control_listed(Difference& difference) {
  told(Fault::control_character, difference) +=
      "\nthe listed line holds no control character: a tab is listed as blanks, and every "
      "other control character is dropped";
}

// source-line-end

void note_lone_line_end(char line_end, Difference& difference) {
  // Any value but CR is told as a lone LF, so the caller must have ruled out CR LF and a line
  // without an end.
  told(Fault::source_line_end, difference) +=
      line_end == '\r'
          ? "\nthe source line ends in a lone CR, which ends a line as CR LF and a lone LF do"
          : "\nthe source line ends in a lone LF, which ends a line as CR LF and a lone CR do";
}

// `listing_line` is the line before the one that differs: its lone CR is the cause, while the
// difference shows only on what follows.
void note_line_before_ends_alone(int listing_line, Difference& difference) {
  std::string& out = told(Fault::source_line_end, difference);
  out += "\nsource line ";
  append_number(out, listing_line);
  out += " ends in a lone CR, which ends a line as CR LF does";
}

void explain_listed_after_end(int received_number, int last_line, bool empty_listed,
                              Difference& difference) {
  std::string& out = told(Fault::source_line_end, difference);
  out = "received the listed source line ";
  append_number(out, received_number);
  // A negative `last_line` stands for a source with no lines, where there is no last number to
  // tell.
  if (last_line < 0) {
    out += ", but the source has no line";
  } else {
    out += ", but the source ends after line ";
    append_number(out, last_line);
  }
  if (received_number == last_line + 1 && empty_listed) {
    out += ": a line end at the end of the source begins no further line";
  }
  out += "; the listing ends with ";
  append_quoted(out, closing_line);
}

// ctrl-z

void explain_ctrl_z_ends_source(int received_number, int last_line, std::int64_t at,
                                std::int64_t unread, Difference& difference) {
  std::string& out = told(Fault::ctrl_z, difference);
  out = "received the listed source line ";
  append_number(out, received_number);
  out += ", but ";
  // Here a negative `last_line` means that no line comes before the Ctrl-Z, so it is told as the
  // beginning of the source.
  if (last_line < 0) {
    out += "the source begins with a Ctrl-Z (byte 26)";
  } else {
    out += "the line after source line ";
    append_number(out, last_line);
    out += " begins with a Ctrl-Z (byte 26)";
  }
  out += ", which ends the source at its byte ";
  append_number(out, at);
  out += ": nothing after it is listed (";
  // append_count puts its "s" at the end of the noun, so "more byte" becomes "1 more byte" or "3
  // more bytes"; the word that takes the plural has to come last.
  append_count(out, unread, "more byte");
  out += ", unread); the listing ends with ";
  append_quoted(out, closing_line);
}

// The opposite case to explain_ctrl_z_ends_source: a Ctrl-Z ends the source only as the first byte
// of a line, and anywhere else it is dropped like other control characters.
void note_ctrl_z_within_line(Difference& difference) {
  told(Fault::ctrl_z, difference) +=
      "\nthe Ctrl-Z before it stands within the line, so it ends nothing: it is dropped as "
      "every control character but the tab, and the rest of the line is listed";
}

// names

void explain_names_missing(int listing_line, std::string_view received, bool none_expected,
                           Difference& difference) {
  std::string& out = told(Fault::names, difference);
  out = "the names under source line ";
  append_number(out, listing_line);
  out += " are missing: received ";
  append_shape(out, received);
  // When the due names line is itself empty, a reader could think that nothing is missing, so the
  // sentence adds that the empty line is still written.
  if (none_expected) {
    out += "\nthe line holds no symbol, so its names line is empty; it is written all the same";
  }
}

void explain_names_differ(int listing_line, std::string_view expected, std::string_view received,
                          Difference& difference) {
  std::string& out = told(Fault::names, difference);
  out = "the names under source line ";
  append_number(out, listing_line);
  out += " differ\n";
  // The general wording for names, which only says where the bytes part; the notes on reserved
  // words, comments and dropped marks can add the cause after it.
  append_byte_difference(out, expected, received);
}

// name-separator

void explain_trailing_blanks(int blanks, Difference& difference) {
  // `blanks` is the number received at the end of the line, not the number that is wrong; 0 is a
  // possible value and reads "0 blanks".
  std::string& out = told(Fault::name_separator, difference);
  out = "every name is followed by one blank, and nothing follows the last; received ";
  append_count(out, blanks, "blank");
  out += " at the end of the line";
}

// reserved-word

void note_reserved_word(std::string_view word, bool reserved, Difference& difference) {
  std::string& out = told(Fault::reserved_word, difference);
  out += "\none name stands for another: ";
  append_source_text(out, word);
  // The mistake can go both ways: a reserved word given as ident, or an ordinary name given as a
  // reserved word's symbol. `reserved` tells what the word really is, not what was received. The
  // word is quoted in backquotes, which mark source text.
  out += reserved ? " is a reserved word, written as its own symbol's name, not as ident"
                  : " is no reserved word (only the 27 are, whole and in any case of letters), so "
                    "it is ident";
}

// comment

void note_comment_ended(std::int64_t at, Difference& difference) {
  // For a received line that has no names where the reference has some after a comment: a comment
  // closed by "**)" ends there just as one closed by "*)" does.
  std::string& out = told(Fault::comment, difference);
  out += "\nthe comment ends at the first \"*)\" after its \"(*\", at byte ";
  append_number(out, at);
  out += " (a \"*\" before it does not keep it open), and what follows is scanned";
}

void note_comment_open(std::int64_t opened, bool closed_later, Difference& difference) {
  std::string& out = told(Fault::comment, difference);
  out += "\nthe comment opened at byte ";
  append_number(out, opened);
  out += " is still open here";
  // An open comment hides names in both cases, but only when a "*)" comes later can the reader be
  // told where the names begin again; otherwise none follow up to the end of the source.
  out += closed_later
             ? ": everything up to its \"*)\" is passed over, with no names"
             : ", and never closed: a comment left open runs to the end of the source, with no "
               "names";
}

// dropped-mark

void note_dropped_mark(int number, int column, int previous_column, Difference& difference) {
  // `number` and `column` belong to the mark that the listing leaves out, `previous_column` to the
  // caret it stands too close to. With a caret at column 7, an error found at column 9 is 2
  // columns away and so is dropped, though the scanner did find it.
  std::string& out = told(Fault::dropped_mark, difference);
  out += "\nthe scanner finds error ";
  append_number(out, number);
  out += " at column ";
  append_number(out, column);
  out +=
      " too, but the listing drops that mark: it stands within 3 columns of the previous "
      "mark's caret (column ";
  append_number(out, previous_column);
  out += ")";
}

// mark-line

void explain_mark_line_missing(int listing_line, std::string_view received,
                               Difference& difference) {
  // The empty line is due only because the names above it hold a mark, so the sentence gives that
  // reason before what was received.
  std::string& out = told(Fault::mark_line, difference);
  out = "the names under source line ";
  append_number(out, listing_line);
  out += " hold a mark, so an empty line follows them; received ";
  append_shape(out, received);
}

// The reverse of explain_mark_line_missing: the empty line was received, but no mark above it
// calls for one.
void note_empty_line_without_marks(int listing_line, Difference& difference) {
  std::string& out = told(Fault::mark_line, difference);
  out +=
      "\nan empty line follows a names line only when it holds a mark; the names under source "
      "line ";
  append_number(out, listing_line);
  out += " hold none";
}

void explain_empty_line_before_closing(int last_line, bool marks_written, Difference& difference) {
  // The same surplus line breaks one of two rules. After a last line with marks, it comes from
  // applying the empty line after marks where the listing has none, so it is a mark_line fault;
  // without marks it is only something wrong before the closing line.
  std::string& out = told(marks_written ? Fault::mark_line : Fault::closing, difference);
  out = "received an empty line where the listing ends with ";
  append_quoted(out, closing_line);
  // With no source line at all the closing line comes straight after the prompt's line, so there
  // are no names to refer to.
  out += last_line < 0 ? ", right after the prompt's line"
                       : ", right after the names of the source's last line";
  if (marks_written) out += " (no empty line follows the marks under the last line)";
}

// closing

void explain_stops_inside(const LineRole& role, int output_line, std::string_view rest,
                          std::size_t received_bytes, Difference& difference) {
  std::string& out = told(Fault::closing, difference);
  out = "the output stops inside output line ";
  append_number(out, output_line);
  out += ", ";
  append_role(out, role);
  out += ", after ";
  // The count is of this line's received bytes, not of the whole output; 0 would read "after 0
  // bytes".
  append_count(out, static_cast<long long>(received_bytes), "byte");
  out += "; the line goes on with ";
  append_quoted(out, rest);
}

void explain_stops_after(const LineRole& previous, const LineRole& role, int output_line,
                         std::string_view expected, Difference& difference) {
  std::string& out = told(Fault::closing, difference);
  out = "the output stops after output line ";
  append_number(out, output_line - 1);
  out += ", in ";
  append_role(out, previous);
  out += "; the reference goes on with ";
  append_reference_line(out, role, output_line, expected);
}

void explain_closing_text(std::string_view expected, std::string_view received,
                          Difference& difference) {
  std::string& out = told(Fault::closing, difference);
  // The closing text without its first blank is easy to overlook when shown side by side with the
  // right one, so it gets a sentence about the blank alone and no byte comparison.
  if (received == closing_line.substr(1)) {
    out = "the closing line begins with a blank: ";
    append_quoted(out, closing_line);
    return;
  }
  out = "the listing ends with ";
  append_quoted(out, closing_line);
  out += " (a blank first)";
  // Told by shape, because a quite different line, such as a listed one, may stand where the
  // closing line is due.
  append_received_line(out, expected, received, ReceivedAs::shape);
}

// report

void explain_report_missing(std::string_view head, int status, bool line_ended,
                            std::optional<std::string_view> next_line, Difference& difference) {
  std::string& out = told(Fault::report, difference);
  // Without a line end the output stops right at the prompt, so nothing follows to be described
  // and `next_line` is not looked at.
  if (!line_ended) {
    out = "the output stops after the prompt; the report ";
    append_quoted(out, head);
    out += " and 8 hexadecimal digits follow it on its line: error ";
    append_report_number(out, status);
    return;
  }
  out =
      "the run should end right after the prompt, before anything is listed, with the "
      "report ";
  append_quoted(out, head);
  out += " and 8 hexadecimal digits: error ";
  append_report_number(out, status);
  out += "; received the prompt's line ended";
  // An empty optional means that the output ended with the prompt's line; an optional holding an
  // empty text is a received empty line and is described as one.
  if (next_line) {
    out += ", then ";
    append_shape(out, *next_line);
    // A listed line here means that the program listed a source where the run should have failed,
    // which the shape alone would not make plain.
    if (shape_of(*next_line).shape == Shape::listed) out += ": a listing where a report is due";
  }
}

// Both numbers get their status_text words, so the reader sees which error was taken for which,
// not just two numbers.
void explain_report_number(int expected, int received, Difference& difference) {
  std::string& out = told(Fault::report, difference);
  out = "the report's number is ";
  append_report_number(out, expected);
  out += "; received ";
  append_report_number(out, received);
}

void explain_report_text(std::string_view head, std::string_view received, Difference& difference) {
  std::string& out = told(Fault::report, difference);
  out = "the prompt is followed by the report ";
  append_quoted(out, head);
  out += " and 8 hexadecimal digits";
  // The received text is compared with `head` alone; the 8 digits are only told in words, since
  // they have no fixed value to compare.
  append_received_line(out, head, received, ReceivedAs::bytes);
}

// One digit is enough to show the fault, and it is told apart from explain_report_digits so that
// right digits in the wrong case are not called missing or malformed.
void explain_report_lowercase(unsigned char digit, Difference& difference) {
  std::string& out = told(Fault::report, difference);
  out = "the 8 digits after 0x are uppercase hexadecimal; received ";
  append_byte_name(out, digit);
}

// `place` is the received text where the digits are due; it is quoted whole up to the usual limit,
// because too few digits, other characters and surplus text all end up here.
void explain_report_digits(std::string_view place, Difference& difference) {
  std::string& out = told(Fault::report, difference);
  out = "\"0x\" is followed by 8 uppercase hexadecimal digits and the line's end; received ";
  append_quoted(out, place);
}

// output-end

void explain_past_end(int lines, std::size_t bytes, std::string_view first,
                      Difference& difference) {
  // `lines` and `bytes` measure only the surplus, and `first` is the first line of it, described
  // by its shape: a second listing or a stray empty line can be recognised without showing
  // everything that follows.
  std::string& out = told(Fault::output_end, difference);
  out = "the output goes on after \" Source completed\", which ends the listing: ";
  append_count(out, lines, "more line");
  out += " (";
  append_count(out, static_cast<long long>(bytes), "byte");
  out += "), from ";
  append_shape(out, first);
}

}  // namespace pascals::comparison
