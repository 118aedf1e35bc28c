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

namespace {

// FillRecord for a record that another follows in the caller's array, with
// the line's parts put together from the tables in the record itself: its
// strings are not read back from a line copied just before, which would
// wait for the copy's stores. The text's end and page digit may land up to
// two bytes past the record, in the next one, which is filled after it.
// For little-endian machines, where a slot's first bytes are a word's low
// ones.
unsigned FillRecordBeforeAnother(const LineTables& tables,
                                 const std::uint8_t* bytes, std::size_t size,
                                 std::size_t pc, std::uint32_t origin,
                                 quolvert_insn& insn) {
  const std::uint8_t first = bytes[pc];
  const std::uint8_t second = SecondByte(bytes, size, pc);
  const std::uint16_t address = AddressOf(origin, pc);
  const FirstByteFacts facts = tables.facts[first];
  const FirstByteLines lines = tables.lines[first];
  std::uint64_t low, high;
  std::memcpy(&low, tables.slots[first].text, sizeof low);
  std::memcpy(&high, tables.slots[first].text + sizeof low, sizeof high);
  const char* end = tables.ends[lines.end + (second & lines.secondMask)].text;
  const char digit = PageDigit(address);
  const std::size_t lineSize = LineSize(lines, second) - 1;

  insn.address = address;
  insn.target = TargetOf(facts.target, address, first, second);
  insn.size = lines.length;
  insn.bytes[0] = first;
  insn.bytes[1] = lines.length == 2 ? second : 0;
  insn.cycles = facts.cycles;
  insn.flow = facts.flow;
  insn.flags = facts.flags;
  insn.bank = facts.bank;
  const std::uint64_t mnemonic = low & Masks.mask[facts.mnemonicLength];
  std::memcpy(insn.mnemonic, &mnemonic, sizeof mnemonic);

  // The operands, the slot's bytes from operandsAt on; then their end,
  // digit and newline, which may reach the text's first bytes, written next.
  const unsigned at = 8u * facts.operandsAt;
  const std::uint64_t operandsLow = (low >> at) | ((high << 1) << (63 - at));
  const auto operandsHigh = static_cast<std::uint32_t>(high >> at);
  char* const operands = insn.operands;
  std::memcpy(operands, &operandsLow, sizeof operandsLow);
  std::memcpy(operands + sizeof operandsLow, &operandsHigh,
              sizeof operandsHigh);
  std::memcpy(operands + (lines.endAt - facts.operandsAt), end,
              sizeof(LineEnd));
  operands[lines.digitAt - facts.operandsAt] = digit;
  operands[lineSize - facts.operandsAt] = '\0';
  operands[PastLine - facts.operandsAt] = '\0';

  std::memcpy(insn.text, &low, sizeof low);
  std::memcpy(insn.text + sizeof low, &high, sizeof insn.text - sizeof low);
  char* const text = insn.text;
  std::memcpy(text + lines.endAt, end, sizeof(LineEnd));
  text[lines.digitAt] = digit;
  text[lineSize] = '\0';
  return lines.length;
}

}  // namespace

std::size_t FillRecords(const Chip& chip, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin,
                        std::size_t& pc, quolvert_insn* insns,
                        std::size_t count) {
  std::size_t filled = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; filled + 1 < count && pc < size; ++filled)
      pc += FillRecordBeforeAnother(chip.lines, bytes, size, pc, origin,
                                    insns[filled]);
  }
  for (; filled < count && pc < size; ++filled)
    pc += FillRecord(chip, bytes, size, pc, origin, insns[filled]);
  return filled;
}

}  // namespace quolvert::detail
