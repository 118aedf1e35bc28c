#include "straight_line.h"

namespace quolvert::detail::analysis {

namespace {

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

}  // namespace

void Machine::Step(const FirstByte& facts, std::uint8_t second) {
  const bool wasAdd = added;
  added = false;
  if (facts.flow == QUOLVERT_FLOW_BRANCH && wasAdd &&
      (facts.effect == Effect::IfCarry || facts.effect == Effect::IfNoCarry))
    PastCarryTest(facts.effect == Effect::IfCarry);
  StepA(facts, second);
  StepRegisters(facts, second);
}

void Machine::StepA(const FirstByte& facts, std::uint8_t second) {
  const int n = facts.reg;
  switch (facts.a) {
    case OnA::Kept:
      break;
    case OnA::Immediate:
      a = Constant(second);
      break;
    case OnA::Register:
      a = r[n];
      a.same = static_cast<std::int8_t>(n);
      if (a.cell < 0) a.cell = CellOf(n);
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
}

void Machine::StepRegisters(const FirstByte& facts, std::uint8_t second) {
  const int n = facts.reg;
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
    case OnRegisters::BankSwitched:
      registers = facts.effect == Effect::SelectsRegisters0   ? 0
                  : facts.effect == Effect::SelectsRegisters1 ? 1
                                                              : -1;
      ForgetAll();
      break;
    case OnRegisters::ByAddress:
    case OnRegisters::StoresImmediate:
    case OnRegisters::StoresA:
      ForgetAll();
      break;
  }
}

// The one reached instruction that runs on into pc, or reach: none, or
// two that overlap.
std::size_t StraightLine::Before(std::size_t pc) const {
  const unsigned address = AddressOf(a.origin, pc);
  std::size_t found = a.reach;
  for (std::size_t back = 1; back <= 2 && back <= pc; ++back) {
    const std::size_t at = pc - back;
    if ((a.state[at] & Code) == 0) continue;
    const FirstByte& facts = FirstByteAt(a, at);
    if (facts.size != back ||
        AddressAfter(AddressOf(a.origin, at), facts.size) != address ||
        (facts.flow != QUOLVERT_FLOW_NEXT &&
         facts.flow != QUOLVERT_FLOW_BRANCH &&
         facts.flow != QUOLVERT_FLOW_CALL))
      continue;
    if (found != a.reach) return a.reach;
    found = at;
  }
  return found;
}

std::size_t StraightLine::After(std::size_t pc) const {
  return PositionOf(
      a, AddressAfter(AddressOf(a.origin, pc), FirstByteAt(a, pc).size));
}

// Where the straight line from head, entered only there and by
// conditional jumps, is a loop counted by djnz rN: rN set to k before
// head, and every jump to head a djnz rN below it on the line, with
// nothing else on the way that changes rN; then rN is 1 to k at head.
void StraightLine::CountedLoop(std::size_t head, Machine& m) const {
  if ((a.labelKinds[head] & ~QUOLVERT_LABEL_NAMED) != QUOLVERT_LABEL_BRANCH)
    return;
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
    if (facts.flow != QUOLVERT_FLOW_NEXT && facts.flow != QUOLVERT_FLOW_BRANCH)
      break;
    pc = After(pc);
    if (pc >= a.reach || EnteredAt(a, pc)) break;
  }
  // Every conditional jump to head must be one of those on the line.
  const unsigned address = AddressOf(a.origin, head);
  std::size_t jumps = 0;
  const unsigned from = BranchWindowStart(address);
  for (unsigned i = 0; i < BranchWindow; ++i) {
    const std::size_t at = PositionOf(a, AddressAfter(from, i));
    if (at < a.reach && (a.state[at] & Code) != 0 &&
        FirstByteAt(a, at).flow == QUOLVERT_FLOW_BRANCH &&
        StepAt(a, at).target == address)
      ++jumps;
  }
  if (loops == 0 || jumps != loops) return;
  m.Forget(n);
  m.r[n] = {true, 1, static_cast<std::uint8_t>(k - 1), -1};
}

// What the straight line of code before pc tells of A and the registers
// at pc: back along the instructions that run on into the next, up to
// one with a label or a call's return, then forward from what is known
// there.
Machine StraightLine::MachineAt(std::size_t pc) const {
  std::size_t line[LineLimit];
  std::size_t head;
  const std::size_t length = LineBack(pc, line, head);
  Machine m;
  if (length > 0) CountedLoop(head, m);
  RunLine(m, line, length);
  return m;
}

// The straight line before pc: its instructions into line, the last
// first, and their count; head where it starts.
std::size_t StraightLine::LineBack(std::size_t pc, std::size_t* line,
                                   std::size_t& head) const {
  std::size_t length = 0;
  head = pc;
  while (length < LineLimit && !EnteredAt(a, head)) {
    const std::size_t before = Before(head);
    if (before == a.reach || FirstByteAt(a, before).flow == QUOLVERT_FLOW_CALL)
      break;
    line[length++] = before;
    head = before;
  }
  return length;
}

// Runs m over the length instructions of line, the last first.
void StraightLine::RunLine(Machine& m, const std::size_t* line,
                           std::size_t length) const {
  while (length > 0) {
    const std::size_t at = line[--length];
    const FirstByte& facts = FirstByteAt(a, at);
    m.Step(facts, facts.size == 2 ? a.bytes[at + 1] : 0);
  }
}

Value StraightLine::ValueAt(std::size_t pc) const { return MachineAt(pc).a; }

}  // namespace quolvert::detail::analysis
