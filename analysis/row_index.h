#pragma once

#include <cstddef>
#include <span>

#include "analysis.h"

// The rows' index: where each row of the annotated listing begins and what
// it holds, in the order the bytes stand, and the data rows past the traced
// positions, counted rather than stored. The row printer (rows.cpp) writes
// the rows that it finds, by the same rules.

namespace quolvert::detail::analysis {

// A data row's most bytes; rows also end at addresses that are multiples
// of it, so that data lines up.
constexpr std::size_t DataRowBytes = 8;

// The most comment rows before one row: their line numbers are 16 bits.
constexpr std::size_t MostCommentRows = 0x10000;

bool IsListed(const quolvert_analysis& a, std::size_t pc);
unsigned SizeAt(const quolvert_analysis& a, std::size_t pc);
std::span<const control::Comment> CommentLinesAt(const quolvert_analysis& a,
                                                 std::size_t pc);
const control::Comment* EndCommentAt(const quolvert_analysis& a,
                                     std::size_t pc);
unsigned SkippedAt(const quolvert_analysis& a, std::size_t pc);
bool EndsAPath(const quolvert_analysis& a, std::size_t pc);
bool HasNotes(const quolvert_analysis& a, std::size_t pc);
bool WrapsAt(const quolvert_analysis& a, std::size_t pc);
std::size_t DataCount(const quolvert_analysis& a, std::size_t pc);
unsigned RowFormat(const quolvert_analysis& a, std::size_t pc,
                   std::size_t count);
bool RowBegins(const quolvert_analysis& a, std::size_t pc);

// The rows from tailAt on: data rows that end at multiples of DataRowBytes,
// and a .org before each one that starts where the addresses wrap.
struct Tail {
  const quolvert_analysis& a;

  // The position of chunk j's first byte.
  std::size_t Start(std::size_t j) const {
    if (j == 0) return a.tailAt;
    const std::size_t misaligned = (a.origin + a.tailAt) % DataRowBytes;
    return a.tailAt + (DataRowBytes - misaligned) + DataRowBytes * (j - 1);
  }
  std::size_t Chunks() const {
    if (a.tailAt >= a.size) return 0;
    std::size_t j = 1;
    const std::size_t second = Start(1);
    if (second < a.size)
      j += (a.size - second + DataRowBytes - 1) / DataRowBytes;
    return j;
  }
  std::size_t ChunkOf(std::size_t pc) const {
    const std::size_t second = Start(1);
    return pc < second ? 0 : (pc - second) / DataRowBytes + 1;
  }
  // The wraps before position pc, from tailAt on.
  std::size_t WrapsBefore(std::size_t pc) const {
    std::size_t first =
        a.tailAt + (0x10000 - (a.origin + a.tailAt) % 0x10000) % 0x10000;
    if (first == 0) first = 0x10000;
    return pc <= first ? 0 : (pc - first + 0xFFFF) / 0x10000;
  }
  // The index, from the tail's first row, of chunk j's data row.
  std::size_t RowOfChunk(std::size_t j) const {
    const std::size_t start = Start(j);
    return j + WrapsBefore(start) + (WrapsAt(a, start) ? 1 : 0);
  }
  std::size_t Rows() const {
    const std::size_t chunks = Chunks();
    return chunks == 0 ? 0 : RowOfChunk(chunks - 1) + 1;
  }
  // Row t of the tail: its position, and whether it is the .org before it.
  void At(std::size_t t, std::size_t& pc, bool& org) const {
    std::size_t low = 0, high = Chunks() - 1;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (RowOfChunk(middle) < t)
        low = middle + 1;
      else
        high = middle;
    }
    pc = Start(low);
    org = RowOfChunk(low) != t;
  }
};

}  // namespace quolvert::detail::analysis
