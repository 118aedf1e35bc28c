#include <cstdlib>
#include <cstring>

#include "analysis.h"
#include "row_index.h"

// The control's names for values in the listing's operands: an x or y
// names the immediate of the listed instruction that holds its address (at
// its first byte, or at the immediate's own, as d48 reads it); else an s
// names each immediate of its value. Only immediates: a jump's target is a
// label, and r names nothing that the listing shows, as in d48's. The
// listing defines each name it uses once, at its end.

namespace quolvert::detail::analysis {

namespace {

// The symbols of value, from the first.
std::span<const control::Symbol> SymbolsOf(const quolvert_analysis& a,
                                           unsigned value) {
  if (a.given == nullptr) return {};
  const control::Symbol* const begin = a.given->symbols;
  const control::Symbol* const end = begin + a.given->symbolCount;
  const control::Symbol* low = begin;
  std::size_t count = a.given->symbolCount;
  while (count > 0) {
    const std::size_t half = count / 2;
    if (low[half].value < value) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  const control::Symbol* high = low;
  while (high != end && high->value == value) ++high;
  return {low, static_cast<std::size_t>(high - low)};
}

const control::Symbol* Find(std::span<const control::Symbol> symbols,
                            bool operand) {
  for (const control::Symbol& symbol : symbols) {
    const bool names = operand ? symbol.letter == 'x' || symbol.letter == 'y'
                               : symbol.letter == 's';
    if (names) return &symbol;
  }
  return nullptr;
}

}  // namespace

bool ImmediateAt(const quolvert_analysis& a, std::size_t pc, unsigned& value) {
  if (SizeAt(a, pc) != 2 || pc + 1 >= a.size) return false;
  const unsigned row = FirstByteAt(a, pc).row;
  if (row == 0) return false;
  if (std::strstr(a.chip->list.rows[row - 1].def.format, "#$%X") == nullptr)
    return false;
  value = a.bytes[pc + 1];
  return true;
}

const control::Symbol* SymbolAt(const quolvert_analysis& a, std::size_t pc) {
  unsigned value;
  if (a.given == nullptr || a.given->symbolCount == 0 ||
      !ImmediateAt(a, pc, value))
    return nullptr;
  const unsigned address = AddressOf(a.origin, pc);
  if (const control::Symbol* s = Find(SymbolsOf(a, address), true)) return s;
  if (const control::Symbol* s =
          Find(SymbolsOf(a, (address + 1) & 0xFFFFu), true))
    return s;
  return Find(SymbolsOf(a, value), false);
}

bool IndexSymbols(quolvert_analysis& a) {
  if (a.given == nullptr || a.given->symbolCount == 0) return true;
  const std::size_t count = a.given->symbolCount;
  // Each symbol's value where the listing uses it, plus 1; 0 where unused.
  auto* used =
      static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t)));
  if (used == nullptr) return false;
  std::size_t uses = 0;
  for (std::size_t pc = 0; pc < a.reach; ++pc) {
    if (!IsListed(a, pc)) continue;
    const control::Symbol* symbol = SymbolAt(a, pc);
    if (symbol == nullptr) continue;
    const auto k = static_cast<std::size_t>(symbol - a.given->symbols);
    if (used[k] == 0) {
      used[k] = static_cast<std::uint16_t>(a.bytes[pc + 1] + 1);
      ++uses;
    }
  }
  a.symbolUses = static_cast<SymbolUse*>(
      std::malloc((uses == 0 ? 1 : uses) * sizeof(SymbolUse)));
  if (a.symbolUses == nullptr) {
    std::free(used);
    return false;
  }
  for (std::size_t k = 0; k < count; ++k)
    if (used[k] != 0)
      a.symbolUses[a.symbolUseCount++] = {
          static_cast<std::uint32_t>(k),
          static_cast<std::uint8_t>(used[k] - 1)};
  std::free(used);
  return true;
}

}  // namespace quolvert::detail::analysis
