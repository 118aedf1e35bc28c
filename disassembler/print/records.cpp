#include "records.h"

#include <cstring>

#include "isa/addressing.h"

namespace quolvert::detail {

unsigned FillRecord(const LineTables& tables, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn) {
  const std::uint8_t first = bytes[pc];
  const std::uint8_t second = SecondByte(bytes, size, pc);
  const std::uint16_t address = AddressOf(origin, pc);
  const FirstByteLines lines = tables.lines[first];
  const std::size_t length = LineSize(lines, second) - 1;
  std::memcpy(&insn, &tables.records[first], sizeof insn);
  insn.address = address;
  insn.target =
      TargetOf(tables.firstBytes[first].target, address, first, second);
  insn.bytes[1] = lines.length == 2 ? second : 0;
  insn.length = static_cast<std::uint8_t>(length);
  // The line's end and page digit, as the listing copies them; the newline
  // the end brings and a digit stored past the line give way to zeros.
  std::memcpy(insn.text + lines.endAt,
              tables.ends[lines.end + (second & lines.secondMask)].text,
              sizeof(LineEnd));
  insn.text[lines.digitAt] = PageDigit(address);
  insn.text[length] = '\0';
  insn.text[PastLine] = '\0';
  return lines.length;
}

std::size_t FillRecords(const LineTables& tables, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin,
                        std::size_t& pc, quolvert_insn* insns,
                        std::size_t count) {
  std::size_t filled = 0;
  for (; filled < count && pc < size; ++filled)
    pc += FillRecord(tables, bytes, size, pc, origin, insns[filled]);
  return filled;
}

}  // namespace quolvert::detail
