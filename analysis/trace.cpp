#include <algorithm>
#include <cstdlib>

#include "analysis.h"

// The trace: from each entry point, one path at a time, along the
// instructions as the chip runs them, with the selected bank and whether it
// runs inside an interrupt routine carried along. A position is taken up
// once for each such state, so the work is at most four steps a byte, and
// the paths not yet followed wait on a stack of their own, never the
// machine's: a chain of any length of calls costs no depth.

namespace quolvert::detail::analysis {

namespace {

template <class T>
T* Zeroed(std::size_t count) {
  return static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
}

// Whether the code may reach pc otherwise than by the instruction before
// it: a label that is more than a name, which changes nothing the trace
// finds.
bool EnteredAt(const quolvert_analysis& a, std::size_t pc) {
  return (a.labelKinds[pc] & ~QUOLVERT_LABEL_NAMED) != 0;
}

// Calls take(first, last) for each data range of the hints and of the
// control, its addresses.
template <class Take>
void ForEachDataRange(const quolvert_analysis& a, const quolvert_hints* hints,
                      Take take) {
  for (std::size_t i = 0; hints != nullptr && i < hints->data_count; ++i)
    take(hints->data[i][0], hints->data[i][1]);
  if (a.given == nullptr) return;
  for (const control::Range& range : control::ViewOf(*a.given).ranges)
    take(range.first, range.last);
}

// Calls take(address) for each entry of the hints and of the control.
template <class Take>
void ForEachEntry(const quolvert_analysis& a, const quolvert_hints* hints,
                  Take take) {
  for (std::size_t i = 0; hints != nullptr && i < hints->entry_count; ++i)
    take(hints->entries[i]);
  if (a.given == nullptr) return;
  for (const std::uint16_t entry : control::ViewOf(*a.given).entries)
    take(entry);
}

// Marks the bytes of the data ranges. The ranges' positions are added up
// as the ends of runs, so each range costs the same, however long it is.
bool MarkData(quolvert_analysis& a, const quolvert_hints* hints) {
  std::size_t ranges = 0;
  ForEachDataRange(a, hints, [&](std::uint32_t, std::uint32_t) { ++ranges; });
  if (ranges == 0) return true;
  const std::size_t reach = a.reach;
  std::uint32_t* ends = Zeroed<std::uint32_t>(reach + 1);
  if (ends == nullptr) return false;
  const auto add = [&](std::size_t from, std::size_t to) {
    from = std::min(from, reach);
    to = std::min(to, reach);
    if (from >= to) return;
    ++ends[from];
    --ends[to];
  };
  ForEachDataRange(a, hints, [&](std::uint32_t first, std::uint32_t last) {
    // Addresses are the chip's 16 bits; a range past them is outside.
    if (first > 0xFFFF) return;
    last = std::min<std::uint32_t>(last, 0xFFFF);
    const std::size_t from = (first - a.origin) & 0xFFFFu;
    const std::size_t to = from + (last - first) + 1;
    add(from, std::min<std::size_t>(to, 0x10000));
    if (to > 0x10000) add(0, to - 0x10000);
  });
  std::uint32_t covered = 0;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    covered += ends[pc];
    if (covered != 0) a.state[pc] |= DataHint;
  }
  std::free(ends);
  return true;
}

// The format of each position that a control's ranges give.
bool MarkFormats(quolvert_analysis& a) {
  if (a.given == nullptr) return true;
  a.format = Zeroed<std::uint8_t>(a.reach);
  if (a.format == nullptr) return false;
  for (const control::Range& range : control::ViewOf(*a.given).ranges) {
    const bool words = range.format == control::Format::Words ||
                       range.format == control::Format::Addresses;
    for (unsigned address = range.first; address <= range.last; ++address) {
      const std::size_t pc = PositionOf(a, address);
      if (pc >= a.reach) continue;
      a.format[pc] = static_cast<std::uint8_t>(static_cast<unsigned>(range.format) + 1);
      if (words && (address - range.first) % 2 == 0) a.format[pc] |= WordStart;
    }
  }
  return true;
}

// The labels that a control's names and address words make.
void MarkNames(quolvert_analysis& a) {
  if (a.given == nullptr) return;
  const control::View given = control::ViewOf(*a.given);
  for (const control::Label& label : given.labels) {
    const std::size_t pc = PositionOf(a, label.address);
    if (pc < a.reach) a.labelKinds[pc] |= QUOLVERT_LABEL_NAMED;
  }
  for (const control::Range& range : given.ranges) {
    if (range.format != control::Format::Addresses) continue;
    for (unsigned address = range.first; address < range.last; address += 2) {
      const std::size_t at = PositionOf(a, address);
      if (at + 1 >= a.reach || PositionOf(a, address + 1) != at + 1) continue;
      const unsigned word = a.bytes[at] | a.bytes[at + 1] << 8;
      const std::size_t to = PositionOf(a, word);
      if (to < a.reach) a.labelKinds[to] |= QUOLVERT_LABEL_WORD;
    }
  }
}

// Whether the chip runs an instruction at pc: not a byte the caller gave as
// data, not one that begins nothing, and not one whose second byte the chip
// would fetch from elsewhere than the next position: past the bytes, or at
// the start of the 2 KiB bank after an 11-bit wrap.
bool Runs(const quolvert_analysis& a, std::size_t pc) {
  if ((a.state[pc] & DataHint) != 0) return false;
  const FirstByte& facts = FirstByteAt(a, pc);
  if (facts.flow == QUOLVERT_FLOW_DATA) return false;
  if (facts.size == 1) return true;
  return pc + 1 < a.reach && SecondByteFollows(AddressOf(a.origin, pc));
}

bool IsTable(const quolvert_analysis& a, std::size_t pc) {
  const FirstByte& facts = FirstByteAt(a, pc);
  return facts.flow == QUOLVERT_FLOW_INDIRECT ||
         (facts.flags & QUOLVERT_INSN_READS_PAGE) != 0;
}

// What a straight line of code tells of a byte, A or a register: it is
// base + i modulo 256 for some i from 0 to span (a constant where span is
// 0, anything where it is 255), or nothing, not even a base, where known
// is false. same is the register that holds the same i, or -1. Besides,
// where cell is a RAM address, the byte is also the byte there, and'ed
// with mask, plus offset.
struct Value {
  bool known = false;
  std::uint8_t base = 0;
  std::uint8_t span = 255;
  std::int8_t same = -1;
  std::int16_t cell = -1;
  std::uint8_t mask = 0xFF;
  std::uint8_t offset = 0;
};

constexpr Value Constant(unsigned value) {
  return {true, static_cast<std::uint8_t>(value), 0, -1};
}

struct Machine {
  Value a;
  Value r[8];
  // A before the last instruction, where that was add a,#d, and d.
  bool added = false;
  Value beforeAdd;
  std::uint8_t addend = 0;

