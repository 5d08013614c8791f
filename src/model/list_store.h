// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_LIST_STORE_H
#define FDPRESERVE_MODEL_LIST_STORE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "model/attribute_list.h"
#include "model/entry_index.h"
#include "model/flat_array.h"
#include "model/offset_list.h"

namespace fdp {

// Many attribute lists stored back to back in one array: a list costs its
// names plus one 4-byte offset, so millions of short schemas stay compact.
class list_store {
 public:
  void append(attribute_span list) {
    ids_.append(list);
    ends_.push_back(ids_.size());
  }

  // Makes room for `lists` lists of `names` names in all.
  void reserve(std::size_t lists, std::size_t names) {
    ids_.reserve(names);
    ends_.reserve(lists);
  }

  // A list can also be built in place, a name at a time, after the last
  // one: `push` adds to it, `open_list` shows it, `close_list` makes it the
  // last list and `drop_open` forgets it. A line of millions of names is
  // then stored once, not gathered and copied.
  void push(name_id name) { ids_.push_back(name); }
  [[nodiscard]] attribute_span open_list() const {
    const std::size_t begin = ends_.empty() ? 0 : ends_.back();
    return ids_.view().subspan(begin);
  }
  void close_list() { ends_.push_back(ids_.size()); }
  void drop_open() { ids_.resize(ends_.empty() ? 0 : ends_.back()); }
  [[nodiscard]] attribute_span operator[](std::size_t i) const {
    const offset_list::bounds at = ends_.range(i);
    return {ids_.data() + at.begin, at.end - at.begin};
  }
  [[nodiscard]] std::size_t size() const { return ends_.size(); }

  // Lists appended in parts that may be written at once: part p appends
  // its lists, in order, after those of the parts before it, through the
  // writer open_parts gives it, which touches only the part's own room. The
  // store is read only once every part is written whole.
  class part {
   public:
    void push(name_id name) { names_[at_++] = name; }
    void append(attribute_span list) {
      std::copy(list.begin(), list.end(), names_ + at_);
      at_ += static_cast<std::uint32_t>(list.size());
    }
    void close_list() { *ends_++ = at_; }

   private:
    friend class list_store;
    name_id* names_ = nullptr;  // the store's names, written from at_
    std::uint32_t* ends_ = nullptr;
    std::uint32_t at_ = 0;
  };
  // Room for the parts: part p will append `lists[p]` lists of `names[p]`
  // names in all. Only where `fits` them all.
  [[nodiscard]] std::vector<part> open_parts(std::span<const std::size_t> lists, std::span<const std::size_t> names) {
    std::size_t all_lists = 0;
    std::size_t all_names = 0;
    for (std::size_t p = 0; p < lists.size(); ++p) {
      all_lists += lists[p];
      all_names += names[p];
    }
    std::size_t at = ids_.size();
    ids_.resize_unfilled(at + all_names);
    std::uint32_t* ends = ends_.append_unfilled(all_lists);
    std::vector<part> parts(lists.size());
    for (std::size_t p = 0; p < lists.size(); ++p) {
      parts[p].names_ = ids_.data();
      parts[p].ends_ = ends;
      parts[p].at_ = static_cast<std::uint32_t>(at);
      ends += lists[p];
      at += names[p];
    }
    return parts;
  }

  // Replaces every name of every list by `rename(name)`, dropping those it
  // maps to `no_entry`, in place: each list keeps its number and its order.
  template <typename Rename>
  void rename_all(Rename rename) {
    offset_list ends;
    std::size_t kept = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
      const std::size_t end = ends_[i];
      for (std::size_t at = begin; at < end; ++at) {
        const name_id renamed = rename(ids_[at]);
        if (renamed != no_entry) ids_[kept++] = renamed;
      }
      ends.push_back(kept);
      begin = end;
    }
    ids_.resize(kept);
    ids_.shrink_to_fit();
    ends_ = std::move(ends);
  }

  // Whether `lists` more lists of `names` names in all still fit: the lists
  // and the names over all of them stay below `no_entry`, so that the
  // analysis numbers them in 32 bits.
  [[nodiscard]] bool fits(std::size_t lists, std::size_t names) const {
    return size() + lists < no_entry && names < no_entry && ids_.size() + names < no_entry;
  }

 private:
  flat_array<name_id> ids_;
  offset_list ends_;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_LIST_STORE_H
