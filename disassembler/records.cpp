#include "records.h"

#include <bit>
#include <cstring>

#include "listing.h"

namespace quolvert::detail {

static_assert(sizeof(quolvert_insn) == 46 && alignof(quolvert_insn) == 2,
              "the record's layout is part of the ABI");

namespace {

// The first n bytes of a mnemonic's eight, in memory order.
struct MnemonicMasks {
  std::uint64_t mask[9];
};
constexpr MnemonicMasks Masks = [] {
  MnemonicMasks masks{};
  for (unsigned n = 0; n <= 8; ++n) {
    unsigned char bytes[8] = {};
    for (unsigned i = 0; i < n; ++i) bytes[i] = 0xFF;
    std::uint64_t mask = 0;
    // Read back in memory order, whatever the byte order.
    for (unsigned i = 0; i < 8; ++i)
      mask |= std::uint64_t{bytes[i]} << (8 * (std::endian::native ==
                                                       std::endian::little
                                                   ? i
                                                   : 7 - i));
    masks.mask[n] = mask;
  }
  return masks;
}();

}  // namespace

unsigned FillRecord(const Chip& chip, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn) {
  const LineTables& tables = chip.lines;
  const std::uint8_t first = bytes[pc];
  const std::uint8_t second = SecondByte(bytes, size, pc);
  const std::uint16_t address = AddressOf(origin, pc);
  const FirstByteFacts facts = tables.facts[first];
  const unsigned length = tables.lines[first].length;
  // The line, and zeros past it for the fixed-size copies below: past a
  // copied line there are only zeros but for its newline and the page
  // digit's spare store in the slot's last byte.
  char line[32] = {};
  const std::size_t lineSize =
      CopyLine(line, tables, first, second, PageDigit(address)) - 1;
  line[lineSize] = '\0';
  line[PastLine] = '\0';

  insn.address = address;
  insn.target = TargetOf(facts.target, address, first, second);
  insn.size = static_cast<std::uint8_t>(length);
  insn.bytes[0] = first;
  insn.bytes[1] = length == 2 ? second : 0;
  insn.cycles = facts.cycles;
  insn.flow = facts.flow;
  insn.flags = facts.flags;
  insn.bank = facts.bank;
  std::uint64_t mnemonic;
  std::memcpy(&mnemonic, line, sizeof mnemonic);
  mnemonic &= Masks.mask[facts.mnemonicLength];
  std::memcpy(insn.mnemonic, &mnemonic, sizeof insn.mnemonic);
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
