#include <algorithm>
#include <cstdlib>

#include "analysis.h"
#include "labels.h"
#include "tracer.h"

// The trace: from each entry point, one path at a time, along the
// instructions as the chip runs them, with the selected bank and whether it
// runs inside an interrupt routine carried along. A position is taken up
// once for each such state, so the work is at most four steps a byte, and
// the paths not yet followed wait on a stack of their own, never the
// machine's: a chain of any length of calls costs no depth.

namespace quolvert::detail::analysis {

// Follows the paths from pc in state, and every path that they open.
void Tracer::Run(std::size_t pc, unsigned state) {
  Wait(pc, state);
  while (count > 0) {
    const std::uint32_t next = waiting[--count];
    Follow(next >> 2, next & 3);
  }
}

void Tracer::Follow(std::size_t pc, unsigned state) {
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
        Record(pc, PositionOf(a, next), state);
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
        Record(pc, PositionOf(a, next), state);
        break;
      }
      default:  // returns and jmpp @a
        return;
    }
    pc = PositionOf(a, next);
    if (pc >= a.reach || !Enter(pc, state)) return;
  }
}

namespace {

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
      a.format[pc] =
          static_cast<std::uint8_t>(static_cast<unsigned>(range.format) + 1);
      if (words && (address - range.first) % 2 == 0) a.format[pc] |= WordStart;
    }
  }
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
        for (std::size_t at = pc - run; at < pc - run + length; ++at)
          a.marks[at] |= Text;
    }
    run = (run + 1) * static_cast<std::size_t>(!ends);
  }
  if (run >= 4)
    for (std::size_t at = a.reach - run; at < a.reach; ++at)
      a.marks[at] |= Text;
}

// Lists the jmpp, movp and movp3 of the bytes, and their writes into RAM
// cells and registers, by position.
void ListUses(Tracer& tracer) {
  quolvert_analysis& a = tracer.a;
  const std::size_t reach = a.reach;
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if (IsTable(a, pc)) {
      TableUse& use = tracer.uses[tracer.useCount++];
      use.pc = static_cast<std::uint32_t>(pc);
      use.cap = 256;
      use.jumps = FirstByteAt(a, pc).flow == QUOLVERT_FLOW_INDIRECT;
      use.cell = -1;
      for (std::uint32_t& bits : use.allowed) bits = ~0u;
    }
    if (StoresByAddress(FirstByteAt(a, pc)) || SetsRegister(FirstByteAt(a, pc)))
      tracer.writes[tracer.writeCount++].pc = static_cast<std::uint32_t>(pc);
  }
}

// Clears what the start before found, keeping the tables' caps, for the
// next start.
void StartAgain(Tracer& tracer) {
  quolvert_analysis& a = tracer.a;
  const std::size_t reach = a.reach;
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
    use.routine = false;
    for (std::uint32_t& bits : use.via) bits = 0;
  }
  for (std::size_t i = 0; i < tracer.writeCount; ++i)
    tracer.writes[i].decided = false;
  for (std::size_t i = 0; i < tracer.siteCount; ++i) {
    TableUse& site = tracer.sites[i];
    site.decided = false;
    site.ran = 0;
    site.count = 0;
  }
  tracer.edgeCount = tracer.edgesSeen = tracer.routineCount = 0;
}

// Runs the seeds of one start, the labels that the control and the hints
// give first.
void RunSeeds(Tracer& tracer, const quolvert_hints* hints) {
  quolvert_analysis& a = tracer.a;
  const std::size_t reach = a.reach;
  const bool banked = a.chip->banked;
  MarkNames(a);
  ForEachEntry(a, hints, [&](std::uint32_t address) {
    const std::size_t pc = PositionOf(a, address);
    if (address <= 0xFFFF && pc < reach)
      a.labelKinds[pc] |= QUOLVERT_LABEL_HINT;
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
    tracer.Run(pc, StateOf(banked ? BankOf(address) : 0, false));
  });
  for (unsigned i = 1; i < a.chip->vectorCount; ++i) {
    const std::size_t pc = PositionOf(a, a.chip->vectors[i]);
    if (pc < reach && (a.state[pc] & Operand) != 0)
      a.skippedVectors |= static_cast<std::uint8_t>(1u << i);
  }
  for (unsigned i = 1; i < a.chip->vectorCount; ++i) vector(i);
}