  void Forget(int reg) {
    r[reg] = {};
    if (a.same == reg) a.same = -1;
  }
  void ForgetAll() {
    for (int reg = 0; reg < 8; ++reg) Forget(reg);
  }
  // A and the register it shares i with take i from lo to hi only.
  void Narrow(unsigned lo, unsigned hi) {
    a.base = static_cast<std::uint8_t>(a.base + lo);
    a.span = static_cast<std::uint8_t>(hi - lo);
    a.known = true;
    if (a.same < 0) return;
    Value& reg = r[a.same];
    reg.base = static_cast<std::uint8_t>(reg.base + lo);
    reg.span = a.span;
    reg.known = true;
  }
  // The path goes on past a conditional jump on C right after add a,#d,
  // not taken: C was set (taken where clear) or clear (taken where set).
  void PastCarryTest(bool takenOnCarry) {
    const Value& b = beforeAdd;
    if (b.base + b.span > 255) {
      a = {};
      return;
    }
    // i carries from here on.
    const int from = 256 - b.base - addend;
    if (takenOnCarry) {
      if (from <= 0) a = {};
      else Narrow(0, std::min<int>(b.span, from - 1));
    } else {
      const int lo = std::max(0, from);
      if (lo > b.span) a = {};
      else Narrow(static_cast<unsigned>(lo), b.span);
    }
  }

