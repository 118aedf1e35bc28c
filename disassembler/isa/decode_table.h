#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "instruction_set.h"
#include "notation.h"

// The instruction set compiled for decoding: each row's mask and value, and
// for each chip the row that each first byte begins, with what a first byte
// alone tells of its instruction. The one place where a first byte finds
// its instruction.

namespace quolvert::detail {

// One instruction list entry compiled for matching: a first byte belongs to
// it when (byte & mask) == value.
struct OpEntry {
  std::uint8_t mask;
  std::uint8_t value;
  // The first character after the first byte's bits, or 0: non-zero means
  // the instruction has a second byte.
  char twoByte;
  const char* parseString;
  const char* format;
};

// A faulty entry prints its message on standard output and ends the process
// with status 1. Reached at build time, they fail the build instead.
[[noreturn]] void InvalidEncoding(const OpDef& def);
[[noreturn]] void NotEnoughBits(const OpDef& def, int bit);

constexpr OpEntry CompileEntry(const OpDef& def) {
  OpEntry entry{};
  int bit = 7;
  const char* cursor = def.parseString;
  // The end of the string is tested first, so the cursor stops just after
  // the eighth bit character.
  while (*cursor != '\0' && bit >= 0) {
    const char c = *cursor++;
    if (c == ' ') continue;
    if (c == '1')
      entry.value = static_cast<std::uint8_t>(entry.value | 1u << bit);
    if (c == '0' || c == '1') {
      entry.mask = static_cast<std::uint8_t>(entry.mask | 1u << bit);
    } else if (!IsFieldLetter(c)) {
      InvalidEncoding(def);
    }
    --bit;
  }
  if (bit != -1) NotEnoughBits(def, bit);
  while (IsSpace(*cursor)) ++cursor;
  entry.twoByte = *cursor;
  entry.parseString = def.parseString;
  entry.format = def.format;
  return entry;
}

inline constexpr std::size_t RowCount = std::size(InstructionSet);
static_assert(RowCount < 255, "a first byte's row is a byte");

// How an instruction's target follows from its address and bytes.
enum class TargetKind : std::uint8_t {
  None,
  Field,      // jmp, call: the 11-bit field
  Branch,     // the page of the byte after it, and the second byte
  PageAfter,  // jmpp, movp: the page of the byte after it
  Page3,      // movp3
};

// Where an address field stands in an instruction's two bytes: each of its
// bits, from its top one, as a bit of first << 8 | second.
struct FieldBits {
  std::uint8_t count;
  std::uint8_t bits[16];
};

// The address field of a two-byte parse string, as it spells it.
constexpr FieldBits AddressFieldOf(const char* parseString) {
  FieldBits field{};
  int bit = 15;
  for (const char* c = parseString; *c != '\0' && bit >= 0; ++c) {
    if (*c == 'a') field.bits[field.count++] = static_cast<std::uint8_t>(bit);
    if (*c == '0' || *c == '1' || IsFieldLetter(*c)) --bit;
  }
  return field;
}

constexpr bool operator==(const FieldBits& x, const FieldBits& y) {
  if (x.count != y.count) return false;
  for (std::uint8_t i = 0; i < x.count; ++i)
    if (x.bits[i] != y.bits[i]) return false;
  return true;
}

// The field of jmp and call, from their rows, which must all spell it
// alike.
constexpr FieldBits JumpFieldOf(std::span<const OpRow> rows) {
  FieldBits field{};
  bool found = false;
  for (const OpRow& row : rows) {
    if (row.flow != Flow::Jump && row.flow != Flow::Call) continue;
    const FieldBits of = AddressFieldOf(row.def.parseString);
    if (found && !(of == field))
      BuildFails("the jmp and call rows spell their address fields apart");
    field = of;
    found = true;
  }
  return field;
}

inline constexpr FieldBits JumpField = JumpFieldOf(InstructionSet);
// A jmp or call gives the counter's low 11 bits; bit 11 is the bank's.
static_assert(JumpField.count == 11, "a jmp's field is 11 bits");

// A field as runs of bits that stand together in the word: each run's
// bits are (word >> shift) & mask, and stand at bit at of the field.
struct FieldRuns {
  struct Run {
    std::uint8_t shift;
    std::uint16_t mask;
    std::uint8_t at;
  };
  std::uint8_t count;
  Run runs[16];
};

constexpr FieldRuns RunsOf(const FieldBits& field) {
  FieldRuns out{};
  for (std::uint8_t i = 0; i < field.count;) {
    std::uint8_t length = 1;
    while (i + length < field.count &&
           field.bits[i + length] + length == field.bits[i])
      ++length;
    const std::uint8_t low = field.bits[i + length - 1];
    out.runs[out.count++] = {
        low, static_cast<std::uint16_t>((1u << length) - 1),
        static_cast<std::uint8_t>(field.count - i - length)};
    i = static_cast<std::uint8_t>(i + length);
  }
  return out;
}

inline constexpr FieldRuns JumpRuns = RunsOf(JumpField);

template <std::size_t... Run>
constexpr unsigned GatherJumpField(unsigned word, std::index_sequence<Run...>) {
  return (0u | ... |
          (((word >> JumpRuns.runs[Run].shift) & JumpRuns.runs[Run].mask)
           << JumpRuns.runs[Run].at));
}

// The field of a jmp or call of first byte first and second byte second,
// gathered as its rows spell it, in as many shifts as it has runs.
constexpr unsigned JumpFieldValue(std::uint8_t first, std::uint8_t second) {
  return GatherJumpField(static_cast<unsigned>(first) << 8 | second,
                         std::make_index_sequence<JumpRuns.count>{});
}
static_assert(JumpFieldValue(0xE4, 0x56) == 0x756 &&
              JumpFieldValue(0x14, 0xFF) == 0x0FF);

// What a first byte alone tells of the instruction it begins on a chip.
struct FirstByte {
  // The row in InstructionSet plus 1, or 0 where it begins nothing.
  std::uint8_t row;
  std::uint8_t size;
  std::uint8_t cycles;
  std::uint8_t flow;   // a QUOLVERT_FLOW_ value, _DATA where it begins nothing
  std::uint8_t flags;  // QUOLVERT_INSN_ bits
  std::int8_t bank;    // 0 or 1 for sel mb0/sel mb1, else -1
  TargetKind target;
  // What it does to A and the registers, the register of its field (r0-r7,
  // r0/r1 for @r0/@r1, or -1 where it names none), and the rest of its
  // row's effect.
  OnA a;
  OnRegisters registers;
  std::int8_t reg;
  Effect effect;
};

// The bits of the field of letter in a parse string: the letters of it
// that are letter.
constexpr int FieldWidth(const char* parseString, char letter) {
  int count = 0;
  for (const char* c = parseString; *c != '\0'; ++c) count += *c == letter;
  return count;
}

// Whether a row's effects on A and the registers fit its fields: an
// immediate's effect needs a data byte, a register's the three bits of rN,
// a write through @r the one bit of r0/r1; a carry's condition is a
// conditional jump's.
constexpr bool EffectsFit(const OpRow& row) {
  const char* bits = row.def.parseString;
  const bool data = FieldWidth(bits, 'd') == 8;
  const bool rn = FieldWidth(bits, 'r') == 3;
  switch (row.a) {
    case OnA::Immediate:
    case OnA::PlusImmediate:
    case OnA::AndImmediate:
    case OnA::OrImmediate:
    case OnA::XorImmediate:
      if (!data || FieldWidth(bits, 'r') != 0) return false;
      break;
    case OnA::Register:
    case OnA::Exchanged:
      if (!rn) return false;
      break;
    case OnA::FromMemory:
      if (FieldWidth(bits, 'r') != 1) return false;
      break;
    default:
      break;
  }
  if ((row.a == OnA::Exchanged) != (row.registers == OnRegisters::SwappedWithA))
    return false;
  switch (row.registers) {
    case OnRegisters::SetImmediate:
      if (!rn || !data) return false;
      break;
    case OnRegisters::SetFromA:
    case OnRegisters::Incremented:
    case OnRegisters::Decremented:
      if (!rn) return false;
      break;
    case OnRegisters::ByAddress:
    case OnRegisters::StoresA:
      if (FieldWidth(bits, 'r') != 1) return false;
      break;
    case OnRegisters::StoresImmediate:
      if (FieldWidth(bits, 'r') != 1 || !data) return false;
      break;
    default:
      break;
  }
  const bool carry =
      row.effect == Effect::IfCarry || row.effect == Effect::IfNoCarry;
  return !carry || row.flow == Flow::Branch;
}

// What is wrong with a row, if anything.
enum class RowFault : std::uint8_t {
  None,
  Encoding,  // a character that is no bit, or not eight bits in its first byte
  Fields,    // a parse string that is not its size's bits, or a bad escape
  Cycles,    // not 1 or 2 cycles, or a two-byte row of 1
  Flow,      // a flow that does not fit the target its format prints
  Effect,    // a page or bank effect on a two-byte row
  OnA,       // an effect on A or the registers that does not fit its fields
  NoChip,    // a row of no chip
};

// Whether CompileEntry takes def: its first byte's eight bits are 0, 1 or
// a field letter, with spaces between.
constexpr bool EncodingFits(const OpDef& def) {
  int bit = 7;
  for (const char* cursor = def.parseString; *cursor != '\0' && bit >= 0;
       ++cursor) {
    if (*cursor == ' ') continue;
    if (*cursor != '0' && *cursor != '1' && !IsFieldLetter(*cursor))
      return false;
    --bit;
  }
  return bit == -1;
}

// What is wrong with row, checked as the list is compiled.
constexpr RowFault FaultOf(const OpRow& row) {
  if (!EncodingFits(row.def)) return RowFault::Encoding;
  const OpEntry entry = CompileEntry(row.def);
  const bool twoByte = entry.twoByte != 0;
  Fields fields;
  if (CollectFields(entry.parseString, 0, twoByte ? 15 : 7, fields) != -1 ||
      !FormatIsValid(entry.format))
    return RowFault::Fields;
  if (row.cycles < 1 || row.cycles > 2 || (twoByte && row.cycles != 2))
    return RowFault::Cycles;
  const bool jumps = row.flow == Flow::Jump || row.flow == Flow::Call;
  if (jumps != FormatHas(entry.format, 'A') ||
      (row.flow == Flow::Branch) != FormatHas(entry.format, 'J'))
    return RowFault::Flow;
  const bool carry =
      row.effect == Effect::IfCarry || row.effect == Effect::IfNoCarry;
  if (twoByte &&
      ((row.effect != Effect::None && !carry) || row.flow == Flow::Indirect))
    return RowFault::Effect;
  if (!EffectsFit(row)) return RowFault::OnA;
  if (row.chips == 0) return RowFault::NoChip;
  return RowFault::None;
}

// Every row of rows compiled, in their order, and checked: a faulty row or
// facts that do not fit their row fail the build. (The instruction set's
// own rows are checked one by one first, in chips.cpp, where the error
// names the row.)
template <std::size_t N>
constexpr std::array<OpEntry, N> CompileRows(const OpRow (&rows)[N]) {
  std::array<OpEntry, N> entries{};
  for (std::size_t i = 0; i < N; ++i) {
    switch (FaultOf(rows[i])) {
      case RowFault::None:
        break;
      case RowFault::Encoding:
        (void)CompileEntry(rows[i].def);
        break;
      case RowFault::Fields:
        BuildFails("a row's parse string or format is faulty");
        break;
      case RowFault::Cycles:
        BuildFails("a row's cycles do not fit it");
        break;
      case RowFault::Flow:
        BuildFails("a row's flow does not fit the target its format prints");
        break;
      case RowFault::Effect:
        BuildFails("a row's page or bank effect is for one-byte rows");
        break;
      case RowFault::OnA:
        BuildFails(
            "a row's effect on A or the registers does not fit its fields");
        break;
      case RowFault::NoChip:
        BuildFails("a row is no chip's");
        break;
    }
    entries[i] = CompileEntry(rows[i].def);
  }
  return entries;
}

// Whether row i of rows matches a first byte that an earlier row of one of
// its chips matches.
constexpr bool OverlapsAnEarlierRow(std::span<const OpRow> rows,
                                    std::size_t i) {
  const OpEntry entry = CompileEntry(rows[i].def);
  for (std::size_t j = 0; j < i; ++j) {
    if ((rows[j].chips & rows[i].chips) == 0) continue;
    const OpEntry earlier = CompileEntry(rows[j].def);
    if (((entry.value ^ earlier.value) & entry.mask & earlier.mask) == 0)
      return true;
  }
  return false;
}

// The instruction that each first byte begins on a chip, from the rows of
// rows that chips has (entries, their compiled entries); two of them that
// match one first byte fail the build.
constexpr std::array<FirstByte, 256> FirstBytesOf(std::span<const OpRow> rows,
                                                  const OpEntry* entries,
                                                  unsigned chips, bool banked) {
  std::array<FirstByte, 256> firsts{};
  for (FirstByte& first : firsts)
    first = {0,
             1,
             1,
             QUOLVERT_FLOW_DATA,
             0,
             -1,
             TargetKind::None,
             OnA::Other,
             OnRegisters::Untouched,
             -1,
             Effect::None};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OpRow& row = rows[i];
    if ((row.chips & chips) == 0) continue;
    const OpEntry& entry = entries[i];
    FirstByte first{static_cast<std::uint8_t>(i + 1),
                    static_cast<std::uint8_t>(entry.twoByte != 0 ? 2 : 1),
                    row.cycles,
                    static_cast<std::uint8_t>(row.flow),
                    0,
                    -1,
                    TargetKind::None,
                    row.a,
                    row.registers,
                    -1,
                    row.effect};
    switch (row.flow) {
      case Flow::Jump:
      case Flow::Call:
        first.target = TargetKind::Field;
        if (banked) first.flags = QUOLVERT_INSN_BANKED;
        break;
      case Flow::Branch:
        first.target = TargetKind::Branch;
        break;
      case Flow::Indirect:
        first.target = TargetKind::PageAfter;
        break;
      default:
        break;
    }
    switch (row.effect) {
      case Effect::SelectsBank0:
        first.bank = 0;
        break;
      case Effect::SelectsBank1:
        first.bank = 1;
        break;
      case Effect::ReadsPage:
        first.target = TargetKind::PageAfter;
        first.flags = QUOLVERT_INSN_READS_PAGE;
        break;
      case Effect::ReadsPage3:
        first.target = TargetKind::Page3;
        first.flags = QUOLVERT_INSN_READS_PAGE;
        break;
      default:
        break;
    }
    if (first.bank >= 0 && !banked)
      BuildFails("a chip without banks has a row that selects one");
    for (unsigned op = 0; op < 256; ++op) {
      if ((op & entry.mask) != entry.value) continue;
      if (firsts[op].row != 0)
        BuildFails("two rows of a chip match one first byte");
      firsts[op] = first;
      Fields fields;
      (void)CollectFields(entry.parseString, op, 7, fields);
      if (FieldWidth(entry.parseString, 'r') != 0)
        firsts[op].reg = static_cast<std::int8_t>(fields.r);
    }
  }
  return firsts;
}

// A chip's list as the decoder reads it.
struct ChipList {
  // One for each first byte.
  const FirstByte* firstBytes;
  // The rows, InstructionSet and its entries.
  const OpRow* rows;
  const OpEntry* entries;
};

}  // namespace quolvert::detail
