/*
 * Marks the positions that are labels and lists, for each, the instructions that refer to it.
 * MarkNames adds the kinds that come from the user's control, and Label adds those of the reached
 * instructions and then gathers every position with a kind, so names must be marked first to be
 * among them. Label walks the code twice through ForTargets, once to count and once to place the
 * references. Targets at or past reach get no label. NameOf looks a name up in the control alone.
 */
#include "labels.h"

#include <algorithm>

#include "tracer.h"

namespace quolvert::detail::analysis {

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
    // Stops before last, so an odd byte at the end makes no word: 0100-0104 gives words at 0100
    // and 0102. The unsigned counter passes FFFF without wrapping.
    for (unsigned address = range.first; address < range.last; address += 2) {
      const std::size_t at = PositionOf(a, address);
      // Both bytes must be in reach and side by side, as the word is read from neighbouring
      // positions.
      if (at + 1 >= a.reach || PositionOf(a, address + 1) != at + 1) continue;
      // Low byte first: 34 12 is the word 1234.
      const unsigned word = a.bytes[at] | a.bytes[at + 1] << 8;
      const std::size_t to = PositionOf(a, word);
      if (to < a.reach) a.labelKinds[to] |= QUOLVERT_LABEL_WORD;
    }
  }
}

namespace {

// The targets of the jmpp or movp at pc whose table the trace found, for
// ForTargets: the table and each entry's target.
template <class Found>
void ForTableTargets(const quolvert_analysis& a, std::size_t pc,
                     const Step& step, Found& found) {
  const TableUse* use = TableAt(a, pc);
  if (use == nullptr) return;
  // The target of the entry at p, once however many entries hold it.
  std::uint32_t seen[8] = {};
  const auto target = [&](std::size_t p) {
    const std::uint8_t low = a.bytes[p];
    // The low byte is enough as a key, because step.target is the same for every entry of this
    // instruction.
    if (InByteSet(seen, low)) return;
    AddToByteSet(seen, low);
    const std::size_t to = PositionOf(a, step.target | low);
    if (to < a.reach) found(to, QUOLVERT_LABEL_INDIRECT);
  };
  // Each entry in via is labelled as a table at its own position, and the byte there is followed
  // as a target.
  for (unsigned entry = 0; entry < 256; ++entry) {
    if (!InByteSet(use->via, entry)) continue;
    const std::size_t p = PositionOf(a, step.target | entry);
    if (p >= a.reach) continue;
    found(p, QUOLVERT_LABEL_TABLE);
    target(p);
  }
  std::size_t siteCount;
  const TableUse* sites = SitesAt(a, pc, siteCount);
  for (std::size_t i = 0; i < siteCount; ++i) {
    if (sites[i].count == 0) continue;
    bool again = false;
    // A table that an earlier site with entries already gave is passed over; a site without
    // entries gave nothing and doesn't count.
    for (std::size_t k = 0; k < i && !again; ++k)
      again = sites[k].count != 0 && sites[k].first == sites[i].first;
    if (again) continue;
    found(sites[i].first, QUOLVERT_LABEL_TABLE);
    // Without jumps the table's bytes are no targets, so only its start gets a label.
    if (!use->jumps) continue;
    for (std::size_t p = sites[i].first; p < sites[i].first + sites[i].count;
         ++p)
      target(p);
  }
  if (use->count == 0) return;
  found(use->first, QUOLVERT_LABEL_TABLE);
  if (!use->jumps) return;
  for (std::size_t p = use->first; p < use->first + use->count; ++p) target(p);
}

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
    default:
      ForTableTargets(a, pc, step, found);
      return;
  }
  const unsigned kind = step.flow == QUOLVERT_FLOW_JUMP ? QUOLVERT_LABEL_JUMP
                                                        : QUOLVERT_LABEL_CALL;
  // One slot for each of the four states in which the instruction may be reached. JumpTarget can
  // differ by state, so one jmp or call may have several targets, but states that lead to the same
  // position count once.
  std::size_t seen[4];
  std::size_t seenCount = 0;
  for (unsigned state = 0; state < 4; ++state) {
    if ((a.state[pc] & (1u << state)) == 0) continue;
    const std::size_t to = PositionOf(a, JumpTarget(a, step, state));
    if (to >= a.reach ||
        std::find(seen, seen + seenCount, to) != seen + seenCount)
      continue;
    seen[seenCount++] = to;
    found(to, kind);
  }
}

}  // namespace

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
    // A label that only a name or an address word made has a count of 0 and gets an empty list.
    if (a.labelKinds[pc] == 0) continue;
    ++labels;
    refs += counts[pc];
  }
  a.labelPcs = Zeroed<std::uint32_t>(labels);
  // One more than the labels, so that the references of label i are always refs[refStarts[i]] up
  // to refs[refStarts[i + 1]], the last label's too.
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
    // Counts of 2, 0 and 3 give starts of 0, 2 and 2, and the closing start after the loop is 5.
    a.refStarts[a.labelCount++] = placed;
    const std::uint32_t count = counts[pc];
    counts[pc] = placed;
    placed += count;
  }
  a.refStarts[a.labelCount] = placed;
  // Must visit the same targets as the counting pass, or a list would run into the next one. Going
  // up by pc leaves each label's references in ascending order.
  for (std::size_t pc = 0; pc < reach; ++pc) {
    if ((a.state[pc] & Code) == 0) continue;
    ForTargets(a, pc, [&](std::size_t to, unsigned) {
      a.refs[counts[to]++] = static_cast<std::uint32_t>(pc);
    });
  }
  std::free(counts);
  return true;
}

// The binary search relies on the control's labels being sorted with one an address. The result
// points into the control's block and lives only as long as it.
const control::Label* NameOf(const quolvert_analysis& a, unsigned address) {
  if (a.given == nullptr) return nullptr;
  const control::View given = control::ViewOf(*a.given);
  const auto found =
      std::lower_bound(given.labels.begin(), given.labels.end(), address,
                       [](const control::Label& label, unsigned at) {
                         return label.address < at;
                       });
  return found != given.labels.end() && found->address == address ? &*found
                                                                  : nullptr;
}

}  // namespace quolvert::detail::analysis