  void Step(const FirstByte& facts, std::uint8_t second) {
    const bool wasAdd = added;
    added = false;
    const int n = facts.reg;
    if (facts.flow == QUOLVERT_FLOW_BRANCH && wasAdd &&
        (facts.effect == Effect::IfCarry || facts.effect == Effect::IfNoCarry))
      PastCarryTest(facts.effect == Effect::IfCarry);
    switch (facts.a) {
      case OnA::Kept:
        break;
      case OnA::Immediate:
        a = Constant(second);
        break;
      case OnA::Register:
        a = r[n];
        a.same = static_cast<std::int8_t>(n);
        break;
      case OnA::Exchanged: {
        const Value old = a;
        a = r[n];
        a.same = -1;
        r[n] = old;
        r[n].same = -1;
        break;
      }
      case OnA::Zero:
        a = Constant(0);
        break;
      case OnA::PlusImmediate:
        a.offset = static_cast<std::uint8_t>(a.offset + second);
        added = true;
        beforeAdd = a;
        addend = second;
        a.base = static_cast<std::uint8_t>(a.base + second);
        a.known = true;
        break;
      case OnA::AndImmediate: {
        const Value before = a;
        a = a.known && a.span == 0 ? Constant(a.base & second)
                                   : Value{true, 0, second, -1};
        if (before.cell >= 0 && before.offset == 0) {
          a.cell = before.cell;
          a.mask = static_cast<std::uint8_t>(before.mask & second);
        }
        break;
      }
      case OnA::OrImmediate:
        a = a.known && a.span == 0 ? Constant(a.base | second) : Value{};
        break;
      case OnA::XorImmediate:
        a = a.known && a.span == 0 ? Constant(a.base ^ second) : Value{};
        break;
      case OnA::PlusOne:
      case OnA::MinusOne: {
        const unsigned step = facts.a == OnA::PlusOne ? 1 : 255;
        if (a.known) a.base = static_cast<std::uint8_t>(a.base + step);
        a.offset = static_cast<std::uint8_t>(a.offset + step);
        break;
      }
      case OnA::FromMemory:
        a = {};
        if (r[n].known && r[n].span == 0) a.cell = r[n].base;
        break;
      case OnA::Other:
        a = {};
        break;
    }
    switch (facts.registers) {
      case OnRegisters::Untouched:
      case OnRegisters::SwappedWithA:
        break;
      case OnRegisters::SetImmediate:
        Forget(n);
        r[n] = Constant(second);
        break;
      case OnRegisters::SetFromA:
        Forget(n);
        r[n] = a;
        r[n].same = -1;
        a.same = static_cast<std::int8_t>(n);
        break;
      case OnRegisters::Incremented:
      case OnRegisters::Decremented: {
        const bool down = facts.registers == OnRegisters::Decremented;
        if (facts.flow == QUOLVERT_FLOW_BRANCH) {
          // djnz goes on to the next instruction only where rN reached 0.
          Forget(n);
          r[n] = Constant(0);
        } else if (r[n].known) {
          r[n].base = static_cast<std::uint8_t>(r[n].base + (down ? 255 : 1));
        } else {
          Forget(n);
        }
        break;
      }
      case OnRegisters::ByAddress:
      case OnRegisters::StoresImmediate:
      case OnRegisters::StoresA:
      case OnRegisters::BankSwitched:
        ForgetAll();
        break;
    }
  }
};

// The longest straight line that the trace looks back along.
constexpr std::size_t LineLimit = 24;

// Whether what an instruction does to the registers is to the one its
// field names alone; a write through @r0/@r1 may land on any.
bool NamesRegister(const FirstByte& facts) {
  switch (facts.registers) {
    case OnRegisters::ByAddress:
    case OnRegisters::StoresImmediate:
    case OnRegisters::StoresA:
    case OnRegisters::BankSwitched:
      return false;
    default:
      return facts.reg >= 0;
  }
}

bool StoresByAddress(const FirstByte& facts) {
  return facts.registers == OnRegisters::StoresImmediate ||
         facts.registers == OnRegisters::StoresA;
}

// A mov @rN,#d or mov @rN,a of the bytes, and what the straight line
// before it, once reached, tells it writes: the constant value into the
// RAM cell, or -1 where the line knows no pointer or no value.
struct RamWrite {
  std::uint32_t pc;
  std::int16_t cell;
  std::uint8_t value;
  bool decided;
};


// Positions and states to take up, pc << 2 | state: each pair enters once,
// so 4 for each position is room enough.
struct Tracer {
  quolvert_analysis& a;
  std::uint32_t* waiting;
  std::size_t count = 0;
  // The jmpp, movp and movp3 of the bytes, reached or not, by position.
  TableUse* uses;
  std::size_t useCount;
  RamWrite* writes;
  std::size_t writeCount;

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

  // Follows the paths from pc in state, and every path that they open.
  void Run(std::size_t pc, unsigned state) {
    Wait(pc, state);
    while (count > 0) {
      const std::uint32_t next = waiting[--count];
      Follow(next >> 2, next & 3);
    }
  }

