/*
 * Checks how the scanner reads unsigned number literals: the symbol, both values and mark 21. The
 * tables feed one source each through NumberLiteral, which scans a single symbol and compares the
 * run's state with the case. The two tests at the end scan several symbols in one run, to show
 * where a literal stops and what it leaves behind in the state.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "scanner/scanner.h"
#include "support/case_name.h"
#include "support/memory_run.h"

namespace pascals {
namespace {

using testing::MemoryRun;

// The tables compare bit patterns, so this must differ from every real value they expect; an
// integer case that expects it proves that real_value was not written.
constexpr double unchanged = 42.25;  // real_value before the literal

// `source` serves as the scanned text, the test's name and the text printed on failure.
struct NumberCase {
  std::string source;
  Symbol symbol;
  // Checked for real literals too, where it holds the part before the point or exponent: 3 for
  // 3.14, and 0 when that part is itself too long.
  std::int32_t int_value;
  double real_value;
  bool error_21;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase.
void PrintTo(const NumberCase& c, std::ostream* out) {
  *out << c.source;
}

class NumberLiteral : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberLiteral, HasItsSymbolValueAndMark) {
  const NumberCase& c = GetParam();
  MemoryRun run(c.source);
  // Set before the scan, so that a literal that leaves real_value alone can be told from one that
  // stores a value.
  run.state.real_value = unchanged;
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(run.state.symbol, c.symbol);
  EXPECT_EQ(run.state.int_value, c.int_value);
  // Bit for bit: the value is fixed by the rounding rules, not merely close.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(run.state.real_value),
            std::bit_cast<std::uint64_t>(c.real_value))
      << run.state.real_value << " != " << c.real_value;
  // Compared both ways: a mark that is missing fails the case, and so does one that was not
  // expected.
  EXPECT_EQ(run.state.reported_errors.test(21), c.error_21);
}

// Ten to the 307th as a product of rounded squares of ten, not the nearest double.
constexpr double power_307 = 1.0000000000000005e307;

INSTANTIATE_TEST_SUITE_P(
    Integers, NumberLiteral,
    ::testing::Values(NumberCase{"0", Symbol::intcon, 0, unchanged, false},
                      NumberCase{"2147483647", Symbol::intcon, 2147483647, unchanged, false},
                      NumberCase{"2147483648", Symbol::intcon, 0, unchanged, true},
                      NumberCase{std::string(14, '0') + "7", Symbol::intcon, 7, unchanged, false},
                      NumberCase{std::string(15, '0') + "7", Symbol::intcon, 0, unchanged, true},
                      NumberCase{std::string(300, '9'), Symbol::intcon, 0, unchanged, true},
                      NumberCase{"2E5", Symbol::intcon, 2, unchanged, false},
                      NumberCase{"1..9", Symbol::intcon, 1, unchanged, false}),
    testing::NameFrom<&NumberCase::source>());

// The power of ten is tested after the decimals are taken off, and a power refused as too large
// leaves the digits unscaled. So 0.1e309 is digits 1 with power 309 - 1 = 308, which is marked and
// gives 1.0, while 1e307 still passes. An e without digits after it makes the number real but
// scales nothing.
INSTANTIATE_TEST_SUITE_P(
    Reals, NumberLiteral,
    ::testing::Values(NumberCase{"1.", Symbol::realcon, 1, 1.0, false},
                      NumberCase{"3.14", Symbol::realcon, 3, 314.0 / 100.0, false},
                      NumberCase{"1.e5", Symbol::realcon, 1, 1e5, false},
                      NumberCase{"1.5e+2", Symbol::realcon, 1, 150.0, false},
                      NumberCase{"5e-1", Symbol::realcon, 5, 0.5, false},
                      NumberCase{"2e", Symbol::realcon, 2, 2.0, false},
                      NumberCase{"2e-", Symbol::realcon, 2, 2.0, false},
                      NumberCase{"2end", Symbol::realcon, 2, 2.0, false},
                      NumberCase{"9e307", Symbol::realcon, 9, 9 * power_307, false},
                      NumberCase{"1e307", Symbol::realcon, 1, power_307, false},
                      NumberCase{"1e308", Symbol::realcon, 1, 1.0, true},
                      NumberCase{"1e400", Symbol::realcon, 1, 1.0, true},
                      NumberCase{"0.1e309", Symbol::realcon, 0, 1.0, true},
                      NumberCase{"1e-326", Symbol::realcon, 1, 0.0, false},
                      NumberCase{std::string(17, '1') + ".5", Symbol::realcon, 0, 0.5, true},
                      NumberCase{std::string(17, '1') + ".5e400", Symbol::realcon, 0, 5.0, true}),
    testing::NameFrom<&NumberCase::source>());

// Beyond the double range, and exponents beyond 32 bits: no overflow, and the scale tests answer
// as they would for the exact value.
INSTANTIATE_TEST_SUITE_P(
    BeyondRange, NumberLiteral,
    ::testing::Values(NumberCase{"1e-309", Symbol::realcon, 1, 1e-309, false},
                      NumberCase{"1e-323", Symbol::realcon, 1, 1e-323, false},
                      NumberCase{"1e-325", Symbol::realcon, 1, 0.0, false},
                      NumberCase{"9.9e308", Symbol::realcon, 9,
                                 std::numeric_limits<double>::infinity(), false},
                      NumberCase{"1e99999999999999999999", Symbol::realcon, 1, 1.0, true},
                      NumberCase{"1e-99999999999999999999", Symbol::realcon, 1, 0.0, false},
                      NumberCase{"1." + std::string(400, '0') + "e400", Symbol::realcon, 1,
                                 std::numeric_limits<double>::infinity(), false},
                      NumberCase{"0." + std::string(400, '1'), Symbol::realcon, 0, 0.0, false}),
    testing::NameFrom<&NumberCase::source>());

// The e of 2end is used up by the number, which leaves nd as the identifier; the E of 2E5 is not,
// so the last identifier is the whole e5.
TEST(NumberLiteral, LeavesTheNextSymbolToTheScanner) {
  MemoryRun run("1..9 2end 2E5");
  const Symbol expected[] = {Symbol::intcon, Symbol::colon,  Symbol::intcon, Symbol::realcon,
                             Symbol::ident,  Symbol::intcon, Symbol::ident};
  for (const Symbol symbol : expected) {
    ASSERT_TRUE(run.scan());
    EXPECT_EQ(run.state.symbol, symbol);
  }
  // The word is stored in small letters and filled with blanks to its full width.
  EXPECT_EQ(std::string(run.state.word.begin(), run.state.word.end()), "e5        ");
}

// Both literals go through one run: 2.5 sets real_value, and 7 must change int_value alone.
TEST(NumberLiteral, IntegerLeavesTheLastRealValue) {
  MemoryRun run("2.5 7");
  ASSERT_TRUE(run.scan());
  ASSERT_TRUE(run.scan());
  EXPECT_EQ(run.state.symbol, Symbol::intcon);
  EXPECT_EQ(run.state.int_value, 7);
  EXPECT_EQ(run.state.real_value, 2.5);
}

}  // namespace
}  // namespace pascals
