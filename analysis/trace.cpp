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
  for (const control::Range& range : control::ViewOf(*a.given).ranges)
    for (unsigned address = range.first; address <= range.last; ++address) {
      const std::size_t pc = PositionOf(a, address);
      if (pc < a.reach)
        a.format[pc] = static_cast<std::uint8_t>(
            static_cast<unsigned>(range.format) + 1);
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

struct Tracer {
  quolvert_analysis& a;
  // Positions and states to take up, pc << 2 | state: each pair enters
  // once, so 4 for each position is room enough.
  std::uint32_t* waiting;
  std::size_t count = 0;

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

  // Whether the chip runs an instruction at pc: not a byte the caller
  // gave as data, not one that begins nothing, and not one whose second
  // byte the chip would fetch from elsewhere than the next position: past
  // the bytes, or at the start of the 2 KiB bank after an 11-bit wrap.
  bool Runs(std::size_t pc) const {
    if ((a.state[pc] & DataHint) != 0) return false;
    const std::uint8_t first = a.bytes[pc];
    const FirstByte& facts = a.chip->list.firstBytes[first];
    if (facts.flow == QUOLVERT_FLOW_DATA) return false;
    if (facts.size == 1) return true;
    return pc + 1 < a.reach && SecondByteFollows(AddressOf(a.origin, pc));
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
      if (!Runs(pc)) return;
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
          break;
        case QUOLVERT_FLOW_BRANCH:
          Wait(PositionOf(a, step.target), state);
          break;
        case QUOLVERT_FLOW_CALL:
          // The code after a call runs on with the bank it had.
          Wait(PositionOf(a, next), state);
          next = JumpTarget(a, step, state);
          break;
        default:  // returns and jmpp @a
          return;
      }
      pc = PositionOf(a, next);
      if (pc >= a.reach || !Enter(pc, state)) return;
    }
  }
};

// Calls found(pc of the target, QUOLVERT_LABEL_ kind) for each target
// inside the bytes of the reached instruction at pc, once each.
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
    default:
      return;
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

bool IsTable(const quolvert_analysis& a, std::size_t pc) {
  const FirstByte& facts = FirstByteAt(a, pc);
  return facts.flow == QUOLVERT_FLOW_INDIRECT ||
         (facts.flags & QUOLVERT_INSN_READS_PAGE) != 0;
}

bool ListTables(quolvert_analysis& a) {
  std::size_t tables = 0;
  for (std::size_t pc = 0; pc < a.reach; ++pc)
    tables += (a.state[pc] & Code) != 0 && IsTable(a, pc);
  a.tablePcs = Zeroed<std::uint32_t>(tables);
  if (a.tablePcs == nullptr) return false;
  for (std::size_t pc = 0; pc < a.reach; ++pc)
    if ((a.state[pc] & Code) != 0 && IsTable(a, pc))
      a.tablePcs[a.tableCount++] = static_cast<std::uint32_t>(pc);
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

}  // namespace

int Trace(quolvert_analysis& a, const quolvert_hints* hints) {
  const std::size_t reach = a.reach;
  a.state = Zeroed<std::uint8_t>(reach);
  a.labelKinds = Zeroed<std::uint16_t>(reach);
  if (a.state == nullptr || a.labelKinds == nullptr) return QUOLVERT_E_MEMORY;
  if (!MarkData(a, hints) || !MarkFormats(a)) return QUOLVERT_E_MEMORY;

  Tracer tracer{a, Zeroed<std::uint32_t>(4 * reach)};
  if (tracer.waiting == nullptr) return QUOLVERT_E_MEMORY;
  const bool banked = a.chip->banked;
  // Reset first, then the caller's entries, each in the bank its address
  // is in; then the interrupt vectors, in the chip's interrupt state, each
  // unless the code traced from reset and the entries runs through it as an
  // operand byte: a program that does has no handler there. What one
  // vector's handler runs through leaves the next one's alone.
  bool seeded[3] = {};
  const auto vector = [&](unsigned i) {
    const std::size_t pc = PositionOf(a, a.chip->vectors[i]);
    if (pc >= reach || (a.skippedVectors >> i & 1u) != 0) return;
    seeded[i] = true;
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
  std::free(tracer.waiting);

  for (unsigned i = 0; i < a.chip->vectorCount; ++i)
    if (seeded[i])
      a.labelKinds[PositionOf(a, a.chip->vectors[i])] |=
          static_cast<std::uint16_t>(QUOLVERT_LABEL_RESET << i);
  ForEachEntry(a, hints, [&](std::uint32_t address) {
    const std::size_t pc = PositionOf(a, address);
    if (address <= 0xFFFF && pc < reach) a.labelKinds[pc] |= QUOLVERT_LABEL_HINT;
  });
  MarkNames(a);
  if (!Label(a) || !ListTables(a)) return QUOLVERT_E_MEMORY;
  MarkListed(a);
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
  std::free(a.tablePcs);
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