  void Follow(std::size_t pc, unsigned state) {
    for (;;) {
      if (!Runs(a, pc)) return;
      const Step step = StepAt(a, pc);
      a.state[pc] |= Code;
      if (step.size == 2) a.state[pc + 1] |= Operand;
      unsigned next = AddressAfter(step.address, step.size);
      switch (step.flow) {
        case QUOLVERT_FLOW_NEXT:
          if (a.chip->banked && step.bank >= 0)
            state = StateOf(static_cast<unsigned>(step.bank), state & 2u);
          break;
        case QUOLVERT_FLOW_JUMP:
          next = JumpTarget(a, step, state);
          LabelAt(PositionOf(a, next), QUOLVERT_LABEL_JUMP);
          break;
        case QUOLVERT_FLOW_BRANCH:
          LabelAt(PositionOf(a, step.target), QUOLVERT_LABEL_BRANCH);
          Wait(PositionOf(a, step.target), state);
          break;
        case QUOLVERT_FLOW_CALL: {
          // The code after a call runs on with the bank it had.
          Wait(PositionOf(a, next), state);
          next = JumpTarget(a, step, state);
          LabelAt(PositionOf(a, next), QUOLVERT_LABEL_CALL);
          break;
        }
        default:  // returns and jmpp @a
          return;
      }
      pc = PositionOf(a, next);
      if (pc >= a.reach || !Enter(pc, state)) return;
    }
  }

  // The one reached instruction that runs on into pc, or reach: none, or
  // two that overlap.
  std::size_t Before(std::size_t pc) const {
    const unsigned address = AddressOf(a.origin, pc);
    std::size_t found = a.reach;
    for (std::size_t back = 1; back <= 2 && back <= pc; ++back) {
      const std::size_t at = pc - back;
      if ((a.state[at] & Code) == 0) continue;
      const FirstByte& facts = FirstByteAt(a, at);
      if (facts.size != back ||
          AddressAfter(AddressOf(a.origin, at), facts.size) != address ||
          (facts.flow != QUOLVERT_FLOW_NEXT && facts.flow != QUOLVERT_FLOW_BRANCH &&
           facts.flow != QUOLVERT_FLOW_CALL))
        continue;
      if (found != a.reach) return a.reach;
      found = at;
    }
    return found;
  }

  std::size_t After(std::size_t pc) const {
    return PositionOf(a, AddressAfter(AddressOf(a.origin, pc), FirstByteAt(a, pc).size));
  }

  // Where the straight line from head, entered only there and by
  // conditional jumps, is a loop counted by djnz rN: rN set to k before
  // head, and every jump to head a djnz rN below it on the line, with
  // nothing else on the way that changes rN; then rN is 1 to k at head.
  void CountedLoop(std::size_t head, Machine& m) const {
    if ((a.labelKinds[head] & ~QUOLVERT_LABEL_NAMED) != QUOLVERT_LABEL_BRANCH) return;
    const std::size_t set = Before(head);
    if (set == a.reach) return;
    const FirstByte& init = FirstByteAt(a, set);
    const std::uint8_t k = a.bytes[set + 1];
    if (init.registers != OnRegisters::SetImmediate || k == 0) return;
    const int n = init.reg;
    std::size_t loops = 0;
    std::size_t pc = head;
    for (std::size_t steps = 0; steps < LineLimit; ++steps) {
      if ((a.state[pc] & Code) == 0) return;
      const FirstByte& facts = FirstByteAt(a, pc);
      if (facts.flow == QUOLVERT_FLOW_BRANCH &&
          PositionOf(a, StepAt(a, pc).target) == head) {
        if (facts.registers != OnRegisters::Decremented || facts.reg != n) return;
        ++loops;
      } else if (facts.flow == QUOLVERT_FLOW_CALL ||
                 (facts.registers != OnRegisters::Untouched &&
                  (facts.reg == n || !NamesRegister(facts)))) {
        return;
      }
      if (facts.flow != QUOLVERT_FLOW_NEXT && facts.flow != QUOLVERT_FLOW_BRANCH) break;
      pc = After(pc);
      if (pc >= a.reach || EnteredAt(a, pc)) break;
    }
    // Every conditional jump to head must be one of those on the line.
    const unsigned address = AddressOf(a.origin, head);
    std::size_t jumps = 0;
    const std::size_t from = head > 0x101 ? (head & ~std::size_t{0xFF}) - 2 : 0;
    for (std::size_t at = from; at < a.reach && at < (head | 0xFF) + 1; ++at)
      if ((a.state[at] & Code) != 0 && FirstByteAt(a, at).flow == QUOLVERT_FLOW_BRANCH &&
          StepAt(a, at).target == address)
        ++jumps;
    if (loops == 0 || jumps != loops) return;
    m.Forget(n);
    m.r[n] = {true, 1, static_cast<std::uint8_t>(k - 1), -1};
  }

