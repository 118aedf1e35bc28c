/*
 * Compiles each chip's instruction list into a decode table and renders its lines, all at compile
 * time, so that the functions at the end only return references to constants. A list and its
 * decode table make a ChipList, that is rendered into lines, and a row of Chips joins the two.
 */
#include "chips.h"

#include <quolvert/quolvert.h>

#include "chips/i8022.h"
#include "chips/upi41.h"

namespace quolvert::detail {

namespace {

// Room enough for any list's ends while they are counted.
constexpr std::size_t Draft = 16 * 256 + 256;

constexpr DecodeTable<OpCount> Table8048 = Compiled8048;
constexpr auto TableUpi41 = Compile(OpsUpi41);
constexpr auto Table8021 = Compile(Ops8021);
constexpr auto Table8022 = Compile(Ops8022);

constexpr ChipList List8048 = ListOf(Ops8048, Table8048);
constexpr ChipList ListUpi41 = ListOf(OpsUpi41, TableUpi41);
constexpr ChipList List8021 = ListOf(Ops8021, Table8021);
constexpr ChipList List8022 = ListOf(Ops8022, Table8022);

constexpr std::size_t EndsOf(const ChipList& list, bool banked) {
  return RenderLines<Draft>(list, banked).endCount;
}

// Rendered twice: once to count the ends that the lines share, once into
// tables of that size.
#define QUOLVERT_RENDERED(list, banked) \
  Exactly<EndsOf(list, banked)>(RenderLines<Draft>(list, banked))

constexpr auto Rendered8048 = QUOLVERT_RENDERED(List8048, true);
constexpr auto LinesUpi41 = QUOLVERT_RENDERED(ListUpi41, false);
constexpr auto Lines8021 = QUOLVERT_RENDERED(List8021, false);
constexpr auto Lines8022 = QUOLVERT_RENDERED(List8022, false);
#undef QUOLVERT_RENDERED

// The chip number is the index, so the rows must stand in the order of the API's chip constants.
// The 8021 has only its reset entry; its count of 1 keeps the zeros that fill its other vectors
// from being read as entries.
constexpr Chip Chips[QUOLVERT_CHIP_COUNT] = {
    {"8048", List8048, Rendered8048.View(), true, {0, 3, 7}, 3},
    {"upi41", ListUpi41, LinesUpi41.View(), false, {0, 3, 7}, 3},
    {"8021", List8021, Lines8021.View(), false, {0}, 1},
    {"8022", List8022, Lines8022.View(), false, {0, 3, 7}, 3},
};

}  // namespace

const Chip* ChipOf(int chip) {
  if (chip < 0 || chip >= QUOLVERT_CHIP_COUNT) return nullptr;
  return &Chips[chip];
}

const Chip& Chip8048() { return Chips[QUOLVERT_CHIP_8048]; }

const LineTables& Lines8048() {
  // A view of its own, since going through Chips would refer to every chip's tables.
  static constexpr LineTables Tables = Rendered8048.View();
  return Tables;
}

}  // namespace quolvert::detail
