#pragma once

#include <cstddef>
#include <cstdint>

#include "decode_table.h"

// How the chip counts and forms addresses: the rules that the listing, the
// records and the trace all follow, stated once.

namespace quolvert::detail {

// The address of position pc: origin + pc modulo 64 KiB.
constexpr std::uint16_t AddressOf(std::uint32_t origin, std::size_t pc) {
  return static_cast<std::uint16_t>(origin + pc);
}

// The address that follows size bytes from address: the program counter
// counts in its low 11 bits, so the byte after $07FF is $0000 of the same
// bank.
constexpr std::uint16_t AddressAfter(unsigned address, unsigned size) {
  return static_cast<std::uint16_t>((address & 0xF800) |
                                    ((address + size) & 0x07FF));
}

// Whether the chip fetches the second byte of an instruction at address
// from the next address: not at $x7FF, where the counter wraps to the
// bank's start.
constexpr bool SecondByteFollows(unsigned address) {
  return ((address + 1) & 0x7FF) != 0;
}

// The page that a conditional jump's text shows: its first byte's, bits
// 8-11 of that byte's address.
constexpr unsigned TextPage(unsigned address) { return address & 0xF00; }

// The page that a conditional jump at address lands in: that of the byte
// after it, where the counter stands when it jumps; past $x7FF it is the
// bank's first page.
constexpr std::uint16_t BranchPage(unsigned address) {
  return AddressAfter(address, 2) & 0xFF00;
}

// Whether a conditional jump at address lands in a page other than its own.
constexpr bool BranchLeavesPage(unsigned address) {
  return BranchPage(address) != (address & 0xFF00);
}

// The addresses from which a conditional jump lands in the page of
// address: BranchWindow of them, from BranchWindowStart on, each the
// AddressAfter the one before by 1: two before the page's start, as the
// counter counts in 11 bits, to two before its end.
constexpr unsigned BranchWindow = 256;
constexpr std::uint16_t BranchWindowStart(unsigned address) {
  return static_cast<std::uint16_t>((address & 0xF800) |
                                    (((address & 0x0700) - 2) & 0x07FF));
}

// Where a jmp or call of field at address goes, with bit 11 from bank, the
// bank that sel mb0/sel mb1 selected. Bits 12-15, which the chip's 12-bit
// counter does not hold, stay those of the address, so that code listed
// past 4 KiB jumps within its own 4 KiB.
constexpr std::uint16_t JumpAddress(unsigned address, unsigned field,
                                    unsigned bank) {
  return static_cast<std::uint16_t>((address & 0xF000) | (bank & 1u) << 11 |
                                    (field & 0x7FF));
}

// Where the entry of a jump table at address goes: low, the entry's byte,
// in the page that holds the entry, which is the page that its jmpp @a
// jumps through.
constexpr std::uint16_t EntryTarget(unsigned address, unsigned low) {
  return static_cast<std::uint16_t>((address & 0xFF00) | (low & 0xFF));
}

// The bank of address, bit 11: where a jmp or call goes when nothing has
// selected another.
constexpr unsigned BankOf(unsigned address) { return address >> 11 & 1u; }

// The target of the instruction of first byte first and second byte second
// at address, by its kind: a jmp or call in the bank of its own address; a
// conditional jump, jmpp and movp in the page of the byte after the
// instruction, where the counter stands when it jumps or reads; movp3 in
// page 3.
constexpr std::uint16_t TargetOf(TargetKind kind, std::uint16_t address,
                                 std::uint8_t first, std::uint8_t second) {
  switch (kind) {
    case TargetKind::Field:
      return JumpAddress(address, JumpFieldValue(first, second),
                         BankOf(address));
    case TargetKind::Branch:
      return static_cast<std::uint16_t>(BranchPage(address) | second);
    case TargetKind::PageAfter:
      return AddressAfter(address, 1) & 0xFF00;
    case TargetKind::Page3:
      return static_cast<std::uint16_t>((address & 0xF000) | 0x0300);
    case TargetKind::None:
      break;
  }
  return 0;
}

// The byte after pc, where it was loaded; the operand position wraps at
// 64 KiB only when the unwrapped one lies past the loaded bytes, and a byte
// loaded at neither reads as 0.
inline std::uint8_t SecondByte(const std::uint8_t* bytes, std::size_t size,
                               std::size_t pc) {
  std::size_t next = pc + 1;
  if (next < size) return bytes[next];
  next &= 0xFFFF;
  if (next < size) return bytes[next];
  return 0;
}

}  // namespace quolvert::detail
