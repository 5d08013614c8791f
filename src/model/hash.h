// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_HASH_H
#define FDPRESERVE_MODEL_HASH_H

#include <cstdint>
#include <string_view>

namespace fdp {

// The secret of a run's hash tables. Names are bytes chosen by whoever wrote
// the input, so the tables hash with a key that the input cannot know: no
// input known in advance makes the probes collide. The command draws the key
// from the system's random source; tests may pass a fixed one.
struct hash_key {
  std::uint64_t k0 = 0x736f6d6570736575ULL;
  std::uint64_t k1 = 0x646f72616e646f6dULL;
};

// The keyed hash of a name. Up to 16 bytes (almost every name) the bytes
// are two words offset by the key's two halves and multiplied, the product
// folded and mixed again with the length; longer names take SipHash-1-3.
// Both resist flooding: without the key no input makes many names collide.
[[nodiscard]] std::uint64_t keyed_hash(std::string_view bytes, hash_key key);

// SipHash-1-3 of `bytes` under `key`: the hash of names over 16 bytes.
[[nodiscard]] std::uint64_t siphash_1_3(std::string_view bytes, hash_key key);

// A keyed mix of one number (a name id): the splitmix64 finaliser of the
// number offset by the key, then masked by the key's second half. Ids are
// dense and assigned in input order, so the key keeps an input from placing
// two chosen sets of ids on one sum of mixes.
[[nodiscard]] constexpr std::uint64_t keyed_mix(std::uint64_t x, hash_key key) {
  x += key.k0 + 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27U)) * 0x94d049bb133111ebULL;
  return (x ^ (x >> 31U)) ^ key.k1;
}

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_HASH_H
