#pragma once

#include "i8048.h"

// The 8021: the 8048's list without interrupts, flags, bit tests, register
// banks, memory banks, the external bus and data memory, with port 0 in
// their place. The 8243 expander's movd, anld and orld stay.

namespace quolvert::detail {

namespace i8021 {
// clang-format off
inline constexpr ListChange Changes[] = {
    {"00001000",          {{"00001000", "in   a,p0"}, facts::N2}},
    {"1001000r",          {{"10010000", "outl p0,a"}, facts::N2}},
    // No interrupts: no enable or disable, no return from one.
    {"00000101",          {}},  // en   i
    {"00010101",          {}},  // dis  i
    {"00100101",          {}},  // en   tcnti
    {"00110101",          {}},  // dis  tcnti
    {"10010011",          {}},  // retr
    // No T0 tests and no clock output on it.
    {"0010 0110aaaaaaaa", {}},  // jnt0
    {"0011 0110aaaaaaaa", {}},  // jt0
    {"01110101",          {}},  // ent0 clk
    // No flags F0 and F1.
    {"10000101",          {}},  // clr  f0
    {"10010101",          {}},  // cpl  f0
    {"10100101",          {}},  // clr  f1
    {"10110101",          {}},  // cpl  f1
    {"1011 0110aaaaaaaa", {}},  // jf0
    {"0111 0110aaaaaaaa", {}},  // jf1
    // No bit tests, no register decrement, no PSW.
    {"bbb10010aaaaaaaa",  {}},  // jb0-jb7
    {"11001rrr",          {}},  // dec  r0-r7
    {"11000111",          {}},  // mov  a,psw
    {"11010111",          {}},  // mov  psw,a
    // No register or memory banks, no page 3 read.
    {"11000101",          {}},  // sel  rb0
    {"11010101",          {}},  // sel  rb1
    {"11100101",          {}},  // sel  mb0
    {"11110101",          {}},  // sel  mb1
    {"11100011",          {}},  // movp3
    // No external data memory or bus, no logic on ports 1 and 2.
    {"1000000r",          {}},  // movx a,@r0/@r1
    {"00000010",          {}},  // outl bus,a
    {"1000 1000dddddddd", {}},  // orl  bus,#
    {"10011000dddddddd",  {}},  // anl  bus,#
    {"1000 1001dddddddd", {}},  // orl  p1,#
    {"1000 1010dddddddd", {}},  // orl  p2,#
    {"10011001dddddddd",  {}},  // anl  p1,#
    {"10011010dddddddd",  {}},  // anl  p2,#
    {"1000 0110aaaaaaaa", {}},  // jni
};
// clang-format on
}  // namespace i8021

inline constexpr auto Ops8021 =
    Changed<CountAfter(Ops8048, i8021::Changes)>(Ops8048, i8021::Changes);

}  // namespace quolvert::detail
