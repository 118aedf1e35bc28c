#pragma once

#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "control_file.h"
#include "isa/addressing.h"
#include "isa/chips.h"

// What one trace found, as the C API's accessors and the annotated listing
// read it. Every array is the analysis's own, allocated for the call that
// made it; nothing is shared between analyses, and nothing changes after
// the trace, so any number of threads may read one at once.

namespace quolvert::detail::analysis {

// A byte's state, one per position that a jump can reach.
enum : std::uint8_t {
  // Bits 0-3: reached in trace state s (see StateOf) as the start of an
  // instruction, or where a path would begin one.
  Reached = 0x0F,
  Code = 0x10,      // the first byte of a reached instruction
  Operand = 0x20,   // the second byte of one
  DataHint = 0x40,  // in a range that the caller gave as data
  Listed = 0x80,    // the annotated listing lists an instruction here
};

// In format, beside the format plus 1: a word of a range begins here.
constexpr std::uint8_t WordStart = 0x80;

// What else the trace found a byte to be, one per position: no code.
enum : std::uint8_t {
  Entry = 0x01,  // an entry of a jump table
  Read = 0x02,   // a byte that a movp or movp3 reads
  Text = 0x04,   // in a run of text in data
};

// A set of the 256 values of a byte, a bit each in eight words: a table's
// entries and targets.
inline bool InByteSet(const std::uint32_t* set, unsigned value) {
  return (set[value >> 5] >> (value & 31) & 1u) != 0;
}
inline void AddToByteSet(std::uint32_t* set, unsigned value) {
  set[value >> 5] |= 1u << (value & 31);
}

// What kept a jmpp, movp or movp3 from a table of its own: nothing, A
// unknown on its straight line, A with no bound (for a read), a page byte
// that the bytes do not hold, or a first entry or byte that is not sound.
enum class NoTable : std::uint8_t {
  Found,
  Unknown,
  Unbounded,
  Outside,
  Unsound
};

// A reached jmpp, movp or movp3, and the table that the trace found it
// using: count bytes of the page from position first, none where it found
// none.
struct TableUse {
  std::uint32_t pc;
  std::uint32_t first;
  std::uint16_t count;
  // At most this many: a table found shorter once stays as short.
  std::uint16_t cap;
  bool jumps;
  // Whether the trace has looked for its table since the last start, and
  // the trace states in which it traced the targets.
  bool decided;
  std::uint8_t ran;
  // Where a jmpp's A is the byte of a RAM cell, masked, then added to: the
  // cell, or -1 where it is not; the low bytes of the entries in its page
  // that the trace took from the values written there, a bit each; and
  // those it may take, fewer after a start that found some unsound.
  std::int16_t cell;
  std::uint8_t mask;
  std::uint8_t addend;
  std::uint32_t via[8];
  std::uint32_t allowed[8];
  // Where its straight line starts at a routine's head that calls or jmps
  // reach, and A on entry reaches it (unchanged, added to, masked): the
  // head, and the count of call sites whose A the trace took up. In
  // quolvert_analysis::sites, a table that one call site's A gives: the
  // call or jmp at site, the state the routine was entered in there as a
  // bit each in ran, and first and count as above.
  bool routine;
  // Whether traced code writes a known value into its cell.
  bool written;
  // Where count is 0 and it is no routine, what kept it from a table.
  NoTable stopped;
  std::uint32_t head;
  std::uint32_t site;
  std::uint16_t sites;
  // In a site record whose table was found shorter at the same first: that
  // first, where the table of every call site of the routine is as short;
  // NoCut where there is none.
  std::uint32_t cutAt;
};

constexpr std::uint32_t NoCut = 0xFFFFFFFFu;

// In TableUse::cell, register N of the selected bank stands as this plus N.
constexpr unsigned RegisterCell = 0x100;

// A trace state: bit 0 the selected memory bank, bit 1 inside an
// interrupt routine. Chips without banks have state 0 alone.
constexpr unsigned StateOf(unsigned bank, bool interrupt) {
  return bank | (interrupt ? 2u : 0u);
}

// What the trace needs of the instruction at a position.
struct Step {
  std::uint16_t address;
  std::uint16_t target;  // the record's
  std::uint8_t size;
  std::uint8_t flow;
  std::uint8_t flags;
  std::int8_t bank;
};

// Where a row of the annotated listing starts: its position, kind (a
// QUOLVERT_ROW_ value) and, for a comment row, which of the comment lines
// before the row at pc it is; for a data row, the bytes it holds.
struct RowStart {
  std::uint32_t pc;
  std::uint16_t line;
  std::uint8_t kind;
  std::uint8_t count;
};

// A name of the control's that the listing uses, which its end defines:
// the symbol's index in the control, and the value it names there.
struct SymbolUse {
  std::uint32_t symbol;
  std::uint8_t value;
};

}  // namespace quolvert::detail::analysis

