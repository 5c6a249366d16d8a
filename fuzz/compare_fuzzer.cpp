// Feeds arbitrary bytes to the judge's comparison as a source and as an output received for it,
// and checks what must hold for every input: nothing crashes; the reference's own output has no
// difference, and any other output has at least one; every difference lies on a line that exists
// and is explained for people (printable ASCII and line ends only); the source bytes it points at
// lie inside the source. Outputs with a fault planted on every line (LF line ends, names written
// without their blanks) have it recorded once, and what lies behind it is still compared.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comparison/comparison.h"

namespace {

using namespace pascals::comparison;

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

int line_count(std::string_view output) {
  int lines = output.empty() ? 0 : 1;
  for (std::size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '\n' ||
        (output[at] == '\r' && (at + 1 == output.size() || output[at + 1] != '\n'))) {
      lines += at + 1 < output.size() ? 1 : 0;
    }
  }
  return lines;
}

Comparison check(std::string_view source, const Expectation& expected, std::string_view received) {
  const Comparison comparison = compare(source, expected, received);
  if (expected.form == ExpectedForm::listing) {
    require(comparison.found() == (received != expected.output), "found exactly when it differs");
  }
  const auto size = static_cast<std::int64_t>(source.size());
  for (const Difference& difference : comparison.differences) {
    require(difference.found(), "a difference has a kind");
    require(difference.output_line >= 1, "a difference is on an output line");
    require(difference.output_line <= line_count(expected.output) + 1,
            "the output line exists in the reference, or follows its last");
    require(difference.received_line >= 0 && difference.received_line <= line_count(received),
            "the received line exists");
    for (const char c : difference.explanation) {
      const auto byte = static_cast<unsigned char>(c);
      require(c == '\n' || (byte >= 32 && byte < 127), "the explanation is printable");
    }
    require(!difference.explanation.empty(), "a difference is explained");
    require(difference.first_offset == -1 ||
                (difference.first_offset >= 0 && difference.first_offset <= size &&
                 difference.end_offset >= difference.first_offset && difference.end_offset <= size),
            "the bytes pointed at lie in the source");
  }
  return comparison;
}

std::size_t with_fault(const Comparison& comparison, Fault fault) {
  return static_cast<std::size_t>(
      std::count_if(comparison.differences.begin(), comparison.differences.end(),
                    [fault](const Difference& difference) { return difference.fault == fault; }));
}

// The reference's output with every CR LF an LF.
std::string lf_ends(std::string_view output) {
  std::string changed;
  for (std::size_t at = 0; at < output.size(); ++at) {
    if (output[at] == '\r' && at + 1 < output.size() && output[at + 1] == '\n') continue;
    changed += output[at];
  }
  return changed;
}

// The reference's output with no blank after the names of every names line without marks.
std::string names_joined(std::string_view output) {
  std::string changed;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find("\r\n", at);
    end = end == std::string_view::npos ? output.size() : end + 2;
    const std::string_view line = output.substr(at, end - at);
    const bool names = !line.empty() && line[0] >= 'a' && line[0] <= 'z' &&
                       line.find_first_of("*^") == std::string_view::npos;
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (names && line[c] == ' ') continue;
      changed += line[c];
    }
    at = end;
  }
  return changed;
}

// A fault on every line, and the closing line changed: the closing line's difference is found
// behind it, and the fault is recorded once.
void check_planted(std::string_view source, const Expectation& listing, std::string received,
                   Fault fault) {
  if (received == listing.output) return;
  const std::size_t closing = received.rfind("Source completed");
  if (closing == std::string::npos) return;
  received[closing] = 's';
  const Comparison comparison = check(source, listing, received);
  require(with_fault(comparison, fault) <= 1, "a fault on every line is recorded once");
  const int closing_line = line_count(listing.output);
  require(std::any_of(comparison.differences.begin(), comparison.differences.end(),
                      [closing_line](const Difference& difference) {
                        return difference.output_line == closing_line;
                      }),
          "the line behind a fault on every line is compared");
}

}  // namespace

// The first byte says where the source ends and the received output begins.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = bytes.size() * data[0] / 255;
  const std::string_view source = bytes.substr(0, split);
  const std::string_view noise = bytes.substr(split);

  const Expectation listing = expect_listing(source);
  check(source, listing, listing.output);
  check(source, listing, noise);
  // The reference's output with the noise spliced in where the noise's first byte says.
  const std::size_t at =
      noise.empty() ? 0 : listing.output.size() * static_cast<std::uint8_t>(noise[0]) / 255;
  std::string spliced = listing.output.substr(0, at);
  spliced.append(noise.substr(noise.empty() ? 0 : 1));
  spliced.append(listing.output.substr(at));
  check(source, listing, spliced);

  check_planted(source, listing, lf_ends(listing.output), Fault::line_end);
  check_planted(source, listing, names_joined(listing.output), Fault::name_separator);

  const Expectation report = expect_report(2);
  require(!compare(source, report, report.output + "0000ABCD\r\n  0x0000ABCD\r\n").found(),
          "a report of the expected number is what a report case asks");
  check(source, report, noise);
  return 0;
}
