#pragma once

#include "i8021.h"

// The 8022: the 8021 with interrupts, the T0 jumps and the A/D converter.
//
// Choices where public sources differ: rad, which reads the converter's
// result, takes two cycles, as in moves data over the port bus; reti, the
// 8022's return from an interrupt, takes two, as retr does.

namespace quolvert::detail {

namespace i8022 {
// clang-format off
inline constexpr ListChange Added[] = {
    {nullptr, {{"00000101",          "en   i"},     facts::N1}},
    {nullptr, {{"00010101",          "dis  i"},     facts::N1}},
    {nullptr, {{"00100101",          "en   tcnti"}, facts::N1}},
    {nullptr, {{"00110101",          "dis  tcnti"}, facts::N1}},
    {nullptr, {{"0010 0110aaaaaaaa", "jnt0 %J"},    facts::Branch}},
    {nullptr, {{"0011 0110aaaaaaaa", "jt0  %J"},    facts::Branch}},
    {nullptr, {{"10000000",          "rad"},        facts::N2}},
    {nullptr, {{"10010011",          "reti"},       facts::ReturnInterrupt}},
    {nullptr, {{"10000101",          "sel  an0"},   facts::N1}},
    {nullptr, {{"10010101",          "sel  an1"},   facts::N1}},
};
// clang-format on
}  // namespace i8022

inline constexpr auto Ops8022 =
    Changed<CountAfter(Ops8021, i8022::Added)>(Ops8021, i8022::Added);

}  // namespace quolvert::detail
