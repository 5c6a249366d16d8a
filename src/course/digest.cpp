/*
 * Absorbs bytes into a running SHA-256 state and gives the result as hex. Callers feed a Digest
 * through digest_add or digest_add_field, which fill its 64-byte block and run compress whenever
 * the block is full. digest_hex comes last: it pads through the same path, so the Digest can't be
 * added to or read again afterwards.
 */
#include "course/digest.h"

namespace pascals::course {

namespace {

constexpr std::array<std::uint32_t, 64> rounds{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotate(std::uint32_t x, int n) {
  // Holds for n from 1 to 31; at 0 the left shift would be by 32, which is undefined.
  return (x >> n) | (x << (32 - n));
}

void compress(Digest& d) {
  std::array<std::uint32_t, 64> w{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Big-endian, whatever the machine: bytes 61 62 63 80 become 0x61626380. Widening first keeps
    // the shift by 24 out of signed int.
    w[i] = std::uint32_t{d.block[4 * i]} << 24 | std::uint32_t{d.block[4 * i + 1]} << 16 |
           std::uint32_t{d.block[4 * i + 2]} << 8 | std::uint32_t{d.block[4 * i + 3]};
  }
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::array<std::uint32_t, 8> v = d.state;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = rotate(v[4], 6) ^ rotate(v[4], 11) ^ rotate(v[4], 25);
    const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + s1 + choice + rounds[i] + w[i];
    const std::uint32_t s0 = rotate(v[0], 2) ^ rotate(v[0], 13) ^ rotate(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    const std::uint32_t t2 = s0 + majority;
    // The new array is built from the old values before it is assigned, so no element is
    // overwritten too early.
    v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  for (std::size_t i = 0; i < 8; ++i) d.state[i] += v[i];
}

}  // namespace

// Between calls `filled` stays from 0 to 63, since a full block is compressed at once.
void digest_add(Digest& digest, std::string_view bytes) {
  for (const char c : bytes) {
    digest.block[digest.filled++] = static_cast<unsigned char>(c);
    if (digest.filled == digest.block.size()) {
      compress(digest);
      digest.filled = 0;
    }
  }
  digest.length += bytes.size();
}

void digest_add_field(Digest& digest, std::string_view bytes) {
  digest_add(digest, std::to_string(bytes.size()) + ":");
  digest_add(digest, bytes);
}

std::string digest_hex(Digest& digest) {
  // Taken before the padding is added, because digest_add counts the padding in `length` too.
  const std::uint64_t bits = digest.length * 8;
  std::string padding(1, '\x80');
  // Leaves exactly 8 bytes for the length at a block's end: with 3 filled, 1 + 52 + 8 makes 64;
  // with 60 filled, 1 + 59 + 8 runs on to 128.
  padding.append((digest.filled < 56 ? 55 - digest.filled : 119 - digest.filled), '\0');
  for (int shift = 56; shift >= 0; shift -= 8) {
    padding += static_cast<char>((bits >> shift) & 0xff);
  }
  digest_add(digest, padding);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint32_t word : digest.state) {
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(word >> shift) & 0xf];
  }
  return text;
}

}  // namespace pascals::course
