#pragma once

#include <cstdint>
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
  X(listed_text, "listed-text", "A listed line shows its source line's characters as they stand.") \
  X(names, "names", "Under each listed line stand the names of the symbols that end on it.")       \
  X(closing, "closing", "The listing ends with the line \" Source completed\".")                   \
  X(report, "report",                                                                              \
    "A file that cannot be read ends the run with \"Runtime error N at 0x\" and 8 hex digits.")    \
  X(output_end, "output-end", "Nothing is written after the listing's last line.")                 \
  X(final_enter, "final-enter",                                                                    \
    "After \" Source completed\" the program waits for Enter, and ends only once it is typed.")    \
  X(standard_error, "standard-error", "The program writes nothing on standard error.")

enum class Fault : std::uint8_t {
#define PASCALS_FAULT_ENUMERATOR(id, name, rule) id,
  PASCALS_FAULTS(PASCALS_FAULT_ENUMERATOR)
#undef PASCALS_FAULT_ENUMERATOR
};

// "tab-stop", "line-end", ...: stable, for reports and options.
std::string_view fault_name(Fault fault);

// The rule the fault breaks, one sentence.
std::string_view fault_rule(Fault fault);

}  // namespace pascals::comparison