struct quolvert_analysis {
  const quolvert::detail::Chip* chip;
  std::uint32_t origin;  // below 64 KiB
  // Its own copy of the bytes.
  std::uint8_t* bytes;
  std::size_t size;
  // The positions that an address names: the first 64 KiB at most.
  std::size_t reach;
  // One for each of the first reach positions.
  std::uint8_t* state;
  std::uint16_t* labelKinds;  // QUOLVERT_LABEL_ bits
  // What a control file gave, its own copy, with a line for each hint of
  // the call after the file's own, or nullptr; and each position's
  // data format plus 1 from its ranges, 0 where it gave none, with WordStart
  // where a word of a range of words begins: words stand as their range
  // counts them, from its first byte.
  quolvert_control* given;
  std::uint8_t* format;
  // The labels by position, and the positions of the instructions that
  // reach label i at refs[refStarts[i]] to refs[refStarts[i + 1]].
  std::uint32_t* labelPcs;
  std::size_t labelCount;
  std::uint32_t* refStarts;
  std::uint32_t* refs;
  // The jmpp, movp and movp3 instructions that the trace reached, by
  // position, with their tables; and what else each position is.
  quolvert::detail::analysis::TableUse* tables;
  std::size_t tableCount;
  // The tables that call sites' A gives the jmpp, movp or movp3 of a
  // routine, by the instruction's position and then the site's.
  quolvert::detail::analysis::TableUse* sites;
  std::size_t siteCount;
  // The indexes of sites, by the site's position.
  std::uint32_t* sitesBySite;
  std::uint8_t* marks;
  // The interrupt vectors that the trace left alone because the code
  // reached them first as an operand byte: bit i for the chip's vector i.
  std::uint8_t skippedVectors;
  // The annotated listing's rows that start before tailAt, in order; from
  // tailAt on, every row is data or a wrap's .org, and follows from the
  // positions alone.
  quolvert::detail::analysis::RowStart* rows;
  std::size_t rowCount;
  std::size_t tailAt;
  // The lines of what was given that name no address of the bytes.
  quolvert::detail::control::Warning* outside;
  std::size_t outsideCount;
  // The bank that a control's m gives the jmp or call at each position,
  // 0xFF where none; nullptr where it gives none at all.
  std::uint8_t* bankOf;
  // The control's names that the listing's operands use, by the symbol's
  // index.
  quolvert::detail::analysis::SymbolUse* symbolUses;
  std::size_t symbolUseCount;
};

