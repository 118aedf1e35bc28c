#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The notation of every chip's instruction list, and how a chip's list is
// written as the 8048's with rows replaced, removed or added.
//
// A parse string spells the bits from bit 7 of the first byte down, eight
// for a one-byte instruction and sixteen for a two-byte one. 0 and 1 are
// fixed bits; a letter is a bit of an operand field: a address, b bit
// number, d data, p port, r register. Each field gathers its bits in the
// order they stand, across both bytes. A space is only layout. A first byte
// is the instruction's when it has the instruction's fixed bits.
//
// A format is the line as printed, with an escape for each field: %A the
// address a as "$" and four hexadecimal digits; %J the same with a in the
// page of the first byte, bits 8-11 of its address (a conditional jump);
// %B b in decimal; %D d in decimal and %X in hexadecimal without leading
// zeros; %R r as "r" and its number; %P p as "p" and its number plus 4
// (the expander ports).

namespace quolvert::detail {

// Not constexpr: a list checked at build time that reaches it fails the
// build, with the reason in the compiler's message.
inline void BuildFails(const char* /*why*/) {}

// One instruction: its bits and the text it prints as.
struct OpDef {
  const char* parseString;
  const char* format;
};

// What an instruction does beyond its flow.
enum class Effect : std::uint8_t {
  None,
  SelectBank0,  // sel mb0
  SelectBank1,  // sel mb1
  ReadsPage,    // movp: the page of the byte after it
  ReadsPage3,   // movp3: page 3
};

// The chip's facts of one row of a list: machine cycles and the flow of
// control (a QUOLVERT_FLOW_ value), from the chip's instruction summary.
struct OpFacts {
  std::uint8_t cycles;
  std::uint8_t flow;
  Effect effect = Effect::None;
};

// A row of a chip's whole list.
struct ChipOp {
  OpDef def;
  OpFacts facts;
};

// A change to the 8048's list: the row whose parse string is replaces gives
// way to row, or is removed where row has no parse string; with no replaces,
// row is added at the end.
struct ListChange {
  const char* replaces;
  ChipOp row;
};

// The 8048's list zipped with its facts, one for each row.
template <std::size_t N>
constexpr std::array<ChipOp, N> Zip(const OpDef (&defs)[N + 1],
                                    const OpFacts (&facts)[N]) {
  std::array<ChipOp, N> ops{};
  for (std::size_t i = 0; i < N; ++i) ops[i] = {defs[i], facts[i]};
  return ops;
}

constexpr std::size_t CountAfter(std::span<const ChipOp> base,
                                 std::span<const ListChange> changes) {
  std::size_t count = base.size();
  for (const ListChange& change : changes) {
    if (change.replaces == nullptr)
      ++count;
    else if (change.row.def.parseString == nullptr)
      --count;
  }
  return count;
}

// Applies changes to base; a change that names no row, or two, fails the
// build.
template <std::size_t N>
constexpr std::array<ChipOp, N> Changed(std::span<const ChipOp> base,
                                        std::span<const ListChange> changes) {
  std::array<ChipOp, N> ops{};
  std::size_t count = 0;
  for (const ChipOp& op : base) {
    const ListChange* found = nullptr;
    for (const ListChange& change : changes)
      if (change.replaces != nullptr &&
          std::string_view(change.replaces) == op.def.parseString) {
        if (found != nullptr) BuildFails("two changes name one row");
        found = &change;
      }
    if (found == nullptr)
      ops[count++] = op;
    else if (found->row.def.parseString != nullptr)
      ops[count++] = found->row;
  }
  for (const ListChange& change : changes) {
    if (change.replaces == nullptr) {
      ops[count++] = change.row;
      continue;
    }
    bool named = false;
    for (const ChipOp& op : base)
      named = named || std::string_view(change.replaces) == op.def.parseString;
    if (!named) BuildFails("a change names no row of the list");
  }
  if (count != N) BuildFails("the count of rows is off");
  return ops;
}

}  // namespace quolvert::detail
