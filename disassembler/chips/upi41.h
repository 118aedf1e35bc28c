#pragma once

#include "i8048.h"

// The UPI-41A/42 (8041A, 8042, 8741A, 8742): the 8048's list with the data
// bus buffer in place of the external bus and memory, and no memory banks.
//
// Choices where public sources differ: jnibf is printed with one blank, as
// movp3 is, so that its operand starts in the seventh column rather than
// running into the mnemonic. in a,dbb, out dbb,a, mov sts,a, en dma and
// en flags take one cycle, as Intel's UPI-41A summary gives them; the
// 8042's in a,p1/outl p1,a keep the 8048's two.

namespace quolvert::detail {

namespace upi41 {
// clang-format off
inline constexpr ListChange Changes[] = {
    {"00000010",          {{"00000010",          "out  dbb,a"}, {1, QUOLVERT_FLOW_NEXT}}},
    {nullptr,             {{"00100010",          "in   a,dbb"}, {1, QUOLVERT_FLOW_NEXT}}},
    {"1001000r",          {{"10010000",          "mov  sts,a"}, {1, QUOLVERT_FLOW_NEXT}}},
    {"1000 0110aaaaaaaa", {{"1000 0110aaaaaaaa", "jobf %J"},    facts::Branch}},
    {nullptr,             {{"1101 0110aaaaaaaa", "jnibf %J"},   facts::Branch}},
    {"11100101",          {{"11100101",          "en   dma"},   {1, QUOLVERT_FLOW_NEXT}}},
    {"11110101",          {{"11110101",          "en   flags"}, {1, QUOLVERT_FLOW_NEXT}}},
    // No external bus or data memory, and no T0 clock output.
    {"00001000",          {}},  // ins  a,bus
    {"01110101",          {}},  // ent0 clk
    {"1000000r",          {}},  // movx a,@r0/@r1
    {"1000 1000dddddddd", {}},  // orl  bus,#
    {"10011000dddddddd",  {}},  // anl  bus,#
};
// clang-format on
}  // namespace upi41

inline constexpr auto OpsUpi41 =
    Changed<CountAfter(Ops8048, upi41::Changes)>(Ops8048, upi41::Changes);

}  // namespace quolvert::detail
