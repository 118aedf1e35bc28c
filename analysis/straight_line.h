#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis.h"

// The machine that follows A, the registers and the RAM cells that they
// point at along a straight line of code, and the walk back from a
// position along the line of reached instructions that run into it.

namespace quolvert::detail::analysis {

// What a straight line of code tells of a byte, A or a register: it is
// base + i modulo 256 for some i from 0 to span (a constant where span is
// 0, anything where it is 255), or nothing, not even a base, where known
// is false. same is the register that holds the same i, or -1. Besides,
// where cell is a RAM address or RegisterCell + N for rN, the byte is also
// the byte there, and'ed with mask, plus offset.
struct Value {
  bool known = false;
  std::uint8_t base = 0;
  std::uint8_t span = 255;
  std::int8_t same = -1;
  std::int16_t cell = -1;
  std::uint8_t mask = 0xFF;
  std::uint8_t offset = 0;
};

constexpr Value Constant(unsigned value) {
  return {true, static_cast<std::uint8_t>(value), 0, -1};
}

struct Machine {
  Value a;
  Value r[8];
  // The register bank that the line selected, or -1 where it selected
  // none: then rN is RegisterCell + N, most likely bank 0's.
  std::int8_t registers = -1;

  // The cell that rN is.
  std::int16_t CellOf(int n) const {
    return static_cast<std::int16_t>(
        registers < 0 ? RegisterCell + n : (registers != 0 ? 0x18 : 0) + n);
  }
  // A before the last instruction, where that was add a,#d, and d.
  bool added = false;
  Value beforeAdd;
  std::uint8_t addend = 0;

  void Forget(int reg) {
    r[reg] = {};
    if (a.same == reg) a.same = -1;
  }
  void ForgetAll() {
    for (int reg = 0; reg < 8; ++reg) Forget(reg);
  }
  // A and the register it shares i with take i from lo to hi only.
  void Narrow(unsigned lo, unsigned hi) {
    a.base = static_cast<std::uint8_t>(a.base + lo);
    a.span = static_cast<std::uint8_t>(hi - lo);
    a.known = true;
    if (a.same < 0) return;
    Value& reg = r[a.same];
    reg.base = static_cast<std::uint8_t>(reg.base + lo);
    reg.span = a.span;
    reg.known = true;
  }
  // The path goes on past a conditional jump on C right after add a,#d,
  // not taken: C was set (taken where clear) or clear (taken where set).
  // The i that remain are those whose sum carried (or not), modulo 256:
  // a range that wraps past $FF, before the add or in it, keeps one run
  // of them, or A is unknown.
  void PastCarryTest(bool takenOnCarry) {
    const Value& b = beforeAdd;
    int first = -1, last = -1, kept = 0;
    for (int i = 0; i <= b.span; ++i) {
      const bool carries = ((b.base + i) & 0xFF) + addend > 0xFF;
      if (carries == takenOnCarry) continue;
      if (first < 0) first = i;
      last = i;
      ++kept;
    }
    if (kept == 0 || kept != last - first + 1) {
      a = {};
      return;
    }
    Narrow(static_cast<unsigned>(first), static_cast<unsigned>(last));
  }

  // Runs one instruction: the facts of its first byte, and its second
  // byte, 0 for one of one byte.
  void Step(const FirstByte& facts, std::uint8_t second);
  // What the instruction does to A, and then to the registers.
  void StepA(const FirstByte& facts, std::uint8_t second);
  void StepRegisters(const FirstByte& facts, std::uint8_t second);
};

// The longest straight line that the trace looks back along.
constexpr std::size_t LineLimit = 24;

// The straight line of reached code before a position, walked back and then
// run forward through a Machine.
struct StraightLine {
  quolvert_analysis& a;

  // The one reached instruction that runs on into pc, or reach: none, or
  // two that overlap.
  std::size_t Before(std::size_t pc) const;
  // The position of the instruction after the one at pc.
  std::size_t After(std::size_t pc) const;
  // Where the line from head is a loop counted by djnz rN, rN in m.
  void CountedLoop(std::size_t head, Machine& m) const;
  // What the line before pc tells of A and the registers at pc.
  Machine MachineAt(std::size_t pc) const;
  // The line before pc: its instructions, the last first, and their count.
  std::size_t LineBack(std::size_t pc, std::size_t* line,
                       std::size_t& head) const;
  // Runs m over the length instructions of line, the last first.
  void RunLine(Machine& m, const std::size_t* line, std::size_t length) const;
  // A at pc, as the line before it tells.
  Value ValueAt(std::size_t pc) const;
};

}  // namespace quolvert::detail::analysis
