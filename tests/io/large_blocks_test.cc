// SPDX-License-Identifier: MIT
// The commands' allocation functions (src/io/large_blocks.cc), linked into
// this test binary in place of the standard ones.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t mib = std::size_t{1} << 20U;

std::uintptr_t address(const void* block) { return reinterpret_cast<std::uintptr_t>(block); }

// The VmFlags of the mapping that holds `block`, from /proc/self/smaps.
std::string mapping_flags(const void* block) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= address(block) && address(block) < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

bool kernel_has_huge_pages() { return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good(); }

TEST(LargeBlocks, LargeBlocksLieOnWholeHugePagesMarkedForTheKernel) {
  for (const std::size_t size : {4 * mib, 4 * mib + 1, 9 * mib + 12345}) {
    std::vector<char> block(size, 'x');
    EXPECT_EQ(address(block.data()) % (2 * mib), 0U) << size;
    EXPECT_EQ(block[size - 1], 'x');
    if (kernel_has_huge_pages()) {
      EXPECT_NE(mapping_flags(block.data()).find(" hg"), std::string::npos) << size;
    }
  }
}

TEST(LargeBlocks, SmallBlocksAreOrdinary) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, 4 * mib - 1}) {
    void* block = ::operator new(size);
    ASSERT_NE(block, nullptr);
    if (size >= 2 * mib && kernel_has_huge_pages()) {
      EXPECT_EQ(mapping_flags(block).find(" hg"), std::string::npos) << size;
    }
    ::operator delete(block);
  }
  auto* array = new int[3]{1, 2, 3};
  EXPECT_EQ(array[2], 3);
  delete[] array;
}

TEST(LargeBlocks, ImpossibleSizesFailAsTheStandardSays) {
  // Rounding this up to whole huge pages overflows; volatile, so that the
  // compiler does not refuse the call it can see through.
  volatile std::size_t impossible = std::numeric_limits<std::size_t>::max() - 1;
  EXPECT_THROW(static_cast<void>(::operator new(impossible)), std::bad_alloc);
  EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](impossible, std::nothrow), nullptr);
  void* fine = ::operator new(8 * mib, std::nothrow);
  ASSERT_NE(fine, nullptr);
  ::operator delete(fine, std::nothrow);
}

}  // namespace