  // What the straight line of code before pc tells of A and the registers
  // at pc: back along the instructions that run on into the next, up to
  // one with a label or a call's return, then forward from what is known
  // there.
  Machine MachineAt(std::size_t pc) const {
    std::size_t line[LineLimit];
    std::size_t length = 0;
    std::size_t head = pc;
    while (length < LineLimit && !EnteredAt(a, head)) {
      const std::size_t before = Before(head);
      if (before == a.reach || FirstByteAt(a, before).flow == QUOLVERT_FLOW_CALL) break;
      line[length++] = before;
      head = before;
    }
    Machine m;
    if (length > 0) CountedLoop(head, m);
    while (length > 0) {
      const std::size_t at = line[--length];
      const FirstByte& facts = FirstByteAt(a, at);
      m.Step(facts, facts.size == 2 ? a.bytes[at + 1] : 0);
    }
    return m;
  }

  Value ValueAt(std::size_t pc) const { return MachineAt(pc).a; }

  // What the reached write at w.pc writes, as the line before it tells.
  void Evaluate(RamWrite& w) const {
    const Machine m = MachineAt(w.pc);
    const FirstByte& facts = FirstByteAt(a, w.pc);
    const Value& pointer = m.r[facts.reg];
    w.decided = true;
    w.cell = -1;
    if (!pointer.known || pointer.span != 0) return;
    if (facts.registers == OnRegisters::StoresImmediate) {
      w.value = a.bytes[w.pc + 1];
    } else if (m.a.known && m.a.span == 0) {
      w.value = m.a.base;
    } else {
      return;
    }
    w.cell = pointer.base;
  }

  // The entries of the jmpp of use that the writes tell now, by their low
  // bytes: for each value written into its cell, masked and added to, the
  // byte there, if it may be an entry (no code, data given or byte read)
  // whose target, in the page, is an instruction that runs, in no other
  // instruction and no table.
  void EntriesOf(const TableUse& use, std::uint32_t* entries) const {
    for (unsigned i = 0; i < 8; ++i) entries[i] = 0;
    if (use.cell < 0) return;
    const unsigned page = StepAt(a, use.pc).target;
    for (std::size_t i = 0; i < writeCount; ++i) {
      const RamWrite& w = writes[i];
      if (!w.decided || w.cell != use.cell) continue;
      const auto low = static_cast<std::uint8_t>((w.value & use.mask) + use.addend);
      if (InByteSet(entries, low) || !InByteSet(use.allowed, low)) continue;
      const std::size_t p = PositionOf(a, page | low);
      if (p >= a.reach || (a.state[p] & (Code | Operand | DataHint)) != 0 ||
          (a.marks[p] & Read) != 0)
        continue;
      const std::size_t to = PositionOf(a, page | a.bytes[p]);
      if (to >= a.reach || to == p || !Runs(a, to) || (a.state[to] & Operand) != 0 ||
          (a.marks[to] & (Entry | Read)) != 0)
        continue;
      AddToByteSet(entries, low);
    }
  }

