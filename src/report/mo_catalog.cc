// SPDX-License-Identifier: MIT
#include "report/mo_catalog.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace fdp {

namespace {

constexpr std::uint32_t mo_magic = 0x950412DE;

// The header's words and the tables' entries, in the byte order the
// catalog was written in.
class mo_view {
 public:
  explicit mo_view(mo_bytes mo) : mo_(mo) {
    if (mo.size() < 28) return;
    const std::uint32_t magic = word_at(0, false);
    if (magic == mo_magic) {
      valid_ = true;
    } else if (word_at(0, true) == mo_magic) {
      valid_ = swapped_ = true;
    } else {
      return;
    }
    count_ = word(8);
    originals_ = word(12);
    translations_ = word(16);
    // Both tables must lie within the bytes: 8 bytes an entry.
    const auto fits = [&](std::uint64_t table) { return table + std::uint64_t{count_} * 8 <= mo.size(); };
    valid_ = valid_ && fits(originals_) && fits(translations_);
  }

  // The index of the message whose id (up to its first NUL) is `id`: the
  // originals are sorted by strcmp, as msgfmt writes them.
  [[nodiscard]] std::optional<std::uint32_t> find(std::string_view id) const {
    if (!valid_) return std::nullopt;
    std::uint32_t low = 0;
    std::uint32_t high = count_;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const std::optional<std::string_view> original = text(originals_, middle);
      if (!original) return std::nullopt;
      const std::string_view key = original->substr(0, original->find('\0'));
      const int order = key.compare(id);
      if (order == 0) return middle;
      if (order < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return std::nullopt;
  }

  // The translation at `index`, all its forms with their NULs between.
  [[nodiscard]] std::optional<std::string_view> translation(std::uint32_t index) const {
    return text(translations_, index);
  }

 private:
  [[nodiscard]] std::uint32_t word_at(std::size_t offset, bool swapped) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t shift = swapped ? 3 - i : i;
      value |= std::uint32_t{mo_[offset + i]} << (8 * shift);
    }
    return value;
  }

  [[nodiscard]] std::uint32_t word(std::size_t offset) const { return word_at(offset, swapped_); }

  // The string of entry `index` in a table: its bytes must lie within the
  // catalog and end with a NUL, so that callers may read it as a C string.
  [[nodiscard]] std::optional<std::string_view> text(std::uint32_t table, std::uint32_t index) const {
    const std::size_t entry = std::size_t{table} + std::size_t{index} * 8;
    const std::uint64_t length = word(entry);
    const std::uint64_t offset = word(entry + 4);
    // In 64 bits, so that the sum cannot wrap where size_t has 32 (wasm).
    if (offset + length >= mo_.size()) return std::nullopt;
    const auto end = static_cast<std::size_t>(offset + length);
    if (mo_[end] != 0) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(mo_.data()) + static_cast<std::size_t>(offset),
                            static_cast<std::size_t>(length));
  }

  mo_bytes mo_;
  bool valid_ = false;
  bool swapped_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
};

// gettext's plural expression: the C operators ?:, ||, &&, ==, !=, <, >,
// <=, >=, +, -, *, /, %, ! and parentheses over n and decimal numbers.
// Any error makes the whole expression fail, never a partial value. The
// grammar is recursive, so the parser is too, its depth bounded: a header
// nested deeper than any language's rule fails instead of using the stack.
class plural_expression {
 public:
  plural_expression(std::string_view text, std::uint64_t n) : text_(text), n_(n) {}

  [[nodiscard]] std::optional<std::uint64_t> value() {
    const std::uint64_t result = ternary();
    skip_blanks();
    if (failed_ || (at_ < text_.size() && text_[at_] != ';')) return std::nullopt;
    return result;
  }

 private:
  std::uint64_t ternary() {  // NOLINT(misc-no-recursion): bounded by max_depth
    const depth_guard guard(*this);
    if (failed_) return 0;
    const std::uint64_t condition = binary(0);
    if (!take("?")) return condition;
    const std::uint64_t yes = ternary();
    if (!take(":")) failed_ = true;
    const std::uint64_t no = ternary();
    return condition != 0 ? yes : no;
  }

  // The binary operators by precedence, loosest first.
  std::uint64_t binary(std::size_t level) {  // NOLINT(misc-no-recursion): bounded by max_depth
    static constexpr std::string_view levels[][4] = {{"||"},     {"&&"},         {"==", "!="}, {"<=", ">=", "<", ">"},
                                                     {"+", "-"}, {"*", "/", "%"}};
    if (level == std::size(levels)) return unary();
    std::uint64_t left = binary(level + 1);
    for (;;) {
      std::string_view found;
      for (const std::string_view op : levels[level]) {
        if (!op.empty() && take(op)) {
          found = op;
          break;
        }
      }
      if (found.empty() || failed_) return left;
      const std::uint64_t right = binary(level + 1);
      left = apply(found, left, right);
    }
  }

