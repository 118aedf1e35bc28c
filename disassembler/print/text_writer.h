#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include "hex_text.h"

// Text written forward into room of a known size, the one way the core
// writes text that is not an instruction's line: the annotated listing's
// rows, control-file lines, messages and the tables of names and values.
// Each part that fits is written whole and every part is counted, so that
// what stands written is always whole parts, and one walk with no room
// measures what a second writes. It works at build time as at run time.

namespace quolvert::detail {

class TextWriter {
 public:
  // A writer that only counts.
  constexpr TextWriter() = default;
  constexpr TextWriter(char* out, std::size_t room)
      : begin_(out), end_(out), limit_(out + room), roomEnd_(out + room) {}

  // What was put, written or not.
  constexpr std::size_t Length() const { return Written() + lost_; }
  // Whether all that was put is written.
  constexpr bool Whole() const { return lost_ == 0; }
  // What stands written: all that was put, or the whole parts before the
  // first that did not fit.
  constexpr std::size_t Written() const {
    return static_cast<std::size_t>(end_ - begin_);
  }

  constexpr void Put(char c) {
    if (Fits(1)) [[likely]]
      *end_++ = c;
    else
      Lose(1);
  }
  constexpr void Put(std::string_view s) {
    if (Fits(s.size())) [[likely]]
      end_ = std::copy(s.begin(), s.end(), end_);
    else
      Lose(s.size());
  }
  // count blanks.
  constexpr void Blanks(std::size_t count) {
    if (Fits(count)) [[likely]]
      end_ = std::fill_n(end_, count, ' ');
    else
      Lose(count);
  }
  // The low digits of value in hexadecimal, exactly digits of them.
  constexpr void Hex(unsigned value, int digits) {
    const auto count = static_cast<std::size_t>(digits);
    Append(count, [&](char* at) { return AppendHexDigits(at, value, count); });
  }
  // value in decimal, with a '-' where it is below 0.
  constexpr void Decimal(long long value) {
    char digits[24] = {};
    char* end = digits;
    if (value < 0) *end++ = '-';
    const unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value)
                  : static_cast<unsigned long long>(value);
    end = AppendDecimal(end, magnitude);
    Put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  // A line of words, a blank between each two: texts, and numbers in
  // decimal.
  template <class... Words>
  constexpr void Line(const Words&... words) {
    bool first = true;
    const auto word = [&](const auto& w) {
      if (!first) Put(' ');
      first = false;
      if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(w)>>)
        Decimal(static_cast<long long>(w));
      else
        Put(std::string_view(w));
    };
    (word(words), ...);
    Put('\n');
  }
  // What write(at) writes from at on, which is at most most characters:
  // write returns its end. For the writers of lines that take a pointer.
  template <class Write>
  constexpr void Append(std::size_t most, Write write) {
    if (Fits(most)) [[likely]]
      end_ = write(end_);
    else
      Lose(most);
  }
  // Back to length, where the text stood before the parts that followed.
  constexpr void Rewind(std::size_t length) {
    if (length >= Length()) return;
    if (length <= Written()) {
      end_ = begin_ + length;
      lost_ = 0;
      limit_ = roomEnd_;
    } else {
      lost_ = length - Written();
    }
  }

 private:
  // Whether count more characters fit: none do once one part did not.
  constexpr bool Fits(std::size_t count) const {
    return count <= static_cast<std::size_t>(limit_ - end_);
  }
  constexpr void Lose(std::size_t count) {
    limit_ = end_;
    lost_ += count;
  }

  char* begin_ = nullptr;
  char* end_ = nullptr;
  // The end of the room, or end_ once a part did not fit.
  char* limit_ = nullptr;
  char* roomEnd_ = nullptr;
  std::size_t lost_ = 0;
};

// What Write writes, NUL-terminated, for a text made at build time: one
// walk measures it, a second writes it.
template <void (*Write)(TextWriter&)>
constexpr auto TextOf() {
  constexpr std::size_t length = [] {
    TextWriter count;
    Write(count);
    return count.Length();
  }();
  std::array<char, length + 1> text{};
  TextWriter out(text.data(), length);
  Write(out);
  return text;
}

}  // namespace quolvert::detail