  // Traces the targets of the entries of the jmpp of use through a RAM
  // cell that are new, in the states it was reached in, and all of them in
  // the states new to it; whether there were any.
  bool RunCellTargets(TableUse& use) {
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
  bool SoundEntry(std::size_t base, std::size_t p, const std::uint32_t* targets,
                  unsigned page) const {
    if ((a.state[p] & (Code | Operand | DataHint)) != 0 || (a.marks[p] & Read) != 0 ||
        (p != base && EnteredAt(a, p)))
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
  void Find(const TableUse& use, std::size_t& first, std::size_t& count) const {
    first = use.pc;
    count = 0;
    const Value value = ValueAt(use.pc);
    if (!value.known || (!use.jumps && value.span == 255)) return;
    const unsigned page = StepAt(a, use.pc).target;
    const std::size_t base = PositionOf(a, page | value.base);
    if (base >= a.reach) return;
    first = base;
    std::uint32_t targets[8] = {};
    const std::size_t most = std::min<std::size_t>(
        std::min<std::size_t>(value.span, 255u - value.base) + 1, use.cap);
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
  void Take(TableUse& use) {
    std::size_t first, count;
    Find(use, first, count);
    use.first = static_cast<std::uint32_t>(first);
    use.count = static_cast<std::uint16_t>(count);
    use.decided = true;
    if (count == 0) {
      TakeCell(use);
      return;
    }
    LabelAt(first, QUOLVERT_LABEL_TABLE);
    const unsigned page = StepAt(a, use.pc).target;
    for (std::size_t p = first; p < first + count; ++p) {
      a.marks[p] |= use.jumps ? Entry : Read;
      if (use.jumps) LabelAt(PositionOf(a, page | a.bytes[p]), QUOLVERT_LABEL_INDIRECT);
    }
  }

  // Where the jmpp of use, which has no table, jumps by a RAM cell's byte:
  // takes up the cell, the mask and the addend.
  void TakeCell(TableUse& use) const {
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
  bool RunTargets(TableUse& use) {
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

  // Takes up the tables of the reached instructions until no more are
  // reached; then whether each is what the whole trace tells, and where
  // one is shorter now, keeps it so for the next start.
  bool TakeTables() {
    for (bool more = true; more;) {
      more = false;
      for (std::size_t i = 0; i < useCount; ++i)
        if (!uses[i].decided && (a.state[uses[i].pc] & Code) != 0) {
          Take(uses[i]);
          more = true;
        }
      for (std::size_t i = 0; i < writeCount; ++i)
        if (!writes[i].decided && (a.state[writes[i].pc] & Code) != 0) {
          Evaluate(writes[i]);
          more = true;
        }
      for (std::size_t i = 0; i < useCount; ++i) {
        more = RunTargets(uses[i]) || more;
        more = RunCellTargets(uses[i]) || more;
      }
      // What the writes tell once the trace is whole, as later labels cut
      // their lines shorter.
      if (!more)
        for (std::size_t i = 0; i < writeCount; ++i) {
          if (!writes[i].decided) continue;
          const RamWrite was = writes[i];
          Evaluate(writes[i]);
          more = more || writes[i].cell != was.cell || writes[i].value != was.value;
        }
    }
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
      if (!use.decided || use.count == 0) continue;
      std::size_t first, count;
      Find(use, first, count);
      if (first == use.first && count >= use.count) continue;
      use.cap = static_cast<std::uint16_t>(first == use.first ? count : 0);
      settled = false;
    }
    return settled;
  }
};

// Calls found(pc of the target, QUOLVERT_LABEL_ kind) for each target
// inside the bytes of the reached instruction at pc, once each: for a jmpp
// or movp whose table the trace found, the table and each entry's target.
template <class Found>
void ForTargets(const quolvert_analysis& a, std::size_t pc, Found found) {
  const Step step = StepAt(a, pc);
  switch (step.flow) {
    case QUOLVERT_FLOW_BRANCH: {
      const std::size_t to = PositionOf(a, step.target);
      if (to < a.reach) found(to, QUOLVERT_LABEL_BRANCH);
      return;
    }
    case QUOLVERT_FLOW_JUMP:
    case QUOLVERT_FLOW_CALL:
      break;
    default: {
      const TableUse* use = TableAt(a, pc);
      if (use == nullptr) return;
      // The target of the entry at p, once however many entries hold it.
      std::uint32_t seen[8] = {};
      const auto target = [&](std::size_t p) {
        const std::uint8_t low = a.bytes[p];
        if (InByteSet(seen, low)) return;
        AddToByteSet(seen, low);
        const std::size_t to = PositionOf(a, step.target | low);
        if (to < a.reach) found(to, QUOLVERT_LABEL_INDIRECT);
      };
      for (unsigned entry = 0; entry < 256; ++entry) {
        if (!InByteSet(use->via, entry)) continue;
        const std::size_t p = PositionOf(a, step.target | entry);
        if (p >= a.reach) continue;
        found(p, QUOLVERT_LABEL_TABLE);
        target(p);
      }
      if (use->count == 0) return;
      found(use->first, QUOLVERT_LABEL_TABLE);
      if (!use->jumps) return;
      for (std::size_t p = use->first; p < use->first + use->count; ++p) target(p);
      return;
    }
  }
  const unsigned kind = step.flow == QUOLVERT_FLOW_JUMP ? QUOLVERT_LABEL_JUMP
                                                        : QUOLVERT_LABEL_CALL;
  std::size_t seen[4];
  std::size_t seenCount = 0;
  for (unsigned state = 0; state < 4; ++state) {
    if ((a.state[pc] & (1u << state)) == 0) continue;
    const std::size_t to =
        PositionOf(a, JumpTarget(a, step, state));
    if (to >= a.reach || std::find(seen, seen + seenCount, to) != seen + seenCount)
      continue;
    seen[seenCount++] = to;
    found(to, kind);
  }
}

// The labels and their cross-references, counted and then placed.
bool Label(quolvert_analysis& a) {
  const std::size_t reach = a.reach;
  std::uint32_t* counts = Zeroed<std::uint32_t>(reach);
  if (counts == nullptr) return false;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if ((a.state[pc] & Code) == 0) continue;
    ForTargets(a, pc, [&](std::size_t to, unsigned kind) {
      a.labelKinds[to] |= static_cast<std::uint16_t>(kind);
      ++counts[to];
    });
  }
  std::size_t labels = 0, refs = 0;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if (a.labelKinds[pc] == 0) continue;
    ++labels;
    refs += counts[pc];
  }
  a.labelPcs = Zeroed<std::uint32_t>(labels);
  a.refStarts = Zeroed<std::uint32_t>(labels + 1);
  a.refs = Zeroed<std::uint32_t>(refs);
  if (a.labelPcs == nullptr || a.refStarts == nullptr || a.refs == nullptr) {
    std::free(counts);
    return false;
  }
  // Each label's count becomes where its next reference goes.
  std::uint32_t placed = 0;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if (a.labelKinds[pc] == 0) continue;
    a.labelPcs[a.labelCount] = static_cast<std::uint32_t>(pc);
    a.refStarts[a.labelCount++] = placed;
    const std::uint32_t count = counts[pc];
    counts[pc] = placed;
    placed += count;
  }
  a.refStarts[a.labelCount] = placed;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if ((a.state[pc] & Code) == 0) continue;
    ForTargets(a, pc, [&](std::size_t to, unsigned) {
      a.refs[counts[to]++] = static_cast<std::uint32_t>(pc);
    });
  }
  std::free(counts);
  return true;
}

// The instructions that the annotated listing lists: from the first byte
// on, each reached instruction that does not begin inside the one listed
// before it, and whose bytes do not straddle the addresses' wrap past
// $FFFF, where an assembler cannot place them.
void MarkListed(quolvert_analysis& a) {
  for (std::size_t pc = 0; pc < a.reach;) {
    if ((a.state[pc] & Code) == 0 ||
        (FirstByteAt(a, pc).size == 2 && AddressOf(a.origin, pc) == 0xFFFF)) {
      ++pc;
      continue;
    }
    a.state[pc] |= Listed;
    pc += FirstByteAt(a, pc).size;
  }
}

// The runs of text in data that no control gave a format: at least four
// printable characters, or three and a 0 that ends them, with that 0; no
// byte of a listed instruction is in one, nor an entry given where no
// instruction runs. Random bytes make any branch on each byte a guess, so
// a run is counted without one.
void MarkText(quolvert_analysis& a) {
  std::size_t run = 0;
  std::size_t inListed = 0;
  for (std::size_t pc = 0; pc < a.reach; ++pc) {
    if ((a.state[pc] & Listed) != 0) inListed = FirstByteAt(a, pc).size;
    const bool free = inListed == 0 && (a.marks[pc] & Entry) == 0 &&
                      (a.labelKinds[pc] & QUOLVERT_LABEL_HINT) == 0 &&
                      (a.format == nullptr || a.format[pc] == 0);
    inListed -= inListed != 0;
    const unsigned byte = a.bytes[pc];
    const bool printable = byte - 0x20u < 0x5Fu;
    const bool ends = !(free & printable);
    if (ends & (run >= 3)) {
      const bool zero = free & (byte == 0);
      const std::size_t length = run + zero;
      if (length >= 4)
        for (std::size_t at = pc - run; at < pc - run + length; ++at) a.marks[at] |= Text;
    }
    run = (run + 1) * static_cast<std::size_t>(!ends);
  }
  if (run >= 4)
    for (std::size_t at = a.reach - run; at < a.reach; ++at) a.marks[at] |= Text;
}

}  // namespace