// Keeps the tables that the trace found in the result: the reached uses
// with the count of their sites' tables, and the sites' tables by the
// instruction's position and by the site's; false where memory cannot be
// had.
bool KeepTables(Tracer& tracer) {
  quolvert_analysis& a = tracer.a;
  for (std::size_t i = 0; i < tracer.siteCount; ++i)
    if (tracer.sites[i].decided) a.sites[a.siteCount++] = tracer.sites[i];
  std::sort(a.sites, a.sites + a.siteCount,
            [](const TableUse& x, const TableUse& y) {
              return x.pc != y.pc ? x.pc < y.pc : x.site < y.site;
            });
  a.sitesBySite = Zeroed<std::uint32_t>(a.siteCount);
  if (a.sitesBySite == nullptr) return false;
  for (std::size_t i = 0; i < a.siteCount; ++i)
    a.sitesBySite[i] = static_cast<std::uint32_t>(i);
  std::sort(a.sitesBySite, a.sitesBySite + a.siteCount,
            [&](std::uint32_t x, std::uint32_t y) {
              return a.sites[x].site != a.sites[y].site
                         ? a.sites[x].site < a.sites[y].site
                         : x < y;
            });
  // The cells that traced code writes a known value into.
  std::uint32_t written[(RegisterCell + 8 + 31) / 32] = {};
  for (std::size_t i = 0; i < tracer.writeCount; ++i) {
    const RamWrite& w = tracer.writes[i];
    if (w.decided && w.cell >= 0) written[w.cell >> 5] |= 1u << (w.cell & 31);
  }
  for (std::size_t i = 0; i < tracer.useCount; ++i) {
    TableUse& use = tracer.uses[i];
    if ((a.state[use.pc] & Code) == 0) continue;
    use.written =
        use.cell >= 0 && (written[use.cell >> 5] >> (use.cell & 31) & 1u) != 0;
    std::size_t count;
    const TableUse* site = SitesAt(a, use.pc, count);
    use.sites = 0;
    for (std::size_t k = 0; k < count; ++k) use.sites += site[k].count > 0;
    a.tables[a.tableCount++] = use;
  }
  return true;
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
    writes +=
        StoresByAddress(FirstByteAt(a, pc)) || SetsRegister(FirstByteAt(a, pc));
  }
  Tracer tracer{
      {a}, Zeroed<std::uint32_t>(4 * reach), 0, Zeroed<TableUse>(uses),
      0,   Zeroed<RamWrite>(writes),         0};
  tracer.routines = Zeroed<std::uint32_t>(uses);
  const auto freeTracer = [&] {
    std::free(tracer.waiting);
    std::free(tracer.writes);
    std::free(tracer.edges);
    std::free(tracer.routines);
  };
  if (tracer.waiting == nullptr || tracer.uses == nullptr ||
      tracer.writes == nullptr || tracer.routines == nullptr) {
    freeTracer();
    std::free(tracer.uses);
    std::free(tracer.sites);
    return QUOLVERT_E_MEMORY;
  }
  ListUses(tracer);
  // A table found shorter than first taken up starts the trace again, with
  // it as short; each start leaves one shorter at least, and a few starts
  // suffice for any program that a person wrote.
  for (unsigned start = 0; start < 8; ++start) {
    if (start > 0) StartAgain(tracer);
    RunSeeds(tracer, hints);
    if (tracer.TakeTables() || tracer.failed) break;
  }
  a.tables = tracer.uses;
  a.sites = tracer.sites;
  const bool kept = !tracer.failed && KeepTables(tracer);
  freeTracer();
  if (!kept) return QUOLVERT_E_MEMORY;

  if (!Label(a)) return QUOLVERT_E_MEMORY;
  MarkListed(a);
  MarkText(a);
  if (!IndexRows(a) || !IndexSymbols(a)) return QUOLVERT_E_MEMORY;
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
  std::free(a.sites);
  std::free(a.sitesBySite);
  std::free(a.marks);
  std::free(a.rows);
  std::free(a.given);
  std::free(a.format);
  std::free(a.symbolUses);
}

}  // namespace quolvert::detail::analysis
