// SPDX-License-Identifier: MIT
#include "io/memory_setup.h"

#include <new>

#ifdef __GLIBC__  // defined by the C library's headers above
#include <malloc.h>
#endif

namespace fdp {

namespace {

[[noreturn]] void fail_allocation() { throw std::bad_alloc(); }

}  // namespace

void set_up_memory() {
#ifdef __GLIBC__
  static_cast<void>(mallopt(M_MMAP_THRESHOLD, 4096 * 1024));
#endif
  std::set_new_handler(fail_allocation);
}

void return_free_memory() {
#ifdef __GLIBC__
  static_cast<void>(malloc_trim(0));
#endif
}

}  // namespace fdp