int Trace(quolvert_analysis& a, const quolvert_hints* hints) {
  const std::size_t reach = a.reach;
  a.state = Zeroed<std::uint8_t>(reach);
  a.labelKinds = Zeroed<std::uint16_t>(reach);
  a.marks = Zeroed<std::uint8_t>(reach);
  if (a.state == nullptr || a.labelKinds == nullptr || a.marks == nullptr)
    return QUOLVERT_E_MEMORY;
  if (!MarkData(a, hints) || !MarkFormats(a)) return QUOLVERT_E_MEMORY;

  std::size_t uses = 0, writes = 0;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    uses += IsTable(a, pc);
    writes += StoresByAddress(FirstByteAt(a, pc));
  }
  Tracer tracer{a,    Zeroed<std::uint32_t>(4 * reach), 0, Zeroed<TableUse>(uses), 0,
                Zeroed<RamWrite>(writes), 0};
  if (tracer.waiting == nullptr || tracer.uses == nullptr || tracer.writes == nullptr) {
    std::free(tracer.waiting);
    std::free(tracer.uses);
    std::free(tracer.writes);
    return QUOLVERT_E_MEMORY;
  }
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if (IsTable(a, pc)) {
      TableUse& use = tracer.uses[tracer.useCount++];
      use.pc = static_cast<std::uint32_t>(pc);
      use.cap = 256;
      use.jumps = FirstByteAt(a, pc).flow == QUOLVERT_FLOW_INDIRECT;
      use.cell = -1;
      for (std::uint32_t& bits : use.allowed) bits = ~0u;
    }
    if (StoresByAddress(FirstByteAt(a, pc)))
      tracer.writes[tracer.writeCount++].pc = static_cast<std::uint32_t>(pc);
  }
  const bool banked = a.chip->banked;
  // A table found shorter than first taken up starts the trace again, with
  // it as short; each start leaves one shorter at least, and a few starts
  // suffice for any program that a person wrote.
  for (unsigned start = 0; start < 8; ++start) {
    if (start > 0) {
      for (std::size_t pc = 0; pc < reach; ++pc) {
        a.state[pc] &= DataHint;
        a.labelKinds[pc] = 0;
        a.marks[pc] = 0;
      }
      a.skippedVectors = 0;
      for (std::size_t i = 0; i < tracer.useCount; ++i) {
        TableUse& use = tracer.uses[i];
        use.decided = false;
        use.ran = 0;
        use.count = 0;
        use.cell = -1;
        for (std::uint32_t& bits : use.via) bits = 0;
      }
      for (std::size_t i = 0; i < tracer.writeCount; ++i) tracer.writes[i].decided = false;
    }
    MarkNames(a);
    ForEachEntry(a, hints, [&](std::uint32_t address) {
      const std::size_t pc = PositionOf(a, address);
      if (address <= 0xFFFF && pc < reach) a.labelKinds[pc] |= QUOLVERT_LABEL_HINT;
    });
    // Reset first, then the caller's entries, each in the bank its address
    // is in; then the interrupt vectors, in the chip's interrupt state, each
    // unless the code traced from reset and the entries runs through it as
    // an operand byte: a program that does has no handler there. What one
    // vector's handler runs through leaves the next one's alone. Then the
    // tables that the code reached.
    const auto vector = [&](unsigned i) {
      const std::size_t pc = PositionOf(a, a.chip->vectors[i]);
      if (pc >= reach || (a.skippedVectors >> i & 1u) != 0) return;
      a.labelKinds[pc] |= static_cast<std::uint16_t>(QUOLVERT_LABEL_RESET << i);
      tracer.Run(pc, StateOf(0, i > 0 && banked));
    };
    vector(0);
    ForEachEntry(a, hints, [&](std::uint32_t address) {
      const std::size_t pc = PositionOf(a, address);
      if (address > 0xFFFF || pc >= reach) return;
      tracer.Run(pc, StateOf(banked ? address >> 11 & 1u : 0, false));
    });
    for (unsigned i = 1; i < a.chip->vectorCount; ++i) {
      const std::size_t pc = PositionOf(a, a.chip->vectors[i]);
      if (pc < reach && (a.state[pc] & Operand) != 0)
        a.skippedVectors |= static_cast<std::uint8_t>(1u << i);
    }
    for (unsigned i = 1; i < a.chip->vectorCount; ++i) vector(i);
    if (tracer.TakeTables()) break;
  }
  std::free(tracer.waiting);
  std::free(tracer.writes);
  a.tables = tracer.uses;
  for (std::size_t i = 0; i < tracer.useCount; ++i)
    if ((a.state[tracer.uses[i].pc] & Code) != 0) a.tables[a.tableCount++] = tracer.uses[i];

  if (!Label(a)) return QUOLVERT_E_MEMORY;
  MarkListed(a);
  MarkText(a);
  if (!IndexRows(a)) return QUOLVERT_E_MEMORY;
  return 0;
}

void Release(quolvert_analysis& a) {
  std::free(a.bytes);
  std::free(a.state);
  std::free(a.labelKinds);
  std::free(a.labelPcs);
  std::free(a.refStarts);
  std::free(a.refs);
  std::free(a.tables);
  std::free(a.marks);
  std::free(a.rows);
  std::free(a.given);
  std::free(a.format);
}

const control::Label* NameOf(const quolvert_analysis& a, unsigned address) {
  if (a.given == nullptr) return nullptr;
  const control::View given = control::ViewOf(*a.given);
  const auto found = std::lower_bound(
      given.labels.begin(), given.labels.end(), address,
      [](const control::Label& label, unsigned at) { return label.address < at; });
  return found != given.labels.end() && found->address == address ? &*found
                                                                  : nullptr;
}

}  // namespace quolvert::detail::analysis