  std::uint64_t apply(std::string_view op, std::uint64_t left, std::uint64_t right) {
    if (op == "||") return static_cast<std::uint64_t>(left != 0 || right != 0);
    if (op == "&&") return static_cast<std::uint64_t>(left != 0 && right != 0);
    if (op == "==") return static_cast<std::uint64_t>(left == right);
    if (op == "!=") return static_cast<std::uint64_t>(left != right);
    if (op == "<=") return static_cast<std::uint64_t>(left <= right);
    if (op == ">=") return static_cast<std::uint64_t>(left >= right);
    if (op == "<") return static_cast<std::uint64_t>(left < right);
    if (op == ">") return static_cast<std::uint64_t>(left > right);
    if (op == "+") return left + right;
    if (op == "-") return left - right;
    if (op == "*") return left * right;
    if (right == 0) {
      failed_ = true;
      return 0;
    }
    return op == "/" ? left / right : left % right;
  }

  std::uint64_t unary() {  // NOLINT(misc-no-recursion): bounded by max_depth
    const depth_guard guard(*this);
    if (failed_) return 0;
    if (take("!")) return static_cast<std::uint64_t>(unary() == 0);
    if (take("(")) {
      const std::uint64_t inner = ternary();
      if (!take(")")) failed_ = true;
      return inner;
    }
    skip_blanks();
    if (at_ < text_.size() && text_[at_] == 'n') {
      ++at_;
      return n_;
    }
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
      failed_ = true;
      return 0;
    }
    std::uint64_t number = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      number = number * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
    }
    return number;
  }

  // Takes `op` when it comes next; "<" is not taken from "<=", nor "!" from "!=".
  bool take(std::string_view op) {
    skip_blanks();
    if (text_.substr(at_, op.size()) != op) return false;
    if (op.size() == 1 && (op == "<" || op == ">" || op == "!") && text_.substr(at_ + 1, 1) == "=") return false;
    at_ += op.size();
    return true;
  }

  void skip_blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }

  static constexpr std::size_t max_depth = 64;

  // Counts the nesting while a rule runs; past max_depth the parse fails.
  class depth_guard {
   public:
    explicit depth_guard(plural_expression& parser) : parser_(parser) {
      if (++parser_.depth_ > max_depth) parser_.failed_ = true;
    }
    depth_guard(const depth_guard&) = delete;
    depth_guard& operator=(const depth_guard&) = delete;
    ~depth_guard() { --parser_.depth_; }

   private:
    plural_expression& parser_;
  };

  std::string_view text_;
  std::uint64_t n_;
  std::size_t at_ = 0;
  std::size_t depth_ = 0;
  bool failed_ = false;
};

std::size_t english_form(std::size_t count) { return count == 1 ? 0 : 1; }

}  // namespace

const char* mo_translation(mo_bytes mo, const char* message_id) {
  const mo_view view(mo);
  const std::optional<std::uint32_t> index = view.find(message_id);
  if (!index) return nullptr;
  const std::optional<std::string_view> found = view.translation(*index);
  // An empty translation stands for none, as in gettext.
  if (!found || found->empty()) return nullptr;
  return found->data();
}

std::size_t plural_form(const char* header, std::size_t count) {
  const std::string_view text = header;
  const std::size_t forms_at = text.find("Plural-Forms:");
  if (forms_at == std::string_view::npos) return english_form(count);
  const std::string_view forms = text.substr(forms_at, text.find('\n', forms_at) - forms_at);
  const std::size_t plural_at = forms.find("plural=");
  if (plural_at == std::string_view::npos) return english_form(count);
  const std::optional<std::uint64_t> form =
      plural_expression(forms.substr(plural_at + std::strlen("plural=")), count).value();
  return form ? static_cast<std::size_t>(*form) : english_form(count);
}

const char* mo_plural(mo_bytes mo, const char* one, std::size_t count) {
  const mo_view view(mo);
  const std::optional<std::uint32_t> index = view.find(one);
  if (!index) return nullptr;
  const std::optional<std::string_view> forms = view.translation(*index);
  if (!forms) return nullptr;
  const char* header = mo_translation(mo, "");
  std::size_t wanted = plural_form(header != nullptr ? header : "", count);
  // The forms follow one another, each ended by a NUL; a form past the
  // last is the last.
  std::size_t start = 0;
  while (wanted > 0) {
    const std::size_t end = forms->find('\0', start);
    if (end == std::string_view::npos) break;
    start = end + 1;
    --wanted;
  }
  if (start >= forms->size() || forms->data()[start] == '\0') return nullptr;
  return forms->data() + start;
}

}  // namespace fdp
