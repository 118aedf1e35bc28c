#include "records.h"

#include <cstring>

#include "listing.h"

namespace quolvert::detail {

static_assert(sizeof(quolvert_insn) == 46 && alignof(quolvert_insn) == 2,
              "the record's layout is part of the ABI");

unsigned FillRecord(const Chip& chip, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn) {
  const LineTables& tables = chip.lines;
  const std::uint8_t first = bytes[pc];
  const std::uint8_t second = SecondByte(bytes, size, pc);
  const std::uint16_t address = AddressOf(origin, pc);
  const FirstByteFacts facts = tables.facts[first];
  const unsigned length = tables.lines[first].length;
  // The line, and zeros past it for the fixed-size copies below.
  char line[32] = {};
  const std::size_t lineSize =
      CopyLine(line, tables, first, second, PageDigit(address)) - 1;
  std::memset(line + lineSize, 0, SlotSize - lineSize);

  insn.address = address;
  insn.target = TargetOf(facts.target, address, first, second);
  insn.size = static_cast<std::uint8_t>(length);
  insn.bytes[0] = first;
  insn.bytes[1] = length == 2 ? second : 0;
  insn.cycles = facts.cycles;
  insn.flow = facts.flow;
  insn.flags = facts.flags;
  insn.bank = facts.bank;
  std::memcpy(insn.mnemonic, line, sizeof insn.mnemonic);
  std::memset(insn.mnemonic + facts.mnemonicLength, 0,
              sizeof insn.mnemonic - facts.mnemonicLength);
  std::memcpy(insn.operands, line + facts.operandsAt, sizeof insn.operands);
  std::memcpy(insn.text, line, sizeof insn.text);
  return length;
}

std::size_t FillRecords(const Chip& chip, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin,
                        std::size_t& pc, quolvert_insn* insns,
                        std::size_t count) {
  std::size_t filled = 0;
  for (; filled < count && pc < size; ++filled)
    pc += FillRecord(chip, bytes, size, pc, origin, insns[filled]);
  return filled;
}

}  // namespace quolvert::detail
