// Feeds arbitrary bytes to the judge's comparison as a source and as an output received for it,
// and checks what must hold for every input: nothing crashes; the reference's own output has no
// difference, and any other output has one, on a line that exists in one of the two; the
// explanation is for people (printable ASCII and line ends only); the source bytes it points at
// lie inside the source.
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

std::size_t line_count(std::string_view output) {
  std::size_t lines = 1;
  for (const char c : output) lines += c == '\n' ? 1 : 0;
  return lines;
}

void check(std::string_view source, const Expectation& expected, std::string_view received) {
  const Difference difference = first_difference(source, expected, received);
  if (expected.form == ExpectedForm::listing) {
    require(difference.found() == (received != expected.output), "found exactly when it differs");
  }
  if (!difference.found()) return;
  require(difference.output_line >= 1, "a difference is on an output line");
  require(static_cast<std::size_t>(difference.output_line) <=
              std::max(line_count(expected.output), line_count(received)),
          "the output line exists in one of the outputs");
  for (const char c : difference.explanation) {
    const auto byte = static_cast<unsigned char>(c);
    require(c == '\n' || (byte >= 32 && byte < 127), "the explanation is printable");
  }
  require(!difference.explanation.empty(), "a difference is explained");
  const auto size = static_cast<std::int64_t>(source.size());
  require(difference.first_offset == -1 ||
              (difference.first_offset >= 0 && difference.first_offset <= size &&
               difference.end_offset >= difference.first_offset && difference.end_offset <= size),
          "the bytes pointed at lie in the source");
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

  const Expectation report = expect_report(2);
  require(!first_difference(source, report, report.output + "0000ABCD\r\n  0x0000ABCD\r\n").found(),
          "a report of the expected number is what a report case asks");
  check(source, report, noise);
  return 0;
}
