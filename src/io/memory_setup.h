// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_IO_MEMORY_SETUP_H
#define FDPRESERVE_IO_MEMORY_SETUP_H

namespace fdp {

// How both commands take their memory, set once at the start of main:
// - Blocks of 4 MiB and up come straight from the kernel and go back to it
//   when freed. Left to itself, glibc raises that bound to the size of each
//   large block freed, and the copies that growing arrays leave behind then
//   stay resident: a line of millions of names would keep a fifth more
//   memory for nothing, and the verdict's arrays, freed before the
//   explanations take theirs, would stay beside them. Below it, freed
//   blocks are reused instead of mapped and faulted in afresh at each
//   growth (a quarter megabyte cost small designs a tenth of their time in
//   page faults).
// - Every allocation that fails, through `new` or through the core's arrays
//   grown in place (model/flat_array.h, which asks the new-handler), ends in
//   std::bad_alloc, which the command reports as one line and status 2
//   after removing what the run wrote; without a handler the arrays would
//   abort the process.
void set_up_memory();

// While several threads read blocks (`on`), blocks of 1 MiB and up come
// straight from the kernel too, and go back to it when freed: each step
// of that reading frees the pieces of the one before, which in the
// threads' own pools of memory would stay resident beside the next step's
// tables (15 MiB of the peak of a design of a million short lines). From
// 256 KiB up the peak was lower still, but the maps and unmaps of the
// threads then cost a quarter of the time. Afterwards (`!on`) as
// set_up_memory sets it.
void map_blocks_of_the_threads(bool on);

// Blocks of the threads mapped while the scope lasts (see
// map_blocks_of_the_threads).
class threads_map_their_blocks {
 public:
  threads_map_their_blocks() { map_blocks_of_the_threads(true); }
  threads_map_their_blocks(const threads_map_their_blocks&) = delete;
  threads_map_their_blocks& operator=(const threads_map_their_blocks&) = delete;
  ~threads_map_their_blocks() { map_blocks_of_the_threads(false); }
};

// Hands the memory freed so far back to the system, every thread's share:
// what the threads of the reading in blocks freed would otherwise stay
// resident beside the analysis's arrays.
void return_free_memory();

}  // namespace fdp

#endif  // FDPRESERVE_IO_MEMORY_SETUP_H
