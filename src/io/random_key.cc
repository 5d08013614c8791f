// SPDX-License-Identifier: MIT
#include "io/random_key.h"

#include <sys/random.h>

#include <cstdint>

namespace fdp {

hash_key random_hash_key() {
  std::uint64_t words[2];
  // A short read or a failure keeps the default key.
  if (::getrandom(words, sizeof words, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof words)) return {};
  return {words[0], words[1]};
}

}  // namespace fdp
