#include "records.h"

#include <cstring>

#include "isa/addressing.h"

namespace quolvert::detail {

namespace {

// The record of first and second at address: its first byte's record
// copied, and what the address and the second byte change in it. The
// tables come by value, so that the copies' stores do not have them read
// again.
[[gnu::always_inline]] inline unsigned Fill(const LineTables tables,
                                            std::uint8_t first,
                                            std::uint8_t second,
                                            std::uint16_t address,
                                            quolvert_insn& insn) {
  const FirstByteLines lines = tables.lines[first];
  const TargetKind kind = tables.firstBytes[first].target;
  const std::size_t length = LineSize(lines, second) - 1;
  std::memcpy(&insn, &tables.records[first], sizeof insn);
  insn.address = address;
  insn.target = TargetOf(kind, address, first, second);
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

}  // namespace

unsigned FillRecord(const LineTables& tables, const std::uint8_t* bytes,
                    std::size_t size, std::size_t pc, std::uint32_t origin,
                    quolvert_insn& insn) {
  return Fill(tables, bytes[pc], SecondByte(bytes, size, pc),
              AddressOf(origin, pc), insn);
}

std::size_t FillRecords(const LineTables& tables, const std::uint8_t* bytes,
                        std::size_t size, std::uint32_t origin, std::size_t& pc,
                        quolvert_insn* insns, std::size_t count) {
  std::size_t filled = 0;
  std::size_t at = pc;
  // Where the byte after is loaded, it is the second byte.
  while (filled < count && at + 1 < size) {
    at += Fill(tables, bytes[at], bytes[at + 1], AddressOf(origin, at),
               insns[filled]);
    ++filled;
  }
  for (; filled < count && at < size; ++filled)
    at += FillRecord(tables, bytes, size, at, origin, insns[filled]);
  pc = at;
  return filled;
}

}  // namespace quolvert::detail
