#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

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
  constexpr TextWriter(char* out, std::size_t room) : out_(out), room_(room) {}

  // What was put, written or not.
  constexpr std::size_t Length() const { return length_; }
  // Whether all that was put is written.
  constexpr bool Whole() const { return length_ <= room_; }
  // What stands written: all that was put, or the whole parts before the
  // first that did not fit.
  constexpr std::size_t Written() const { return written_; }
  // The text written so far, to change a character already put.
  constexpr char* Text() const { return out_; }

  constexpr void Put(char c) {
    if (length_ < room_) {
      out_[length_] = c;
      written_ = length_ + 1;
    }
    ++length_;
  }
  constexpr void Put(std::string_view s) {
    if (Fits(s.size())) std::copy(s.begin(), s.end(), out_ + length_);
    Advance(s.size());
  }
  // count blanks.
  constexpr void Blanks(std::size_t count) {
    if (Fits(count)) std::fill_n(out_ + length_, count, ' ');
    Advance(count);
  }
  // The low digits of value in hexadecimal, exactly digits of them.
  constexpr void Hex(unsigned value, int digits) {
    if (Fits(static_cast<std::size_t>(digits)))
      for (int i = 0; i < digits; ++i)
        out_[length_ + static_cast<std::size_t>(i)] =
            HexDigits[value >> 4 * (digits - 1 - i) & 0xF];
    Advance(static_cast<std::size_t>(digits));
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
  // What write(at) writes from at on, which is at most most characters:
  // write returns its end. For the writers of lines that take a pointer.
  template <class Write>
  constexpr void Append(std::size_t most, Write write) {
    if (!Fits(most)) {
      length_ += most;
      return;
    }
    length_ = static_cast<std::size_t>(write(out_ + length_) - out_);
    written_ = length_;
  }
  // Back to length, where the text stood before the parts that followed.
  constexpr void Rewind(std::size_t length) {
    if (length < length_) length_ = length;
    if (length < written_) written_ = length;
  }

 private:
  constexpr bool Fits(std::size_t count) const {
    return length_ <= room_ && count <= room_ - length_;
  }
  // count more characters put, written where the part fitted.
  constexpr void Advance(std::size_t count) {
    const bool fits = Fits(count);
    length_ += count;
    if (fits) written_ = length_;
  }

  char* out_ = nullptr;
  std::size_t room_ = 0;
  std::size_t length_ = 0;
  std::size_t written_ = 0;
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
