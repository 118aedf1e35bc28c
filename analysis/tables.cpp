#include <algorithm>

#include "tracer.h"

// The table rules: the jump and read tables of jmpp, movp and movp3 from A
// as the straight line before them tells it, along the call sites of a
// routine, and through a RAM cell or a register that the code writes.

namespace quolvert::detail::analysis {

namespace {

// Whether A on entry to a straight line reaches its end through the
// instruction facts: it keeps A, or adds to, masks or sets bits of it.
bool PassesA(const FirstByte& facts) {
  switch (facts.a) {
    case OnA::Kept:
    case OnA::PlusImmediate:
    case OnA::PlusOne:
    case OnA::MinusOne:
    case OnA::AndImmediate:
    case OnA::OrImmediate:
    case OnA::XorImmediate:
      return true;
    default:
      return false;
  }
}

// Whether a write into cell x may be one into cell y: the same cell, or
// register N of no known bank and RAM $0N, bank 0's, which the line
// most likely means where it selects none.
bool SameCell(int x, int y) {
  const int registers = static_cast<int>(RegisterCell);
  if (x == y) return true;
  if (x >= registers) return y == x - registers;
  if (y >= registers) return x == y - registers;
  return false;
}

}  // namespace

// What the reached write at w.pc writes, as the line before it tells.
void Tracer::Evaluate(RamWrite& w) const {
  const Machine m = MachineAt(w.pc);
  const FirstByte& facts = FirstByteAt(a, w.pc);
  const Value& pointer = m.r[facts.reg];
  w.decided = true;
  w.cell = -1;
  const bool toRegister = SetsRegister(facts);
  if (!toRegister && (!pointer.known || pointer.span != 0)) return;
  // The value: the instruction's immediate, or A where the line knows it.
  const OnRegisters immediate =
      toRegister ? OnRegisters::SetImmediate : OnRegisters::StoresImmediate;
  if (facts.registers == immediate) {
    w.value = a.bytes[w.pc + 1];
  } else if (m.a.known && m.a.span == 0) {
    w.value = m.a.base;
  } else {
    return;
  }
  w.cell = toRegister ? m.CellOf(facts.reg) : pointer.base;
}

// The entries of the jmpp of use that the writes tell now, by their low
// bytes: for each value written into its cell, masked and added to, the
// byte there, if it may be an entry (no code, data given or byte read)
// whose target, in the page, is an instruction that runs, in no other
// instruction and no table.
void Tracer::EntriesOf(const TableUse& use, std::uint32_t* entries) const {
  for (unsigned i = 0; i < 8; ++i) entries[i] = 0;
  if (use.cell < 0) return;
  const unsigned page = StepAt(a, use.pc).target;
  // Whether a path runs at pc outside an interrupt routine (bit 0), inside
  // one (bit 1): those use register banks of their own.
  const auto where = [&](std::size_t pc) {
    return ((a.state[pc] & 0x3) != 0 ? 1u : 0u) |
           ((a.state[pc] & 0xC) != 0 ? 2u : 0u);
  };
  for (std::size_t i = 0; i < writeCount; ++i) {
    const RamWrite& w = writes[i];
    if (!w.decided || !SameCell(w.cell, use.cell)) continue;
    // A register of no known bank is taken for the same only where both
    // run outside interrupt routines or both inside.
    if (w.cell >= static_cast<int>(RegisterCell) &&
        use.cell >= static_cast<int>(RegisterCell) &&
        (where(w.pc) & where(use.pc)) == 0)
      continue;
    const auto low =
        static_cast<std::uint8_t>((w.value & use.mask) + use.addend);
    if (InByteSet(entries, low) || !InByteSet(use.allowed, low)) continue;
    const std::size_t p = PositionOf(a, page | low);
    if (p >= a.reach || (a.state[p] & (Code | Operand | DataHint)) != 0 ||
        (a.marks[p] & Read) != 0)
      continue;
    const std::size_t to = PositionOf(a, page | a.bytes[p]);
    if (to >= a.reach || to == p || !Runs(a, to) ||
        (a.state[to] & Operand) != 0 || (a.marks[to] & (Entry | Read)) != 0)
      continue;
    AddToByteSet(entries, low);
  }
}

// Traces the targets of the entries of the jmpp of use through a RAM
// cell that are new, in the states it was reached in, and all of them in
// the states new to it; whether there were any.
bool Tracer::RunCellTargets(TableUse& use) {
  if (use.cell < 0) return false;
  const unsigned states = a.state[use.pc] & Reached;
  std::uint32_t entries[8];
  EntriesOf(use, entries);
  const unsigned page = StepAt(a, use.pc).target;
  bool ran = false;
  for (unsigned low = 0; low < 256; ++low) {
    if (!InByteSet(entries, low)) continue;
    const unsigned in = InByteSet(use.via, low) ? states & ~use.ran : states;
    if (in == 0) continue;
    AddToByteSet(use.via, low);
    const std::size_t p = PositionOf(a, page | low);
    a.marks[p] |= Entry;
    LabelAt(p, QUOLVERT_LABEL_TABLE);
    const std::size_t to = PositionOf(a, page | a.bytes[p]);
    LabelAt(to, QUOLVERT_LABEL_INDIRECT);
    for (unsigned state = 0; state < 4; ++state)
      if ((in >> state & 1u) != 0) Run(to, state);
    ran = true;
  }
  use.ran = static_cast<std::uint8_t>(use.ran | states);
  return ran;
}

// Whether the entry of a jump table at p, from base on, may be one: not
// code, data, a label or read; its target an instruction that runs, in
// none of the table's bytes so far, nor another table's, nor inside an
// instruction; targets holds the targets so far, by their low byte.
bool Tracer::SoundEntry(std::size_t base, std::size_t p,
                        const std::uint32_t* targets, unsigned page) const {
  if ((a.state[p] & (Code | Operand | DataHint)) != 0 ||
      (a.marks[p] & Read) != 0 || (p != base && EnteredAt(a, p)))
    return false;
  const std::uint8_t low = static_cast<std::uint8_t>(AddressOf(a.origin, p));
  if (InByteSet(targets, low)) return false;
  const std::size_t to = PositionOf(a, page | a.bytes[p]);
  if (to >= a.reach || !Runs(a, to) || (to >= base && to <= p) ||
      (a.marks[to] & (Entry | Read)) != 0 || (a.state[to] & Operand) != 0)
    return false;
  return true;
}

// The table that use uses as what is known now tells: its first
// position and its count of bytes, in the page that its instruction
// reads.
void Tracer::Find(const TableUse& use, std::size_t& first,
                  std::size_t& count) const {
  FindFrom(use, ValueAt(use.pc), use.cap, first, count);
}

// The table that use uses where A is value, of at most cap bytes.
void Tracer::FindFrom(const TableUse& use, const Value& value, std::size_t cap,
                      std::size_t& first, std::size_t& count) const {
  first = use.pc;
  count = 0;
  if (!value.known || (!use.jumps && value.span == 255)) return;
  const unsigned page = StepAt(a, use.pc).target;
  const std::size_t base = PositionOf(a, page | value.base);
  if (base >= a.reach) return;
  first = base;
  std::uint32_t targets[8] = {};
  const std::size_t most = std::min<std::size_t>(
      std::min<std::size_t>(value.span, 255u - value.base) + 1, cap);
  for (; count < most; ++count) {
    const std::size_t p = base + count;
    if (p >= a.reach || PositionOf(a, page | (value.base + count)) != p) break;
    if (!use.jumps) {
      if ((a.state[p] & (Code | Operand)) != 0) break;
      continue;
    }
    if (!SoundEntry(base, p, targets, page)) break;
    const std::uint8_t to = a.bytes[p];
    AddToByteSet(targets, to);
  }
}

// Takes up the table that use finds now: marks its bytes and labels,
// and traces the targets in the states its jmpp was reached in.
void Tracer::Take(TableUse& use) {
  if (IsRoutine(use)) {
    use.routine = true;
    use.decided = true;
    use.count = 0;
    use.first = use.pc;
    routines[routineCount++] = static_cast<std::uint32_t>(&use - uses);
    std::sort(routines, routines + routineCount,
              [&](std::uint32_t x, std::uint32_t y) {
                return uses[x].head < uses[y].head;
              });
    return;
  }
  const Value value = ValueAt(use.pc);
  std::size_t first, count;
  FindFrom(use, value, use.cap, first, count);
  use.first = static_cast<std::uint32_t>(first);
  use.count = static_cast<std::uint16_t>(count);
  use.decided = true;
  const unsigned page = StepAt(a, use.pc).target;
  use.stopped = count != 0                        ? NoTable::Found
                : !value.known                    ? NoTable::Unknown
                : !use.jumps && value.span == 255 ? NoTable::Unbounded
                : PositionOf(a, page | value.base) >= a.reach
                    ? NoTable::Outside
                    : NoTable::Unsound;
  if (count == 0) {
    TakeCell(use);
    return;
  }
  MarkTable(use, first, count);
}

// Where the jmpp of use, which has no table, jumps by a RAM cell's byte:
// takes up the cell, the mask and the addend.
void Tracer::TakeCell(TableUse& use) const {
  use.cell = -1;
  if (!use.jumps) return;
  const Value value = ValueAt(use.pc);
  if (value.cell < 0) return;
  use.cell = value.cell;
  use.mask = value.mask;
  use.addend = value.offset;
}

// Traces the targets of the jump table of use in each state its jmpp was
// reached in since; whether there were any.
bool Tracer::RunTargets(TableUse& use) {
  const unsigned states = a.state[use.pc] & Reached & ~use.ran;
  if (!use.jumps || use.count == 0 || states == 0) return false;
  use.ran = static_cast<std::uint8_t>(use.ran | states);
  const unsigned page = StepAt(a, use.pc).target;
  for (unsigned state = 0; state < 4; ++state) {
    if ((states >> state & 1u) == 0) continue;
    for (std::size_t p = use.first; p < use.first + use.count; ++p)
      Run(PositionOf(a, page | a.bytes[p]), state);
  }
  return true;
}

// The use of the instruction at pc.
const TableUse* Tracer::TableIn(std::size_t pc) const {
  const TableUse* found = std::lower_bound(
      uses, uses + useCount, pc,
      [](const TableUse& use, std::size_t at) { return use.pc < at; });
  return found != uses + useCount && found->pc == pc ? found : nullptr;
}

// Whether the straight line before the instruction of use starts at a
// routine's head, which calls or jmps reach, and A on entry reaches the
// instruction: then each call site's A gives a table, and head is set.
bool Tracer::IsRoutine(TableUse& use) const {
  std::size_t line[LineLimit];
  std::size_t head;
  const std::size_t length = LineBack(use.pc, line, head);
  if ((a.labelKinds[head] & (QUOLVERT_LABEL_CALL | QUOLVERT_LABEL_JUMP)) == 0 ||
      (a.labelKinds[head] &
       (QUOLVERT_LABEL_INDIRECT | QUOLVERT_LABEL_BRANCH)) != 0)
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (!PassesA(FirstByteAt(a, line[i]))) return false;
  use.head = static_cast<std::uint32_t>(head);
  return true;
}

// The table that the call or jmp at site.site gives the routine of use:
// A as the line before the site knows it, run along the routine's line.
// value is A there.
void Tracer::FindSite(const TableUse& use, const TableUse& site,
                      std::size_t& first, std::size_t& count,
                      Value& value) const {
  first = use.pc;
  count = 0;
  value = {};
  std::size_t line[LineLimit];
  std::size_t head;
  const std::size_t length = LineBack(use.pc, line, head);
  if (head != use.head) return;
  Machine m = MachineAt(site.site);
  RunLine(m, line, length);
  value = m.a;
  FindFrom(use, m.a, site.cap, first, count);
}

// The state in which the instruction of use runs where its routine's
// line is entered in state: the line's sel mb0/sel mb1 select the bank.
unsigned Tracer::StateThrough(const TableUse& use, unsigned state) const {
  if (!a.chip->banked) return state;
  for (std::size_t pc = use.head; pc != use.pc && pc < a.reach;
       pc = After(pc)) {
    const FirstByte& facts = FirstByteAt(a, pc);
    if (facts.flow == QUOLVERT_FLOW_NEXT && facts.bank >= 0)
      state = StateOf(static_cast<unsigned>(facts.bank), state & 2u);
  }
  return state;
}

// The record of the table that site gives the routine of use, new where
// there is none yet; nullptr where its memory cannot be had.
TableUse* Tracer::SiteOf(const TableUse& use, std::size_t site) {
  for (std::size_t i = 0; i < siteCount; ++i)
    if (sites[i].pc == use.pc && sites[i].site == site) return &sites[i];
  if (!Grow(sites, siteCount, siteRoom)) return nullptr;
  TableUse& made = sites[siteCount++];
  made = {};
  made.pc = use.pc;
  made.site = static_cast<std::uint32_t>(site);
  made.cap = 256;
  made.jumps = use.jumps;
  made.cell = -1;
  made.cutAt = NoCut;
  return &made;
}

// Marks the table of use, count bytes from first, and its labels.
void Tracer::MarkTable(const TableUse& use, std::size_t first,
                       std::size_t count) {
  LabelAt(first, QUOLVERT_LABEL_TABLE);
  const unsigned page = StepAt(a, use.pc).target;
  for (std::size_t p = first; p < first + count; ++p) {
    a.marks[p] |= use.jumps ? Entry : Read;
    if (use.jumps)
      LabelAt(PositionOf(a, page | a.bytes[p]), QUOLVERT_LABEL_INDIRECT);
  }
}

// Takes up the table that the call or jmp at from gives the routine of
// use, and traces its targets in the state it enters it in; whether it
// traced any.
bool Tracer::TakeSite(TableUse& use, std::size_t from, unsigned entered) {
  TableUse* site = SiteOf(use, from);
  if (site == nullptr) {
    failed = true;
    return false;
  }
  if (!site->decided) {
    std::size_t first, count;
    Value value;
    FindSite(use, *site, first, count, value);
    // What cut a table short at first for another call site of the
    // routine is in its bytes, and cuts this one's as short. Learnt one
    // site at a time, each start would take up the table again for the
    // next site, and a routine of more call sites than starts would end
    // with a table on bytes that its own targets make code.
    for (std::size_t k = 0; k < siteCount; ++k)
      if (sites[k].pc == use.pc && sites[k].cutAt == first)
        count = std::min<std::size_t>(count, sites[k].cap);
    site->cell = value.cell;
    site->mask = value.mask;
    site->addend = value.offset;
    site->first = static_cast<std::uint32_t>(first);
    site->count = static_cast<std::uint16_t>(count);
    site->decided = true;
    if (count > 0) MarkTable(use, first, count);
  }
  const unsigned state = StateThrough(use, entered);
  if (!use.jumps || site->count == 0 || (site->ran >> state & 1u) != 0)
    return false;
  site->ran = static_cast<std::uint8_t>(site->ran | 1u << state);
  const unsigned page = StepAt(a, use.pc).target;
  const std::size_t first = site->first, end = site->first + site->count;
  for (std::size_t p = first; p < end; ++p)
    Run(PositionOf(a, page | a.bytes[p]), state);
  return true;
}

// Takes up what the calls and jmps followed before now tell the routines
// that they reach; whether it traced any target.
bool Tracer::TakeEdges() {
  const std::size_t end = edgeCount;
  bool ran = false;
  for (; edgesSeen < end; ++edgesSeen) {
    const std::size_t site = edges[edgesSeen] >> 2;
    const unsigned state = edges[edgesSeen] & 3u;
    const std::size_t to = PositionOf(a, JumpTarget(a, StepAt(a, site), state));
    const std::uint32_t* found = std::lower_bound(
        routines, routines + routineCount, to,
        [&](std::uint32_t use, std::size_t at) { return uses[use].head < at; });
    for (; found != routines + routineCount && uses[*found].head == to; ++found)
      ran = TakeSite(uses[*found], site, state) || ran;
  }
  return ran;
}

// Takes up the tables of the reached instructions until no more are
// reached; then whether each is what the whole trace tells, and where
// one is shorter now, keeps it so for the next start.
bool Tracer::TakeTables() {
  for (bool more = true; more;) more = TakeRound();
  const bool sitesSettled = SitesSettled();
  const bool usesSettled = UsesSettled();
  return sitesSettled && usesSettled;
}

// One round: takes up the tables, the call sites and the writes newly
// reached, and traces the targets; whether anything was new.
bool Tracer::TakeRound() {
  bool more = false;
  for (std::size_t i = 0; i < useCount; ++i)
    if (!uses[i].decided && (a.state[uses[i].pc] & Code) != 0) {
      Take(uses[i]);
      more = true;
    }
  more = TakeEdges() || more;
  for (std::size_t i = 0; i < writeCount; ++i)
    if (!writes[i].decided && (a.state[writes[i].pc] & Code) != 0) {
      Evaluate(writes[i]);
      more = true;
    }
  for (std::size_t i = 0; i < useCount; ++i) {
    more = RunTargets(uses[i]) || more;
    more = RunCellTargets(uses[i]) || more;
  }
  more = more || edgesSeen < edgeCount;
  // What the writes tell once the trace is whole, as later labels cut
  // their lines shorter.
  if (!more)
    for (std::size_t i = 0; i < writeCount; ++i) {
      if (!writes[i].decided) continue;
      const RamWrite was = writes[i];
      Evaluate(writes[i]);
      more = more || writes[i].cell != was.cell || writes[i].value != was.value;
    }
  return more;
}

// Whether each site's table is what the whole trace tells; where one is
// shorter now, keeps it so for the next start.
bool Tracer::SitesSettled() {
  bool settled = true;
  for (std::size_t i = 0; i < siteCount; ++i) {
    TableUse& site = sites[i];
    if (!site.decided || site.count == 0) continue;
    std::size_t first, count;
    const TableUse* use = TableIn(site.pc);
    if (use == nullptr) continue;
    Value value;
    FindSite(*use, site, first, count, value);
    if (first == site.first && count >= site.count) continue;
    site.cap = static_cast<std::uint16_t>(first == site.first ? count : 0);
    // Cut short in its bytes, or with the routine's line no longer
    // reaching back to its head: as short for every call site whose
    // table starts there. Where this site's A moved it, for it alone.
    std::size_t line[LineLimit];
    std::size_t head;
    LineBack(use->pc, line, head);
    site.cutAt = first == site.first || head != use->head ? site.first : NoCut;
    settled = false;
  }
  return settled;
}

// Whether each use's table, or the entries taken through its cell, is
// what the whole trace tells; where one is shorter now, keeps it so for
// the next start.
bool Tracer::UsesSettled() {
  bool settled = true;
  for (std::size_t i = 0; i < useCount; ++i) {
    TableUse& use = uses[i];
    if (use.decided && use.count == 0 && use.cell >= 0) {
      // Every entry taken must be one that the whole trace gives.
      TakeCell(use);
      std::uint32_t entries[8];
      EntriesOf(use, entries);
      bool kept = true;
      for (unsigned w = 0; w < 8; ++w) {
        kept = kept && (use.via[w] & ~entries[w]) == 0;
        use.allowed[w] &= entries[w] | ~use.via[w];
      }
      settled = settled && kept;
      continue;
    }
    std::size_t first, count;
    if (use.decided && !use.jumps && use.cap < 256) {
      // A read table capped in an earlier start, on bytes that this
      // trace no longer makes code: as long as this trace gives, as the
      // data that the written control gives it reads back.
      FindFrom(use, ValueAt(use.pc), 256, first, count);
      if (count > use.count) {
        use.cap = static_cast<std::uint16_t>(count);
        settled = false;
        continue;
      }
    }
    if (!use.decided || use.count == 0) continue;
    Find(use, first, count);
    if (first == use.first && count >= use.count) continue;
    use.cap = static_cast<std::uint16_t>(first == use.first ? count : 0);
    settled = false;
  }
  return settled;
}

}  // namespace quolvert::detail::analysis
