#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "line_sizes.h"
#include "printer.h"

// Every line that a chip's instructions print, rendered from the printer at
// build time, so that printing one is a copy: one line for each first byte,
// and where the second byte shows, its text in a row of 256 that the lines
// of like operands share. Lines are rendered for page 0; a jump's page
// digit goes in as it is copied. A few KiB a chip, so that a small ROM's run
// touches few pages of them. Beside them, what a record of each first byte
// holds that its line does not show.

namespace quolvert::detail {

// A line and its newline; the bytes after them are never printed.
struct LineSlot {
  char text[SlotSize];
};

// The end of a line from where the second byte shows: its digits, the
// newline and padding. For a line whose second byte does not show, its own
// last four bytes again.
struct LineEnd {
  char text[4];
};

// The latest an end may begin: it stays in the slot's bytes, all that a
// caller of the one-instruction interface must hold.
inline constexpr std::uint8_t LastEndAt = SlotSize - sizeof(LineEnd);
// Where a line's page digit goes when it has none: the slot's last byte,
// which the next line copied overwrites.
inline constexpr std::uint8_t PastLine = SlotSize - 1;

struct FirstByteLines {
  // Its line's end for second byte 0; the next 255 follow where the second
  // byte shows.
  std::uint16_t end;
  // 0xFF where the line shows the second byte, else 0.
  std::uint8_t secondMask;
  // The instruction's, 1 or 2.
  std::uint8_t length;
  // The count of a line's characters and its newline is size, one more for
  // a second byte above narrowUpTo: known without the slot, so that where
  // the next line goes does not wait for this one's copy.
  std::uint8_t size;
  std::uint8_t narrowUpTo;
  // Where a jump's page digit stands, or PastLine.
  std::uint8_t digitAt;
  // Where the end goes: where the lines for the 256 second bytes first
  // differ, or LastEndAt.
  std::uint8_t endAt;
};

// How a record's target follows from the instruction.
enum class TargetKind : std::uint8_t {
  None,
  Field,      // jmp, call: the 11-bit field
  Branch,     // the page of the byte after it, and the second byte
  PageAfter,  // jmpp, movp: the page of the byte after it
  Page3,      // movp3
};

// What a record of a first byte holds beside its line.
struct FirstByteFacts {
  std::uint8_t cycles;
  std::uint8_t flow;
  std::uint8_t flags;
  std::int8_t bank;
  TargetKind target;
  // The mnemonic's length, and where the operands begin in the line.
  std::uint8_t mnemonicLength;
  std::uint8_t operandsAt;
};

// What a listing copies from.
struct LineTables {
  // One for each first byte.
  const FirstByteLines* lines;
  // The line of each first byte, for second byte 0.
  const LineSlot* slots;
  const LineEnd* ends;
  // 1 for a first byte that begins a two-byte instruction, else 0.
  const std::uint8_t* twoByte;
  const FirstByteFacts* facts;
};

// The rendered lines of one chip, with room for capacity ends.
template <std::size_t Capacity>
struct RenderedLines {
  std::array<FirstByteLines, 256> lines{};
  std::array<LineSlot, 256> slots{};
  std::array<LineEnd, Capacity> ends{};
  std::size_t endCount = 0;
  std::array<std::uint8_t, 256> twoByte{};
  std::array<FirstByteFacts, 256> facts{};

