// The keyed hash of names: SipHash-1-3, whose values below were computed
// with an independent model of the function that reproduces the published
// SipHash-2-4 vector (key 00..0f, empty message: 726fdb47dd0e0e31).
#include "model/hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fdp {
namespace {

TEST(keyed_hash, is_siphash_1_3) {
  const hash_key key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  std::string message;
  for (char byte = 0; byte < 20; ++byte) message += byte;
  struct vector_case {
    std::size_t length;  // of the message 00 01 02 ...
    std::uint64_t hash;
  };
  const std::vector<vector_case> cases = {
      {0, 0xabac0158050fc4dcULL},  {7, 0xd3927d989bb11140ULL},  {8, 0x369095118d299a8eULL},
      {15, 0xd320d86d2a519956ULL}, {20, 0xc0dc2f46a6cce040ULL},
  };
  for (const vector_case& c : cases) {
    EXPECT_EQ(keyed_hash(std::string_view(message).substr(0, c.length), key), c.hash) << c.length;
  }
}

TEST(keyed_hash, depends_on_the_key) {
  EXPECT_NE(keyed_hash("name", hash_key{1, 2}), keyed_hash("name", hash_key{1, 3}));
  EXPECT_NE(keyed_mix(7, hash_key{1, 2}), keyed_mix(7, hash_key{2, 2}));
}

}  // namespace
}  // namespace fdp
