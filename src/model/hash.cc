// SPDX-License-Identifier: MIT
#include "model/hash.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace fdp {

namespace {

constexpr std::uint64_t rotate(std::uint64_t x, unsigned bits) { return (x << bits) | (x >> (64U - bits)); }

struct sip_state {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate(v1, 13) ^ v0;
    v0 = rotate(v0, 32);
    v2 += v3;
    v3 = rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotate(v1, 17) ^ v2;
    v2 = rotate(v2, 32);
  }

  // One compression round per word: the "1" of SipHash-1-3.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

std::uint64_t load_little_endian(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8U * i);
  }
  return word;
}

// `count` (4 or 8) bytes as a little-endian number, in one load where the
// machine is little-endian.
template <std::size_t count>
std::uint64_t load_word(const char* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (count == 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes, 8);
      return word;
    } else {
      std::uint32_t word = 0;
      std::memcpy(&word, bytes, 4);
      return word;
    }
  } else {
    return load_little_endian(bytes, count);
  }
}

// The 128-bit product of x and y with its two halves xored, from four
// 32-bit products: what `multiply_fold` computes where the compiler has no
// 128-bit integer.
constexpr std::uint64_t multiply_fold_portable(std::uint64_t x, std::uint64_t y) {
  constexpr std::uint64_t half = 0xffffffffULL;
  const std::uint64_t low_low = (x & half) * (y & half);
  const std::uint64_t low_high = (x & half) * (y >> 32U);
  const std::uint64_t high_low = (x >> 32U) * (y & half);
  const std::uint64_t high_high = (x >> 32U) * (y >> 32U);
  // At most three 32-bit numbers: no carry is lost.
  const std::uint64_t middle = (low_low >> 32U) + (low_high & half) + (high_low & half);
  const std::uint64_t low = (middle << 32U) | (low_low & half);
  const std::uint64_t high = high_high + (low_high >> 32U) + (high_low >> 32U) + (middle >> 32U);
  return low ^ high;
}

#if defined(__SIZEOF_INT128__)
__extension__ using wide_product = unsigned __int128;
#endif

// The 128-bit product of x and y, its two halves xored. Every bit of either
// factor reaches the high half, and the fold brings it down to the low bits
// that place a slot as well as to the top ones of the fragment.
constexpr std::uint64_t multiply_fold(std::uint64_t x, std::uint64_t y) {
#if defined(__SIZEOF_INT128__)
  const wide_product product = static_cast<wide_product>(x) * y;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64U);
#else
  return multiply_fold_portable(x, y);
#endif
}

#if defined(__SIZEOF_INT128__)
// The fallback, checked against the 128-bit product wherever there is one:
// factors with carries through every partial sum, and the extremes.
static_assert(multiply_fold_portable(0xffffffffffffffffULL, 0xffffffffffffffffULL) ==
              multiply_fold(0xffffffffffffffffULL, 0xffffffffffffffffULL));
static_assert(multiply_fold_portable(0x736f6d6570736575ULL, 0x9e3779b97f4a7c15ULL) ==
              multiply_fold(0x736f6d6570736575ULL, 0x9e3779b97f4a7c15ULL));
static_assert(multiply_fold_portable(0xffffffff00000001ULL, 0x00000001ffffffffULL) ==
              multiply_fold(0xffffffff00000001ULL, 0x00000001ffffffffULL));
static_assert(multiply_fold_portable(0, 0x9e3779b97f4a7c15ULL) == 0);
#endif

// A name of at most 16 bytes as two little-endian words, the bytes past its
// end zero: byte i is always byte i % 8 of word i / 8. The loads overlap
// instead of stepping byte by byte, and the shifts clear what they read
// twice.
struct short_words {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

short_words load_short(const char* bytes, std::size_t size) {
  if (size >= 8) {
    const std::uint64_t second = size > 8 ? load_word<8>(bytes + size - 8) >> (8U * (16U - size)) : 0;
    return {load_word<8>(bytes), second};
  }
  if (size >= 4) {
    return {load_word<4>(bytes) | (load_word<4>(bytes + size - 4) >> (8U * (8U - size))) << 32U, 0};
  }
  if (size == 0) return {};
  const auto byte = [bytes](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) << (8U * at);
  };
  return {byte(0) | byte(size / 2) | byte(size - 1), 0};
}

// The hash of a name of at most 16 bytes. Why no input made without the key
// collides here, class by class:
// - Zero factor: a product with a zero factor forgets the other word, but a
//   factor is zero only for the one word equal to its offset, which is as
//   secret as the key.
// - Swapped words: the product commutes, so words (p, q) and (q, p) collide
//   whenever p ^ q is the xor of the two offsets. The key's halves are
//   drawn independently, so that is secret too; one key word on both
//   factors would collide every swap under every key.
// - Padding and length: "a" and "a\0" load the same words, so the length
//   enters apart from the bytes, spread over the whole word between the two
//   multiplies. Xored or added into a loaded word, a length change could be
//   cancelled by a byte change ((q, n) against (q ^ n ^ m, m)) under every
//   key; behind the first product only a key-dependent difference of
//   products cancels it.
// - Moved bytes: a byte's word and place follow from its position alone
//   (no rotation or shift by content), so distinct names of one length give
//   distinct pairs of words, and moving a byte between the words changes
//   both factors.
// - Additive offsets: a change d of one factor changes the exact product by
//   d times the other factor, which the key hides, so no difference of
//   names gives one difference of products under every key; the fold brings
//   the high half, where every bit of both factors lands, into the low bits
//   that place a slot.
// The key halves are xored with fixed words before use so that a key
// written by hand ({1, 2}, or k1 == ~k0) still gives full-width factors:
// a small factor leaves the high half nearly empty, and factors summing to
// 2^64 - 1 fold a byte moved between the words onto one value.
std::uint64_t short_hash(std::string_view bytes, hash_key key) {
  const short_words words = load_short(bytes.data(), bytes.size());
  const std::uint64_t mixed =
      multiply_fold(words.first ^ key.k0 ^ 0x243f6a8885a308d3ULL, words.second ^ key.k1 ^ 0x13198a2e03707344ULL);
  const std::uint64_t length = static_cast<std::uint64_t>(bytes.size()) * 0x082efa98ec4e6c89ULL;
  return multiply_fold(mixed ^ length, 0x9e3779b97f4a7c15ULL);
}

}  // namespace

std::uint64_t keyed_hash(std::string_view bytes, hash_key key) {
  // Names are short: up to 16 bytes the multiply, above them SipHash, whose
  // rounds cost little against a long name's bytes.
  if (bytes.size() <= 16) return short_hash(bytes, key);
  return siphash_1_3(bytes, key);
}

std::uint64_t siphash_1_3(std::string_view bytes, hash_key key) {
  sip_state state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
                  key.k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) state.absorb(load_word<8>(bytes.data() + at));
  const std::uint64_t last = load_little_endian(bytes.data() + whole, bytes.size() - whole) |
                             (static_cast<std::uint64_t>(bytes.size() & 0xffU) << 56U);
  state.absorb(last);
  state.v2 ^= 0xff;
  state.round();
  state.round();
  state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace fdp
