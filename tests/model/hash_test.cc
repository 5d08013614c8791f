// SPDX-License-Identifier: MIT
// The keyed hash of names. The known answers below were computed with an
// independent model of each function: for SipHash-1-3 one that reproduces
// the published SipHash-2-4 vector (key 00..0f, empty message:
// 726fdb47dd0e0e31), for the short path one that pads the name with zeros
// to 16 bytes instead of loading overlapping words.
#include "model/hash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fdp {
namespace {

// Keys as a random source gives them and as tests write them by hand: the
// default, one whose halves are each other's complement, small numbers and
// zero. Each must spread names as well as a random key does.
std::vector<hash_key> keys_to_try() {
  return {hash_key{}, hash_key{0x0123456789abcdefULL, 0xfedcba9876543210ULL}, hash_key{1, 2}, hash_key{0, 0},
          hash_key{0x9b1c5e0f3a7d2468ULL, 0x51e2c0d9a8f74b36ULL}};
}

struct vector_case {
  std::size_t length;  // of the message's prefix
  std::uint64_t hash;
};

TEST(keyed_hash, is_siphash_1_3) {
  const hash_key key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  std::string message;
  for (char byte = 0; byte < 40; ++byte) message += byte;
  const std::vector<vector_case> cases = {
      {0, 0xabac0158050fc4dcULL},  {7, 0xd3927d989bb11140ULL},  {8, 0x369095118d299a8eULL},
      {15, 0xd320d86d2a519956ULL}, {17, 0x9cf2689063dbd80cULL}, {20, 0xc0dc2f46a6cce040ULL},
      {24, 0xf464aeb267349c8cULL}, {40, 0xc1d2363299e41531ULL},
  };
  for (const vector_case& c : cases) {
    const std::string_view prefix = std::string_view(message).substr(0, c.length);
    EXPECT_EQ(siphash_1_3(prefix, key), c.hash) << c.length;
    // Names over 16 bytes take SipHash itself.
    if (c.length > 16) {
      EXPECT_EQ(keyed_hash(prefix, key), c.hash) << c.length;
    }
  }
}

// Every length of the short path, so that each of its loads (one or three
// bytes, two overlapping 4-byte words, one or two 8-byte words) meets the
// zero-padded model.
TEST(keyed_hash, short_names_match_the_padded_model) {
  const hash_key key{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  const std::string_view message = "abcdefghijklmnop";
  const std::vector<vector_case> cases = {
      {0, 0x3336361ba36e81beULL},  {1, 0x9f5b51383a9ed561ULL},  {2, 0x6fca24e9728761b1ULL},
      {3, 0x842201f49f0de61dULL},  {4, 0x292fa133fe8b373bULL},  {5, 0xbda317c85e419b78ULL},
      {6, 0xce64d1ce08c73ff1ULL},  {7, 0x1ab3944f53643e34ULL},  {8, 0xd1af4d118fbf95e7ULL},
      {9, 0x312e00018171080cULL},  {10, 0x85b1c3e0c30c1fb5ULL}, {11, 0x1f9e5829d0cdcd65ULL},
      {12, 0x5f5ecee072270084ULL}, {13, 0x8534c60c4590b216ULL}, {14, 0x91121ac174f2bec7ULL},
      {15, 0xfe8c82af76b46cd2ULL}, {16, 0xbe3aa1ba87c28232ULL},
  };
  for (const vector_case& c : cases) EXPECT_EQ(keyed_hash(message.substr(0, c.length), key), c.hash) << c.length;
}

// The hash reads the name's bytes and no others: the same bytes inside
// different neighbours, at every offset of a word, hash alike.
TEST(keyed_hash, equal_bytes_hash_equal) {
  const hash_key key;
  const std::string name = "n1234567890abcdefghijklmnopqrstuvwxyz!?.";
  for (std::size_t length = 0; length <= name.size(); ++length) {
    const std::string alone = name.substr(0, length);
    for (const char neighbour : {'\0', '\xff', 'n'}) {
      for (std::size_t offset = 0; offset < 8; ++offset) {
        const std::string around = std::string(offset, neighbour) + alone + std::string(16, neighbour);
        EXPECT_EQ(keyed_hash(std::string_view(around).substr(offset, length), key), keyed_hash(alone, key))
            << "length " << length << ", offset " << offset << ", neighbour " << static_cast<int>(neighbour);
      }
    }
  }
}

// Names of 0 to 40 bytes across the word borders at 4, 8 and 16 bytes that
// differ only by zeros past their end, by one byte in another place, on
// backgrounds of zeros and of letters, or by the order of their two words:
// no two share a hash. The zero padding of the short path makes each pair of
// lengths equal in its words, and each moved byte a shift between or within
// words.
TEST(keyed_hash, padding_zeros_and_moved_bytes_give_distinct_hashes) {
  constexpr std::size_t longest = 40;
  std::set<std::string> names;
  for (const std::string_view stem : {"", "a", "a1", "a12345", "a123456", "a1234567", "abcdefghijklmno",
                                      "abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmnopqrstuvwx"}) {
    std::string name(stem);
    while (name.size() <= longest) {
      names.insert(name);
      name += '\0';
    }
  }
  // Every order of two words, each pair swapped among them.
  const std::vector<std::string> words = {"abcdefgh", "ijklmnop", "a1234567", std::string(7, '\0') + '\x01'};
  for (const std::string& first : words) {
    for (const std::string& second : words) names.insert(first + second);
  }
  for (const char background : {'\0', 'a'}) {
    for (const char moved : {'\x01', 'b', '\x80'}) {
      for (std::size_t length = 1; length <= longest; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string name(length, background);
          name[at] = moved;
          names.insert(name);
        }
      }
    }
  }
  for (const hash_key& key : keys_to_try()) {
    std::map<std::uint64_t, std::string> seen;
    for (const std::string& name : names) {
      const auto [at, added] = seen.emplace(keyed_hash(name, key), name);
      EXPECT_TRUE(added) << "the names of " << name.size() << " and " << at->second.size()
                         << " bytes share a hash under key " << key.k0 << ", " << key.k1;
    }
  }
}

// Sets of names that differ in few bytes, each in one place of the words
// (the low bytes, the top bytes of either word, the length): their hashes
// spread over the low bits that place a slot and over the top 16 bits,
// whose highest byte is the fragment, as random numbers would. 4,096 random values take about
// 3,970 of 65,536 values, give or take 11; a part of the name that the
// multiply or the fold failed to spread would leave far fewer.
TEST(keyed_hash, spreads_over_the_slot_bits_and_the_fragment) {
  constexpr std::size_t count = 4096;
  struct name_set {
    const char* what;
    std::string (*name)(std::size_t i);
  };
  const std::vector<name_set> sets = {
      {"a and six digits",
       [](std::size_t i) {
         std::string text = "a000000";
         for (std::size_t at = 7; at-- > 1; i /= 10) text[at] = static_cast<char>('0' + i % 10);
         return text;
       }},
      {"the top two bytes of the first word",
       [](std::size_t i) { return std::string("prefix") + static_cast<char>(i & 0xffU) + static_cast<char>(i >> 8U); }},
      {"the top two bytes of the second word",
       [](std::size_t i) {
         return std::string("prefix_attribu") + static_cast<char>(i & 0xffU) + static_cast<char>(i >> 8U);
       }},
      {"the low two bytes of both words",
       [](std::size_t i) {
         std::string text = "xxxxxxxxyyyy";
         text[0] = static_cast<char>(i & 0x3fU);
         text[8] = static_cast<char>(i >> 6U);
         return text;
       }},
      {"a counter after 17 letters, for SipHash",
       [](std::size_t i) { return "attribute_of_many" + std::to_string(i); }},
      {"zeros of 16 lengths on 256 stems",
       [](std::size_t i) { return std::string(1, static_cast<char>(i & 0xffU)) + std::string(i >> 8U, '\0'); }},
  };
  const auto distinct = [](const std::vector<std::uint64_t>& values, auto bits_of) {
    std::set<std::uint64_t> taken;
    for (const std::uint64_t value : values) taken.insert(bits_of(value));
    return taken.size();
  };
  for (const hash_key& key : keys_to_try()) {
    for (const name_set& set : sets) {
      std::set<std::string> names;
      std::vector<std::uint64_t> hashes;
      for (std::size_t i = 0; i < count; ++i) {
        names.insert(set.name(i));
        hashes.push_back(keyed_hash(set.name(i), key));
      }
      ASSERT_EQ(names.size(), count) << set.what;
      EXPECT_GT(distinct(hashes, [](std::uint64_t h) { return h & 0xffffU; }), 3900U)
          << set.what << ", slot bits, key " << key.k0;
      EXPECT_GT(distinct(hashes, [](std::uint64_t h) { return h >> 48U; }), 3900U)
          << set.what << ", fragment, key " << key.k0;
    }
  }
}

TEST(keyed_hash, depends_on_the_key) {
  const hash_key base{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
  const std::vector<hash_key> others = {
      {base.k0 ^ 1U, base.k1}, {base.k0 ^ (1ULL << 63U), base.k1},
      {base.k0, base.k1 ^ 1U}, {base.k0, base.k1 ^ (1ULL << 63U)},
      {base.k1, base.k0},
  };
  const std::string name = "n1234567890abcdefghijklmnopqrstuvwxyz!?.";
  for (const hash_key& other : others) {
    for (const std::size_t length : {0U, 1U, 3U, 4U, 7U, 8U, 9U, 15U, 16U, 17U, 40U}) {
      const std::string_view prefix = std::string_view(name).substr(0, length);
      EXPECT_NE(keyed_hash(prefix, base), keyed_hash(prefix, other)) << length << ", key " << other.k0;
    }
  }
  EXPECT_NE(keyed_hash("name", hash_key{1, 2}), keyed_hash("name", hash_key{1, 3}));
  EXPECT_NE(keyed_mix(7, hash_key{1, 2}), keyed_mix(7, hash_key{2, 2}));
}

}  // namespace
}  // namespace fdp