namespace quolvert::detail::analysis {

// The position of address, or reach where no position below reach has it.
inline std::size_t PositionOf(const quolvert_analysis& a, unsigned address) {
  const std::size_t pc = (address - a.origin) & 0xFFFFu;
  return pc < a.reach ? pc : a.reach;
}

// What the chip's list tells of the byte at pc as a first byte.
inline const FirstByte& FirstByteAt(const quolvert_analysis& a,
                                    std::size_t pc) {
  return a.chip->list.firstBytes[a.bytes[pc]];
}

// The instruction at pc, which must be below reach.
inline Step StepAt(const quolvert_analysis& a, std::size_t pc) {
  const std::uint8_t first = a.bytes[pc];
  const FirstByte& facts = FirstByteAt(a, pc);
  Step step{};
  step.address = AddressOf(a.origin, pc);
  step.size = facts.size;
  const std::uint8_t second =
      step.size == 2 && pc + 1 < a.size ? a.bytes[pc + 1] : 0;
  step.target = TargetOf(facts.target, step.address, first, second);
  step.flow = facts.flow;
  step.flags = facts.flags;
  step.bank = facts.bank;
  return step;
}

// The first of uses[0..count), which are in the order of their pc, whose
// pc is pc or after it.
inline const TableUse* FirstAt(const TableUse* uses, std::size_t count,
                               std::size_t pc) {
  return std::lower_bound(
      uses, uses + count, pc,
      [](const TableUse& use, std::size_t at) { return use.pc < at; });
}

// The table use of the jmpp, movp or movp3 at pc, or nullptr.
inline const TableUse* TableAt(const quolvert_analysis& a, std::size_t pc) {
  const TableUse* use = FirstAt(a.tables, a.tableCount, pc);
  return use != a.tables + a.tableCount && use->pc == pc ? use : nullptr;
}

// The tables that call sites give the instruction at pc, from *count of
// them on; none where it is no routine's.
inline const TableUse* SitesAt(const quolvert_analysis& a, std::size_t pc,
                               std::size_t& count) {
  const TableUse* first = FirstAt(a.sites, a.siteCount, pc);
  const TableUse* const end = a.sites + a.siteCount;
  count = 0;
  while (first + count != end && first[count].pc == pc) ++count;
  return first;
}

// Whether the code may reach pc otherwise than by the instruction before
// it: a label that is more than a name, which changes nothing the trace
// finds.
inline bool EnteredAt(const quolvert_analysis& a, std::size_t pc) {
  return (a.labelKinds[pc] & ~QUOLVERT_LABEL_NAMED) != 0;
}

// Where a jmp or call goes in trace state: bit 11 from the selected bank,
// except inside an interrupt routine, where the chip holds it at 0, or
// from the bank that the control gives it; on chips without banks, where
// its record says.
inline unsigned JumpTarget(const quolvert_analysis& a, const Step& step,
                           unsigned state) {
  if (!a.chip->banked) return step.target;
  unsigned bank = (state & 2u) != 0 ? 0 : state & 1u;
  // A control's m gives the bank of that one jmp or call.
  if (a.bankOf != nullptr) {
    const std::size_t pc = PositionOf(a, step.address);
    if (pc < a.reach && a.bankOf[pc] <= 1) bank = a.bankOf[pc];
  }
  return JumpAddress(step.address, step.target, bank);
}

// Runs the trace over a, whose chip, origin, bytes, size, reach and given
// (a control, or nullptr) are set and whose other arrays are null, with
// hints, and fills them. 0 or a QUOLVERT_E_ code; the caller frees a either
// way.
int Trace(quolvert_analysis& a, const quolvert_hints* hints);

// The name that the control gave address, or nullptr.
const control::Label* NameOf(const quolvert_analysis& a, unsigned address);

// Frees what a holds, not a itself.
void Release(quolvert_analysis& a);

// Finds where each row of the annotated listing starts, once the trace is
// done; false where its memory cannot be had.
bool IndexRows(quolvert_analysis& a);

// The control's names in operands (symbols.cpp): whether the listed
// instruction at pc has an immediate, and its value; the symbol that names
// it, or nullptr; and the symbols that the listing uses, found once the
// rows are, into a.symbolUses: false where its memory cannot be had.
bool ImmediateAt(const quolvert_analysis& a, std::size_t pc, unsigned& value);
const control::Symbol* SymbolAt(const quolvert_analysis& a, std::size_t pc);
bool IndexSymbols(quolvert_analysis& a);

// The count of rows, the row that lists pc, and row index filled in.
std::size_t CountRows(const quolvert_analysis& a);
std::size_t RowHolding(const quolvert_analysis& a, std::size_t pc);
void FillRow(const quolvert_analysis& a, std::size_t index, quolvert_row& row);

// The QUOLVERT_FORMAT_ in which the data at pc is written; whether a row of
// the annotated listing begins at pc, where a label can stand; whether pc
// is a byte of a listed instruction.
unsigned FormatAt(const quolvert_analysis& a, std::size_t pc);
bool BeginsRow(const quolvert_analysis& a, std::size_t pc);
bool IsCode(const quolvert_analysis& a, std::size_t pc);
// The data row from pc, which is no code: its count of bytes, and the
// QUOLVERT_FORMAT_ it is written in.
unsigned DataRowAt(const quolvert_analysis& a, std::size_t pc,
                   std::size_t& count);

// What the analysis found as a control file, from *cursor on; see
// quolvert_write_control.
std::ptrdiff_t WriteControl(const quolvert_analysis& a, std::size_t& cursor,
                            char* text, std::size_t textSize);

// The annotated listing's lines from the row *cursor on; see
// quolvert_annotate.
std::ptrdiff_t Annotate(const quolvert_analysis& a, std::size_t& cursor,
                        char* text, std::size_t textSize);

}  // namespace quolvert::detail::analysis
