// SPDX-License-Identifier: MIT
#include "io/memory_setup.h"

#include <new>

#ifdef __GLIBC__  // defined by the C library's headers above
#include <malloc.h>
#endif

namespace fdp {

namespace {

#ifdef __GLIBC__
// The smallest blocks that come straight from the kernel (see
// set_up_memory and map_blocks_of_the_threads).
constexpr int mapped_blocks = 4096 * 1024;
constexpr int mapped_blocks_of_threads = 1024 * 1024;
#endif

[[noreturn]] void fail_allocation() { throw std::bad_alloc(); }

}  // namespace

void set_up_memory() {
#ifdef __GLIBC__
  static_cast<void>(mallopt(M_MMAP_THRESHOLD, mapped_blocks));
#endif
  std::set_new_handler(fail_allocation);
}

void map_blocks_of_the_threads(bool on) {
#ifdef __GLIBC__
  static_cast<void>(mallopt(M_MMAP_THRESHOLD, on ? mapped_blocks_of_threads : mapped_blocks));
#else
  static_cast<void>(on);
#endif
}

void return_free_memory() {
#ifdef __GLIBC__
  static_cast<void>(malloc_trim(0));
#endif
}

}  // namespace fdp
