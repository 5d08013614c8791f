// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_MODEL_FLAT_ARRAY_H
#define FDPRESERVE_MODEL_FLAT_ARRAY_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace fdp {

// A growing array of plain values (no constructors, no destructors) whose
// storage grows by realloc instead of by a copy into a new block: the
// arrays of a design of millions of names grow by doubling, and a vector's
// copy holds the old block and the new one at once, half again the memory
// of the array at each growth. Large blocks are mapped, so the C library
// moves them by remapping their pages, with no copy and no second block;
// elsewhere realloc copies, which costs what a vector costs. New elements
// are zeroed only where `resize` asks for them, so room reserved and not
// used is never touched.
template <typename T>
class flat_array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  flat_array() = default;
  flat_array(const flat_array& other) { *this = other; }
  flat_array(flat_array&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  flat_array& operator=(const flat_array& other) {
    if (this == &other) return *this;
    size_ = 0;
    reserve(other.size_);
    if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
    return *this;
  }
  flat_array& operator=(flat_array&& other) noexcept {
    if (this == &other) return *this;
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  ~flat_array() { std::free(data_); }

  void push_back(T value) {
    if (size_ == capacity_) grow_to(size_ + 1);
    data_[size_++] = value;
  }
  void pop_back() { --size_; }
  // Appends `values`, which must not lie within this array.
  void append(std::span<const T> values) {
    if (values.empty()) return;
    if (size_ + values.size() > capacity_) grow_to(size_ + values.size());
    std::memcpy(data_ + size_, values.data(), values.size() * sizeof(T));
    size_ += values.size();
  }
  // New elements are `fill`.
  void resize(std::size_t size, T fill = T{}) {
    if (size > capacity_) grow_to(size);
    for (std::size_t i = size_; i < size; ++i) data_[i] = fill;
    size_ = size;
  }
  // New elements are left as they are in memory: the caller writes every
  // one before it is read, in pieces that may be written at once, so that
  // no thread clears the whole array first.
  void resize_unfilled(std::size_t size) {
    if (size > capacity_) set_capacity(size);
    size_ = size;
  }
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) set_capacity(capacity);
  }
  // Gives back the room past the last element.
  void shrink_to_fit() {
    if (size_ == 0) {
      std::free(std::exchange(data_, nullptr));
      capacity_ = 0;
    } else if (size_ < capacity_) {
      set_capacity(size_);
    }
  }
  void clear() { size_ = 0; }

  [[nodiscard]] T& operator[](std::size_t i) { return data_[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return data_[i]; }
  [[nodiscard]] T& back() { return data_[size_ - 1]; }
  [[nodiscard]] const T& back() const { return data_[size_ - 1]; }
  [[nodiscard]] T* data() { return data_; }
  [[nodiscard]] const T* data() const { return data_; }
  [[nodiscard]] T* begin() { return data_; }
  [[nodiscard]] T* end() { return data_ + size_; }
  [[nodiscard]] const T* begin() const { return data_; }
  [[nodiscard]] const T* end() const { return data_ + size_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::span<const T> view() const { return {data_, size_}; }

 private:
  void grow_to(std::size_t needed) {
    std::size_t capacity = capacity_ < 8 ? 8 : 2 * capacity_;
    if (capacity < needed) capacity = needed;
    set_capacity(capacity);
  }
  void set_capacity(std::size_t capacity) {
    // A failed allocation goes where operator new would send it: to the
    // program's new-handler, tried until it frees memory or ends the run;
    // without one, the run stops as an uncaught bad_alloc would stop it.
    for (;;) {
      void* grown = std::realloc(data_, capacity * sizeof(T));
      if (grown != nullptr) {
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return;
      }
      const std::new_handler handler = std::get_new_handler();
      if (handler == nullptr) std::abort();
      handler();
    }
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace fdp

#endif  // FDPRESERVE_MODEL_FLAT_ARRAY_H
