// SPDX-License-Identifier: MIT
#ifndef FDPRESERVE_REPORT_DISPLAY_TEXT_H
#define FDPRESERVE_REPORT_DISPLAY_TEXT_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/relational_model.h"
#include "report/encoding.h"
#include "report/terminal_text.h"

namespace fdp {

// Turns names and line texts into something a terminal shows as they are
// read: controls escaped (report/terminal_text.h), a byte-order mark by
// name, ISO 8859-2 as UTF-8 where the output is UTF-8. Appends to the
// caller's line, so that a line costs no string per name.
class display_text {
 public:
  display_text(std::string_view bytes, bool to_utf8) : display_text(encoding_of(bytes), to_utf8) {}
  // The same once the bytes are gone: `encoding` is encoding_of(bytes).
  display_text(text_encoding encoding, bool to_utf8)
      : latin2_(encoding == text_encoding::latin2),
        convert_(to_utf8 && latin2_),
        converter_(convert_ ? text_encoding::latin2 : text_encoding::utf8),
        // The mark's bytes are three letters of ISO 8859-2 once converted.
        rules_{!latin2_, !convert_} {}

  void text(std::string& out, std::string_view raw) {
    // Most names need nothing: no control, no mark, nothing to convert.
    const bool plain = convert_ ? std::all_of(raw.begin(), raw.end(),
                                              [](char byte) {
                                                const auto code = static_cast<unsigned char>(byte);
                                                return code >= 0x20 && code < 0x7F;
                                              })
                                : !needs_escape_for_terminal(raw, rules_);
    if (plain) {
      out += raw;
      return;
    }
    if (!convert_) {
      append_for_terminal(out, raw, rules_);
      return;
    }
    std::string shown;
    append_for_terminal(shown, raw, rules_);
    out += converter_.convert(shown);
  }

  [[nodiscard]] std::string text(std::string_view raw) {
    std::string out;
    text(out, raw);
    return out;
  }

  // A name, quoted where its edges would be lost: empty, or with blanks.
  void name(std::string& out, std::string_view raw) {
    const bool quote = needs_quotes(raw);
    if (quote) out += '"';
    text(out, raw);
    if (quote) out += '"';
  }

