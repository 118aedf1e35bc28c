#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "analysis.h"
#include "straight_line.h"

// The state of one trace, which its driver (trace.cpp) and its table rules
// (tables.cpp) share: the paths waiting, the jmpp, movp and movp3 of the
// bytes, the writes into RAM cells and registers, the calls and jmps
// followed.

namespace quolvert::detail::analysis {

template <class T>
T* Zeroed(std::size_t count) {
  return static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
}

// Room for one more item past count, doubling; false where none can be had.
template <class T>
bool Grow(T*& items, std::size_t count, std::size_t& room) {
  if (count < room) return true;
  const std::size_t more = room == 0 ? 64 : room * 2;
  T* grown = static_cast<T*>(std::realloc(items, more * sizeof(T)));
  if (grown == nullptr) return false;
  items = grown;
  room = more;
  return true;
}

// Whether the chip runs an instruction at pc: not a byte the caller gave as
// data, not one that begins nothing, and not one whose second byte the chip
// would fetch from elsewhere than the next position: past the bytes, or at
// the start of the 2 KiB bank after an 11-bit wrap.
inline bool Runs(const quolvert_analysis& a, std::size_t pc) {
  if ((a.state[pc] & DataHint) != 0) return false;
  const FirstByte& facts = FirstByteAt(a, pc);
  if (facts.flow == QUOLVERT_FLOW_DATA) return false;
  if (facts.size == 1) return true;
  return pc + 1 < a.reach && SecondByteFollows(AddressOf(a.origin, pc));
}

inline bool IsTable(const quolvert_analysis& a, std::size_t pc) {
  const FirstByte& facts = FirstByteAt(a, pc);
  return facts.flow == QUOLVERT_FLOW_INDIRECT ||
         (facts.flags & QUOLVERT_INSN_READS_PAGE) != 0;
}

inline bool StoresByAddress(const FirstByte& facts) {
  return facts.registers == OnRegisters::StoresImmediate ||
         facts.registers == OnRegisters::StoresA;
}

// A mov rN,#d or mov rN,a: a write whose cell is RegisterCell + N.
inline bool SetsRegister(const FirstByte& facts) {
  return (facts.registers == OnRegisters::SetImmediate ||
          facts.registers == OnRegisters::SetFromA) &&
         facts.reg >= 0;
}

// A mov @rN,#d or mov @rN,a of the bytes, or a mov rN,#d or mov rN,a, and
// what the straight line before it, once reached, tells it writes: the
// constant value into the RAM cell or RegisterCell + N, or -1 where the
// line knows no pointer or no value. Which register bank a mov rN writes
// the line does not tell, so rN stands for r N of either.
struct RamWrite {
  std::uint32_t pc;
  std::int16_t cell;
  std::uint8_t value;
  bool decided;
};

// A call or jmp that a path followed, as site << 2 | state: where it
// stands and the state it ran in, which tell where it goes. Four bytes,
// as there may be one for each call and state.
using Edge = std::uint32_t;

// Positions and states to take up, pc << 2 | state: each pair enters once,
// so 4 for each position is room enough.
struct Tracer : StraightLine {
  std::uint32_t* waiting;
  std::size_t count = 0;
  // The jmpp, movp and movp3 of the bytes, reached or not, by position.
  TableUse* uses;
  std::size_t useCount;
  RamWrite* writes;
  std::size_t writeCount;
  // The calls and jmps that the paths followed since the start, and how
  // many of them the tables have looked at.
  Edge* edges = nullptr;
  std::size_t edgeCount = 0, edgeRoom = 0, edgesSeen = 0;
  // The tables that call sites give the routines' instructions, kept from
  // start to start with their caps; and the routines' uses, by head.
  TableUse* sites = nullptr;
  std::size_t siteCount = 0, siteRoom = 0;
  std::uint32_t* routines = nullptr;
  std::size_t routineCount = 0;
  bool failed = false;

  void Record(std::size_t site, std::size_t to, unsigned state) {
    if (to >= a.reach) return;
    if (!Grow(edges, edgeCount, edgeRoom)) {
      failed = true;
      return;
    }
    edges[edgeCount++] = static_cast<Edge>(site << 2 | state);
  }

  // Whether pc is new in state, which it no longer is after.
  bool Enter(std::size_t pc, unsigned state) {
    const auto bit = static_cast<std::uint8_t>(1u << state);
    if ((a.state[pc] & bit) != 0) return false;
    a.state[pc] |= bit;
    return true;
  }

  void Wait(std::size_t pc, unsigned state) {
    if (pc < a.reach && Enter(pc, state))
      waiting[count++] = static_cast<std::uint32_t>(pc << 2 | state);
  }

  void LabelAt(std::size_t pc, unsigned kind) {
    if (pc < a.reach) a.labelKinds[pc] |= static_cast<std::uint16_t>(kind);
  }

  // The paths, in trace.cpp.
  void Run(std::size_t pc, unsigned state);
  void Follow(std::size_t pc, unsigned state);

  // The tables, in tables.cpp.
  void Evaluate(RamWrite& w) const;
  void EntriesOf(const TableUse& use, std::uint32_t* entries) const;
  bool RunCellTargets(TableUse& use);
  bool SoundEntry(std::size_t base, std::size_t p, const std::uint32_t* targets,
                  unsigned page) const;
  void Find(const TableUse& use, std::size_t& first, std::size_t& count) const;
  void FindFrom(const TableUse& use, const Value& value, std::size_t cap,
                std::size_t& first, std::size_t& count) const;
  void Take(TableUse& use);
  void TakeCell(TableUse& use) const;
  bool RunTargets(TableUse& use);
  const TableUse* TableIn(std::size_t pc) const;
  bool IsRoutine(TableUse& use) const;
  void FindSite(const TableUse& use, const TableUse& site, std::size_t& first,
                std::size_t& count, Value& value) const;
  unsigned StateThrough(const TableUse& use, unsigned state) const;
  TableUse* SiteOf(const TableUse& use, std::size_t site);
  void MarkTable(const TableUse& use, std::size_t first, std::size_t count);
  bool TakeSite(TableUse& use, std::size_t from, unsigned entered);
  bool TakeEdges();
  bool TakeTables();
  bool TakeRound();
  bool SitesSettled();
  bool UsesSettled();
};

}  // namespace quolvert::detail::analysis
