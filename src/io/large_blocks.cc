// SPDX-License-Identifier: MIT
// The commands' allocation functions: every block comes from the C
// library's allocator as before, and a block of 4 MiB and up is laid on
// whole 2 MiB pages that the kernel is asked to back with transparent huge
// pages.
//
// A big design's tables (the name index and the names' heads, the
// schemas' and records' indexes) are read at random, a cache miss a name.
// With 4 KiB pages nearly every such miss also misses the address
// translation cache, and on a virtual machine the page walk that follows
// costs about as much as the miss itself; 2 MiB pages cover the same
// tables with a few hundred translations instead of tens of thousands.
// Small blocks are untouched, so a small design's memory is what it was; a
// large block holds at most one partly used huge page more.
//
// Only the commands link this file (the sanitizers bring allocation
// functions of their own, so their builds leave it out): the core keeps
// plain `new`, which goes through these functions here and through the
// standard ones in the page and the tests.
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t large = std::size_t{4} << 20U;
constexpr std::size_t huge_page = std::size_t{2} << 20U;

void* allocate(std::size_t size) noexcept {
  if (size < large) return std::malloc(size == 0 ? 1 : size);
  const std::size_t rounded = (size + huge_page - 1) & ~(huge_page - 1);
  if (rounded < size) return nullptr;  // no such block
  // glibc maps a block this large by itself, and free() unmaps it.
  void* block = std::aligned_alloc(huge_page, rounded);
  // A refusal (no huge pages on this kernel) leaves the block on small
  // pages, as it would be without the request.
  if (block != nullptr) static_cast<void>(::madvise(block, rounded, MADV_HUGEPAGE));
  return block;
}

void* allocate_or_throw(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept { std::free(block); }