  // Names by id: whether a name shows as its bytes is found once per name,
  // not at each of its many appearances.
  void names(std::string& out, attribute_span list, const name_table& table) {
    const std::uint8_t* kinds = kinds_for(table);
    // The names' bytes lie all over the table: asked for together, their
    // fetches overlap instead of following one another.
    for (const name_id id : list.first(std::min<std::size_t>(list.size(), 32))) table.prefetch_text(id);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i != 0) out += ',';
      const name_id id = list[i];
      const std::string_view raw = table.text(id);
      std::uint8_t kind = kinds[id];
      if (kind == unknown) {
        kind = kind_of(raw);
        if (read_ == nullptr) kinds_[id] = kind;
      }
      if (kind == as_is) {
        out += raw;
      } else {
        const bool quote = needs_quotes(raw);
        if (quote) out += '"';
        shown_name(out, id, raw);
        if (quote) out += '"';
      }
    }
  }

  // Writers on threads each keep a display_text, and each one's byte a
  // name of what the names show as came to 16 MB on a design of a million
  // names (blocked 524,288, 16 writers). Instead one learns every name's
  // kind, its range of names at a time (ranges apart may be learned at
  // once: make room first), and the others read its kinds, which must then
  // stay as they are while they do.
  void make_room_for_kinds(const name_table& table) {
    if (kinds_.size() < table.size()) kinds_.resize(table.size(), unknown);
  }
  void learn_kinds(const name_table& table, std::size_t begin, std::size_t end) {
    for (std::size_t id = begin; id < end; ++id) {
      if (kinds_[id] == unknown) kinds_[id] = kind_of(table.text(static_cast<name_id>(id)));
    }
  }
  // From now on, the kinds `learned` holds of every name of `table`.
  void read_kinds_of(const display_text& learned, const name_table& table) {
    if (learned.kinds_.size() >= table.size()) read_ = &learned.kinds_;
  }

  // A schema as its line's reader knows it: the first few names, since a
  // wide schema named in every step would make a line as long as the
  // schema times the steps. The line number tells which schema it is.
  void schema(std::string& out, attribute_span list, const name_table& table) {
    names(out, list.first(std::min(list.size(), shown_names)), table);
    if (list.size() > shown_names) out += ",...";
  }

  // A record that a step cites, as its line reads, each side cut as a
  // schema is, for the same reason.
  void cited_record(std::string& out, dependency_view record, const name_table& table) {
    cut_side(out, record.left, table);
    out += "->";
    cut_side(out, record.right, table);
  }

  // The record as its line reads: left names, "->", right names, unquoted.
  void record(std::string& out, dependency_view record, const name_table& table) {
    side(out, record.left, table);
    out += "->";
    side(out, record.right, table);
  }

 private:
  static constexpr std::size_t shown_names = 8;

  void cut_side(std::string& out, attribute_span list, const name_table& table) {
    side(out, list.first(std::min(list.size(), shown_names)), table);
    if (list.size() > shown_names) out += ",...";
  }
  void side(std::string& out, attribute_span list, const name_table& table) {
    const std::uint8_t* kinds = kinds_for(table);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i != 0) out += ',';
      const std::string_view raw = table.text(list[i]);
      if (kinds[list[i]] == as_is) {
        out += raw;
      } else {
        shown_name(out, list[i], raw);
      }
    }
  }

  // The kinds names() and side() read: another's, every name learned, or
  // this one's own, made room for.
  const std::uint8_t* kinds_for(const name_table& table) {
    if (read_ != nullptr) return read_->data();
    make_room_for_kinds(table);
    return kinds_.data();
  }
  std::uint8_t kind_of(std::string_view raw) {
    std::string shown;
    name(shown, raw);
    return shown == raw ? as_is : rendered;
  }

  static bool needs_quotes(std::string_view raw) {
    return raw.empty() || raw.front() == ' ' || raw.back() == ' ' || raw.front() == '\t' || raw.back() == '\t';
  }

  // text(raw) of name `id`. A name converted from ISO 8859-2 goes through
  // iconv once, at its first appearance, and is copied from then on: a
  // Hungarian file's names are nearly all converted, and each appears in
  // many steps. Each kept text is its 4-byte length and its bytes; past
  // 4 GiB of them, names are converted at each appearance again.
  void shown_name(std::string& out, name_id id, std::string_view raw) {
    if (!convert_) {
      text(out, raw);
      return;
    }
    if (converted_at_.size() <= id) {
      const std::size_t known = read_ != nullptr ? read_->size() : kinds_.size();
      converted_at_.resize(std::max<std::size_t>(known, id + 1U), not_kept);
    }
    std::uint32_t at = converted_at_[id];
    if (at == not_kept) {
      const std::size_t start = converted_.size();
      converted_.append(sizeof(std::uint32_t), '\0');
      text(converted_, raw);
      const std::size_t length = converted_.size() - start - sizeof(std::uint32_t);
      if (converted_.size() >= not_kept || length >= not_kept) {
        converted_.resize(start);
        text(out, raw);
        return;
      }
      const auto stored = static_cast<std::uint32_t>(length);
      std::memcpy(converted_.data() + start, &stored, sizeof stored);
      at = static_cast<std::uint32_t>(start);
      converted_at_[id] = at;
    }
    std::uint32_t length = 0;
    std::memcpy(&length, converted_.data() + at, sizeof length);
    out.append(converted_, at + sizeof length, length);
  }

  bool latin2_;
  bool convert_;
  utf8_converter converter_;
  terminal_rules rules_;
  enum : std::uint8_t { unknown, as_is, rendered };
  std::vector<std::uint8_t> kinds_;
  const std::vector<std::uint8_t>* read_ = nullptr;  // another's kinds, read instead (read_kinds_of)
  static constexpr std::uint32_t not_kept = 0xffffffffU;
  std::vector<std::uint32_t> converted_at_;  // by name id: where in converted_, or not_kept
  std::string converted_;
};

}  // namespace fdp

#endif  // FDPRESERVE_REPORT_DISPLAY_TEXT_H
