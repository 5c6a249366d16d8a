/*
 * Keeps one macro list of rows and expands it wherever a per-fault table is needed, so that the
 * tables cannot drift apart. Each expansion passes in a small macro that picks one column of the
 * row: here the identifiers become the enumerators and the array of them, and in faults.cpp the
 * names and the rules become two string tables. The shared key is the row's position: a Fault's
 * numeric value is its index in each of those tables. PASCALS_FAULTS therefore stays defined after
 * this header, while the picking macros are undefined right after use. A lookup goes through at(),
 * so a value outside the list throws instead of reading past a table.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// The rules of the listing and the dialogue that a scanner under test can break, each with a
// short stable name (part of the reports' interface, listed in the manual) and one sentence of the
// rule. Every difference a comparison finds is an instance of one of them.
namespace pascals::comparison {

// X(enumerator, "name", "rule")
#define PASCALS_FAULTS(X)                                                                          \
  X(dialogue, "dialogue",                                                                          \
    "The output opens with an empty line, the banner \"Pascal-S compiler/interpreter\" and the "   \
    "prompt \"Enter name of file to be compiled: \".")                                             \
  X(typed_name, "typed-name",                                                                      \
    "The file opened is named by the first 20 characters typed at the prompt.")                    \
  X(line_end, "line-end", "Every output line ends in CR LF.")                                      \
  X(line_number, "line-number",                                                                    \
    "Source lines are numbered from 0, each one more than the line before it.")                    \
  X(number_field, "number-field",                                                                  \
    "A listed line begins with its number right-justified in 5 positions, then two blanks.")       \
  X(listed_text, "listed-text",                                                                    \
    "A listed line shows its source line's characters as they stand, bytes 128 to 255 "            \
    "included.")                                                                                   \
  X(tab_stop, "tab-stop",                                                                          \
    "A tab is listed as blanks up to the next stop, so that the character after it stands at "     \
    "column 2, 10, 18 and so on.")                                                                 \
  X(control_character, "control-character",                                                        \
    "Every control character but the tab is dropped from the listed line and takes no column.")    \
  X(source_line_end, "source-line-end",                                                            \
    "CR LF, a lone LF and a lone CR each end one source line, and a line end at the end of the "   \
    "source begins no further line.")                                                              \
  X(ctrl_z, "ctrl-z",                                                                              \
    "A Ctrl-Z at the start of a source line ends the source: nothing after it is listed.")         \
  X(names, "names", "Under each listed line stand the names of the symbols that end on it.")       \
  X(name_separator, "name-separator",                                                              \
    "Every name is followed by one blank, and nothing else stands between names.")                 \
  X(reserved_word, "reserved-word",                                                                \
    "The 27 reserved words, in any case of letters, are symbols of their own; every other word "   \
    "is ident.")                                                                                   \
  X(identifier, "identifier",                                                                      \
    "A word begins with a letter and goes on over letters and digits, however long, as one "       \
    "symbol.")                                                                                     \
  X(operator_symbol, "operator",                                                                   \
    "Each operator and punctuation sign is one symbol of its own name, the pairs :=, <=, >=, <> "  \
    "and .. each one symbol.")                                                                     \
  X(real_number, "real-number",                                                                    \
    "Digits followed by a period or a lowercase e make a realcon, but digits followed by two "     \
    "periods are intcon, then colon.")                                                             \
  X(integer_limit, "integer-limit",                                                                \
    "An integer part of more than 15 digits or above 2147483647 is marked 21 after its digits "    \
    "and has the value 0.")                                                                        \
  X(real_limit, "real-limit",                                                                      \
    "A real literal whose scale (its integer digits plus its exponent, less its fraction digits) " \
    "passes 308 is marked 21 after it.")                                                           \
  X(string, "string",                                                                              \
    "A quoted literal of one character is charcon, of more stringt; a doubled quote stands for "   \
    "one, and a literal may run over lines.")                                                      \
  X(empty_string, "empty-string",                                                                  \
    "An empty quoted literal is charcon, marked 38 at the character after it.")                    \
  X(comment, "comment",                                                                            \
    "A comment runs from (* to the first *) after it and gives no name; one left open runs to "    \
    "the end of the source.")                                                                      \
  X(illegal_character, "illegal-character",                                                        \
    "A character that begins no symbol is marked 24 and gives no name.")                           \
  X(mark, "mark",                                                                                  \
    "The marks of a line open with \" ****\", and each caret stands after as many blanks as its "  \
    "column lies past the previous mark's end, its number in 2 positions after it.")               \
  X(dropped_mark, "dropped-mark",                                                                  \
    "A mark within 3 columns of the previous one under the same line is not written.")             \
  X(mark_line, "mark-line",                                                                        \
    "An empty line follows a names line that holds a mark, unless \" Source completed\" comes "    \
    "next.")                                                                                       \
  X(closing, "closing", "The listing ends with the line \" Source completed\".")                   \
  X(report, "report",                                                                              \
    "A file that cannot be read ends the run with \"Runtime error N at 0x\" and 8 hex digits.")    \
  X(output_end, "output-end", "Nothing is written after the listing's last line.")                 \
  X(exit_status, "exit-status",                                                                    \
    "The program ends with status 0 after its listing, and with the error's number after a "       \
    "run-time error report.")                                                                      \
  X(final_enter, "final-enter",                                                                    \
    "After \" Source completed\" the program waits for Enter, and ends only once it is typed.")    \
  X(standard_error, "standard-error", "The program writes nothing on standard error.")

// The enumerators get no explicit values, so they count up from 0 in row order: dialogue is 0,
// tab_stop, the seventh row, is 6, and fault_name(Fault::tab_stop) reads entry 6 of the names,
// "tab-stop". Inserting or moving a row renumbers the ones after it, so keep a fault by its name,
// not by its number, wherever it must outlast a build. The one-byte underlying type leaves room
// for 256 rows; a further one would not compile.
enum class Fault : std::uint8_t {
// Takes the identifier and drops the name and the rule. The identifier is a column of its own
// because a name need not be a valid C++ identifier: "typed-name" holds a hyphen, and "operator"
// is a keyword, hence operator_symbol. Macros ignore namespaces and enum scopes, so this one is
// undefined as soon as the list has been expanded and cannot reach the files that include this
// header.
#define PASCALS_FAULT_ENUMERATOR(id, name, rule) id,
  // Becomes one enumerator and a comma for each row; the comma left after the last one is allowed
  // in an enum, as it is in the array's initializer below. A new fault thus needs only a new row
  // in the list: the enumerator, its place in all_faults, its name and its rule all follow from
  // it. A switch over Fault elsewhere would not grow by itself.
  PASCALS_FAULTS(PASCALS_FAULT_ENUMERATOR)
#undef PASCALS_FAULT_ENUMERATOR
};

// Every fault, in the list's order; and how many there are.
inline constexpr Fault all_faults[] = {
#define PASCALS_FAULT_LISTED(id, name, rule) Fault::id,
    PASCALS_FAULTS(PASCALS_FAULT_LISTED)
#undef PASCALS_FAULT_LISTED
};
// Counted from the array, so it follows the list without a number to keep up by hand; with the
// present rows it is 31, one more than the value of standard_error. It must stand after
// all_faults, and it is a constant expression because faults.cpp uses it as the size of its two
// tables. Those are filled from the same rows, so their initializers match the size exactly; with
// fewer, the entries left over would be empty strings without any error.
inline constexpr std::size_t fault_count = std::size(all_faults);

// "tab-stop", "line-end", ...: stable, for reports and options.
std::string_view fault_name(Fault fault);

// The rule the fault breaks, one sentence.
std::string_view fault_rule(Fault fault);

}  // namespace pascals::comparison