  constexpr LineTables View() const {
    return {lines.data(), slots.data(), ends.data(), twoByte.data(),
            facts.data()};
  }
};

inline std::size_t LineSize(const FirstByteLines& lines, std::uint8_t second) {
  return std::size_t{lines.size} +
         ((second & lines.secondMask) > lines.narrowUpTo);
}

// Copies the line for a first byte and its second byte, with its newline
// and the page digit, to out, which must hold SlotSize characters; returns
// the characters of the line and its newline. The tables come by value and
// the record is read before the copy: the copy's stores could otherwise
// alias them and have them read again.
inline std::size_t CopyLine(char* out, const LineTables tables,
                            std::uint8_t first, std::uint8_t second,
                            char pageDigit) {
  const FirstByteLines lines = tables.lines[first];
  const std::size_t shown = second & lines.secondMask;
  std::memcpy(out, tables.slots[first].text, SlotSize);
  std::memcpy(out + lines.endAt, tables.ends[lines.end + shown].text,
              sizeof(LineEnd));
  out[lines.digitAt] = pageDigit;
  return LineSize(lines, second);
}

namespace render {

// The line of first and second at address, with its newline, padded with
// zeros to a slot; false where it would not fit one with room for the page
// digit's store past it.
constexpr bool LineOf(const ChipList& list, std::uint8_t first,
                      std::uint8_t second, std::uint16_t address,
                      LineSlot& slot, std::size_t& size) {
  char text[64] = {};
  char* end = Print(Decode(list, first, second, address), text);
  size = static_cast<std::size_t>(end - text) + 1;
  if (size > LongestLine + 1) return false;
  slot = {};
  for (std::size_t i = 0; i + 1 < size; ++i) slot.text[i] = text[i];
  slot.text[size - 1] = '\n';
  return true;
}

constexpr bool SameEnds(const LineEnd& a, const LineEnd& b) {
  for (std::size_t i = 0; i < sizeof a.text; ++i)
    if (a.text[i] != b.text[i]) return false;
  return true;
}

// The index of the ends that a run of count equal to those at from begins
// at, appended where there is none yet: like operands share their row.
template <std::size_t Capacity>
constexpr std::uint16_t Share(RenderedLines<Capacity>& rendered,
                              const LineEnd* from, std::size_t count) {
  for (std::size_t at = 0; at + count <= rendered.endCount; ++at) {
    bool same = true;
    for (std::size_t i = 0; same && i < count; ++i)
      same = SameEnds(rendered.ends[at + i], from[i]);
    if (same) return static_cast<std::uint16_t>(at);
  }
  const std::size_t at = rendered.endCount;
  if (at + count > Capacity) BuildFails("more line ends than room for them");
  for (std::size_t i = 0; i < count; ++i) rendered.ends[at + i] = from[i];
  rendered.endCount += count;
  return static_cast<std::uint16_t>(at);
}

// Where the page digit stands in the line of first and second: where the
// line at page 0 and the one at page F differ, in one '0' alone.
constexpr std::uint8_t PageDigitAt(const ChipList& list, std::uint8_t first,
                                   std::uint8_t second) {
  LineSlot atFirst{}, atLast{};
  std::size_t size = 0;
  LineOf(list, first, second, 0x000, atFirst, size);
  LineOf(list, first, second, 0xF00, atLast, size);
  std::uint8_t digitAt = PastLine;
  for (std::size_t i = 0; i < SlotSize; ++i) {
    if (atFirst.text[i] == atLast.text[i]) continue;
    if (digitAt != PastLine || atFirst.text[i] != '0' ||
        atLast.text[i] != 'F')
      BuildFails("a line's page shows in more than one digit");
    digitAt = static_cast<std::uint8_t>(i);
  }
  return digitAt;
}

constexpr FirstByteFacts FactsOf(const Instruction& in, const LineSlot& slot,
                                 std::size_t size, bool banked) {
  FirstByteFacts facts{1, QUOLVERT_FLOW_DATA, 0, -1, TargetKind::None, 0, 0};
  std::size_t mnemonic = 0;
  while (mnemonic + 1 < size && slot.text[mnemonic] != ' ') ++mnemonic;
  std::size_t operands = mnemonic;
  while (operands + 1 < size && slot.text[operands] == ' ') ++operands;
  if (mnemonic > 7 || size - 1 - operands > 11)
    BuildFails("a mnemonic or its operands are longer than a record holds");
  facts.mnemonicLength = static_cast<std::uint8_t>(mnemonic);
  facts.operandsAt = static_cast<std::uint8_t>(operands);
  if (in.op == nullptr) return facts;
  facts.cycles = in.op->facts.cycles;
  facts.flow = in.op->facts.flow;
  switch (facts.flow) {
    case QUOLVERT_FLOW_JUMP:
    case QUOLVERT_FLOW_CALL:
      facts.target = TargetKind::Field;
      if (banked) facts.flags = QUOLVERT_INSN_BANKED;
      break;
    case QUOLVERT_FLOW_BRANCH:
      facts.target = TargetKind::Branch;
      break;
    case QUOLVERT_FLOW_INDIRECT:
      facts.target = TargetKind::PageAfter;
      break;
    default:
      break;
  }
  switch (in.op->facts.effect) {
    case Effect::SelectBank0:
      facts.bank = 0;
      break;
    case Effect::SelectBank1:
      facts.bank = 1;
      break;
    case Effect::ReadsPage:
      facts.target = TargetKind::PageAfter;
      facts.flags = QUOLVERT_INSN_READS_PAGE;
      break;
    case Effect::ReadsPage3:
      facts.target = TargetKind::Page3;
      facts.flags = QUOLVERT_INSN_READS_PAGE;
      break;
    case Effect::None:
      break;
  }
  return facts;
}

}  // namespace render

// Renders the lines of every first byte of a chip's list from the printer;
// a line that a copy cannot print, or one longer than the C API's 13
// characters, fails the build.
template <std::size_t Capacity>
constexpr RenderedLines<Capacity> RenderLines(const ChipList& list,
                                              bool banked) {
  using namespace render;
  RenderedLines<Capacity> rendered{};
  for (unsigned op = 0; op < 256; ++op) {
    const auto first = static_cast<std::uint8_t>(op);
    FirstByteLines& lines = rendered.lines[op];
    const Instruction in = Decode(list, first, 0, 0);
    lines = {0, 0, in.size, 0, 0xFF, PastLine, LastEndAt};
    rendered.twoByte[op] = in.size == 2;
    LineSlot shown[256] = {};
    std::size_t sizes[256] = {};
    const unsigned seconds = in.size == 2 ? 256 : 1;
    for (unsigned second = 0; second < seconds; ++second)
      if (!LineOf(list, first, static_cast<std::uint8_t>(second), 0,
                  shown[second], sizes[second]))
        BuildFails("a line is longer than the C API allows");
    lines.digitAt = PageDigitAt(list, first, 0);
    rendered.facts[op] = FactsOf(in, shown[0], sizes[0], banked);
    rendered.slots[op] = shown[0];
    lines.size = static_cast<std::uint8_t>(sizes[0]);
    // Where the lines for the second bytes first differ.
    std::size_t endAt = LastEndAt;
    for (unsigned second = 1; second < seconds; ++second)
      for (std::size_t i = 0; i < endAt; ++i)
        if (shown[second].text[i] != shown[0].text[i]) {
          endAt = i;
          break;
        }
    if (endAt == LastEndAt) {
      LineEnd end{};
      for (std::size_t i = 0; i < sizeof end.text; ++i)
        end.text[i] = shown[0].text[LastEndAt + i];
      lines.end = Share(rendered, &end, 1);
      continue;
    }
    // Each line is its first bytes, the same for all, and an end; a line
    // may grow by one digit as its second byte grows, no more and not back.
    if (lines.digitAt >= endAt && lines.digitAt != PastLine)
      BuildFails("a line's page digit stands in its end");
    LineEnd ends[256] = {};
    for (unsigned second = 0; second < 256; ++second) {
      for (std::size_t i = endAt + sizeof(LineEnd); i < SlotSize; ++i)
        if (shown[second].text[i] != '\0')
          BuildFails("a line's end is longer than an end holds");
      for (std::size_t i = 0; i < sizeof(LineEnd); ++i)
        ends[second].text[i] = shown[second].text[endAt + i];
    }
    lines.secondMask = 0xFF;
    for (unsigned second = 0; second < 256; ++second) {
      if (sizes[second] == lines.size + 1u && lines.narrowUpTo == 0xFF)
        lines.narrowUpTo = static_cast<std::uint8_t>(second - 1);
      const std::size_t size =
          lines.size + ((second & lines.secondMask) > lines.narrowUpTo);
      if (sizes[second] != size)
        BuildFails("a line's size does not grow as a copy can print it");
    }
    lines.end = Share(rendered, ends, 256);
    lines.endAt = static_cast<std::uint8_t>(endAt);
  }
  return rendered;
}

// A chip's rendered lines with room for exactly the ends they share.
template <std::size_t Count>
constexpr RenderedLines<Count> Exactly(const auto& rendered) {
  RenderedLines<Count> exact{};
  exact.lines = rendered.lines;
  exact.slots = rendered.slots;
  for (std::size_t i = 0; i < Count; ++i) exact.ends[i] = rendered.ends[i];
  exact.endCount = Count;
  exact.twoByte = rendered.twoByte;
  exact.facts = rendered.facts;
  return exact;
}

}  // namespace quolvert::detail
