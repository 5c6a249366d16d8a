#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "listing/listing.h"
#include "scanner/char_classes.h"
#include "scanner/scanner.h"

namespace pascals {

namespace {

constexpr std::int32_t max_integer_digits = 15;
constexpr std::int64_t max_integer_value = 2147483647;
constexpr std::int32_t max_decimal_scale = 308;
constexpr std::int32_t min_decimal_scale = -324;

// Exponents saturate here, far beyond both scale limits, so no arithmetic on them overflows and
// the scale tests answer as they would for the exact value.
constexpr std::int32_t exponent_bound = 1'000'000'000;

std::int32_t saturated(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, -exponent_bound, exponent_bound));
}

int digit_value(std::uint8_t character) {
  return character - '0';
}

// Intermediates carry a 64-bit significand; each stored result is rounded to double.
using Wide = long double;
static_assert(std::numeric_limits<Wide>::max_exponent > std::numeric_limits<double>::max_exponent,
              "powers of ten beyond the double range must be held by the wide type: without it, "
              "a tiny real such as 1e-309 would be divided by infinity and come out as 0");

// Rounds to double where the value fits; a power of ten beyond the double range stays wide, so
// that dividing by it gives the rounded quotient instead of zero.
Wide rounded_power(Wide value) {
  const auto rounded = static_cast<double>(value);
  return rounded <= std::numeric_limits<double>::max() ? static_cast<Wide>(rounded) : value;
}

// The e is current. Adds the signed written exponent, or 0 when no digit follows, to
// decimal_exponent.
void read_exponent(ScanState& state, TextStreams& io, std::int32_t& decimal_exponent) {
  next_char(state, io);
  std::int32_t exponent_sign = 1;
  if (state.current_char == '+') {
    next_char(state, io);
  } else if (state.current_char == '-') {
    next_char(state, io);
    exponent_sign = -1;
  }
  std::int32_t exponent_value = 0;
  for (; is_digit(state.current_char); next_char(state, io)) {
    exponent_value = saturated(std::int64_t{exponent_value} * 10 + digit_value(state.current_char));
  }
  decimal_exponent =
      saturated(std::int64_t{decimal_exponent} + std::int64_t{exponent_sign} * exponent_value);
}

// Scales real_value by ten to the power decimal_exponent (not 0), built from repeatedly squared
// tens; a scale above 308 is error 21 and leaves real_value unscaled, one below -324 gives 0.
void apply_exponent(ScanState& state, TextStreams& io, std::int32_t digit_count,
                    std::int32_t decimal_exponent) {
  const std::int32_t scale = digit_count + decimal_exponent;
  if (scale > max_decimal_scale) {
    mark_error(state, io, number_out_of_range);
    return;
  }
  if (scale < min_decimal_scale) {
    state.real_value = 0.0;
    return;
  }
  Wide power = 1.0;
  Wide factor = 10.0;
  std::int32_t remaining = std::abs(decimal_exponent);
  do {
    while (remaining % 2 == 0) {
      remaining /= 2;
      factor = rounded_power(factor * factor);
    }
    --remaining;
    power = rounded_power(factor * power);
  } while (remaining != 0);
  const Wide value = static_cast<Wide>(state.real_value);
  state.real_value = static_cast<double>(decimal_exponent < 0 ? value / power : value * power);
}

// real_value := real_value * 10 + digit, in one rounding.
void add_digit(ScanState& state, std::uint8_t character) {
  state.real_value =
      static_cast<double>(static_cast<Wide>(state.real_value) * 10 + digit_value(character));
}

}  // namespace

void scan_number(ScanState& state, TextStreams& io) {
  state.symbol = Symbol::intcon;
  state.int_value = 0;
  std::int32_t digit_count = 0;
  std::int64_t digits_value = 0;  // exact while at most 15 digits have been counted
  for (; is_digit(state.current_char); next_char(state, io)) {
    if (digit_count > max_integer_digits) continue;  // the rest is read without being counted
    digits_value = digits_value * 10 + digit_value(state.current_char);
    ++digit_count;
  }

  if (digit_count > max_integer_digits || digits_value > max_integer_value) {
    mark_error(state, io, number_out_of_range);
    digit_count = 0;
  } else {
    state.int_value = static_cast<std::int32_t>(digits_value);
  }

  std::int32_t decimal_exponent = 0;
  if (state.current_char == '.') {
    next_char(state, io);
    if (state.current_char == '.') {  // "1..9": the second period becomes the colon of ".."
      state.current_char = ':';
      state.range_follows = true;
      return;
    }
    state.symbol = Symbol::realcon;
    state.real_value = state.int_value;
    for (; is_digit(state.current_char); next_char(state, io)) {
      decimal_exponent = saturated(std::int64_t{decimal_exponent} - 1);
      add_digit(state, state.current_char);
    }
  } else if (state.current_char == 'e') {
    state.symbol = Symbol::realcon;
    state.real_value = state.int_value;
  } else {
    return;
  }
  if (state.current_char == 'e') read_exponent(state, io, decimal_exponent);
  if (decimal_exponent != 0) apply_exponent(state, io, digit_count, decimal_exponent);
}

}  // namespace pascals
