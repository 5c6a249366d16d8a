#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256, for the keys that tell whether a submission's kept results still hold: a student who
// could make two contents share a key could be given another's results.
namespace pascals::course {

struct Digest {
  std::array<std::uint32_t, 8> state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<unsigned char, 64> block{};
  std::size_t filled = 0;
  std::uint64_t length = 0;  // bytes taken so far
};

void digest_add(Digest& digest, std::string_view bytes);

// A length, then the bytes: so that ("ab", "c") and ("a", "bc") differ.
void digest_add_field(Digest& digest, std::string_view bytes);

// The 64 hex digits; `digest` is spent.
std::string digest_hex(Digest& digest);

}  // namespace pascals::course
