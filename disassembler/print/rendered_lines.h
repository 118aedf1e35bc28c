#pragma once

#include <quolvert/quolvert.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "line_sizes.h"
#include "printer.h"

// Every line that a chip's instructions print, rendered from the printer at
// build time, so that printing one is a copy: one line for each first byte,
// and where the second byte shows, its text in a row of 256 that the lines
// of like operands share. Lines are rendered for page 0; a jump's page
// digit goes in as it is copied. Beside them, each first byte's record for
// second byte 0 at address 0, which a record of it is copied from. A few
// KiB a chip, so that a small ROM's run touches few pages of them.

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

static_assert(sizeof(quolvert_insn) == 32 &&
                  offsetof(quolvert_insn, text) == 16 &&
                  sizeof(quolvert_insn::text) == SlotSize,
              "a record is its first byte's facts and a slot's line");

// What a listing and the records copy from.
struct LineTables {
  // One for each first byte.
  const FirstByteLines* lines;
  // The line of each first byte, for second byte 0.
  const LineSlot* slots;
  const LineEnd* ends;
  // 1 for a first byte that begins a two-byte instruction, else 0.
  const std::uint8_t* twoByte;
  // The record of each first byte, for second byte 0 at address 0.
  const quolvert_insn* records;
  // What each first byte begins.
  const FirstByte* firstBytes;
};

// The rendered lines of one chip, with room for capacity ends.
template <std::size_t Capacity>
struct RenderedLines {
  std::array<FirstByteLines, 256> lines{};
  std::array<LineSlot, 256> slots{};
  std::array<LineEnd, Capacity> ends{};
  std::size_t endCount = 0;
  std::array<std::uint8_t, 256> twoByte{};
  std::array<quolvert_insn, 256> records{};
  // Where each shared row of 256 ends begins, while they are rendered.
  std::array<std::uint16_t, 64> rowsAt{};
  std::size_t rowCount = 0;

  constexpr LineTables View(const FirstByte* firstBytes) const {
    return {lines.data(),   slots.data(),   ends.data(),
            twoByte.data(), records.data(), firstBytes};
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

// A line with its newline, padded with zeros to a slot, and its size;
// false where it would not fit one with room for the page digit's store
// past it.
constexpr bool SlotOf(const Instruction& in, LineSlot& slot, std::size_t& size,
                      LineParts* parts = nullptr) {
  char text[32];
  char* end = Print(in, text, nullptr, parts);
  size = static_cast<std::size_t>(end - text) + 1;
  if (size > LongestLine + 1) return false;
  slot = {};
  for (std::size_t i = 0; i + 1 < size; ++i) slot.text[i] = text[i];
  slot.text[size - 1] = '\n';
  return true;
}

constexpr bool LineOf(const ChipList& list, std::uint8_t first,
                      std::uint8_t second, std::uint16_t address,
                      LineSlot& slot, std::size_t& size,
                      LineParts* parts = nullptr) {
  return SlotOf(Decode(list, first, second, address), slot, size, parts);
}

constexpr bool SameEnds(const LineEnd& a, const LineEnd& b) {
  for (std::size_t i = 0; i < sizeof a.text; ++i)
    if (a.text[i] != b.text[i]) return false;
  return true;
}

// The 256 lines that a two-byte first byte prints, one for each second
// byte: where they first differ, the ends from there, and their sizes.
struct SecondByteLines {
  std::uint8_t endAt = LastEndAt;
  std::uint8_t size = 0;
  std::uint8_t narrowUpTo = 0xFF;
  bool shown = false;
  LineEnd ends[256] = {};
};

// The lines of instruction in (its second byte set to each of the 256) at
// address 0; a line longer than the C API allows, or one that grows other
// than by one digit as the second byte grows, fails the build.
constexpr SecondByteLines RenderSeconds(const Instruction& in) {
  SecondByteLines lines{};
  LineSlot shown[256] = {};
  std::size_t sizes[256] = {};
  for (unsigned second = 0; second < 256; ++second)
    if (!SlotOf(DecodeRow(*in.row, *in.entry, in.bytes[0],
                          static_cast<std::uint8_t>(second), 0),
                shown[second], sizes[second]))
      BuildFails("a line is longer than the C API allows");
  lines.size = static_cast<std::uint8_t>(sizes[0]);
  std::size_t endAt = LastEndAt;
  for (unsigned second = 1; second < 256; ++second)
    for (std::size_t i = 0; i < endAt; ++i)
      if (shown[second].text[i] != shown[0].text[i]) {
        endAt = i;
        break;
      }
  lines.endAt = static_cast<std::uint8_t>(endAt);
  lines.shown = endAt != LastEndAt;
  if (!lines.shown) return lines;
  for (unsigned second = 0; second < 256; ++second) {
    for (std::size_t i = endAt + sizeof(LineEnd); i < SlotSize; ++i)
      if (shown[second].text[i] != '\0')
        BuildFails("a line's end is longer than an end holds");
    for (std::size_t i = 0; i < sizeof(LineEnd); ++i)
      lines.ends[second].text[i] = shown[second].text[endAt + i];
  }
  // A line may grow by one digit as its second byte grows, no more and not
  // back.
  for (unsigned second = 0; second < 256; ++second) {
    if (sizes[second] == lines.size + 1u && lines.narrowUpTo == 0xFF)
      lines.narrowUpTo = static_cast<std::uint8_t>(second - 1);
    const std::size_t size = lines.size + (second > lines.narrowUpTo);
    if (sizes[second] != size)
      BuildFails("a line's size does not grow as a copy can print it");
  }
  return lines;
}

// Each two-byte row's 256 lines, rendered once for the row's lowest first
// byte, whatever chip has it: every first byte of the row shares them where
// its lines agree (see Agrees).
template <std::size_t N>
constexpr std::array<SecondByteLines, N> RenderRows(
    const OpRow (&rows)[N], const std::array<OpEntry, N>& entries) {
  std::array<SecondByteLines, N> rendered{};
  for (std::size_t i = 0; i < N; ++i) {
    const OpEntry& entry = entries[i];
    if (entry.twoByte == 0) continue;
    rendered[i] = RenderSeconds(DecodeRow(rows[i], entry, entry.value, 0, 0));
  }
  return rendered;
}

// Second bytes at which each of a byte's hexadecimal and decimal digits
// changes, and both of its ends.
inline constexpr std::uint8_t Probes[] = {0x01, 0x09, 0x0A, 0x0F, 0x10, 0x63,
                                          0x64, 0x7F, 0x80, 0x99, 0xA0, 0xFF};

// Whether the lines of in's first byte are its slot up to endAt and the
// row's ends from there, at the probes and at the second byte from which a
// line grows: then its row's ends are its own. Where they are not, its 256
// lines are rendered for it alone.
constexpr bool Agrees(const Instruction& in, const LineSlot& slot,
                      std::size_t endAt, const SecondByteLines& row) {
  const auto agreesAt = [&](std::uint8_t second) {
    LineSlot line{};
    std::size_t size = 0;
    if (!SlotOf(DecodeRow(*in.row, *in.entry, in.bytes[0], second, 0), line,
                size))
      return false;
    if (size !=
        row.size + (second > row.narrowUpTo ? 1u : 0u) + (endAt - row.endAt))
      return false;
    for (std::size_t i = 0; i < SlotSize; ++i) {
      const char want = i < endAt ? slot.text[i]
                        : i < endAt + sizeof(LineEnd)
                            ? row.ends[second].text[i - endAt]
                            : '\0';
      if (line.text[i] != want) return false;
    }
    return true;
  };
  if (endAt < row.endAt || endAt > LastEndAt) return false;
  for (const std::uint8_t second : Probes)
    if (!agreesAt(second)) return false;
  return row.narrowUpTo == 0xFF ||
         (agreesAt(row.narrowUpTo) &&
          agreesAt(static_cast<std::uint8_t>(row.narrowUpTo + 1)));
}

template <std::size_t Capacity>
constexpr std::uint16_t Append(RenderedLines<Capacity>& rendered,
                               const LineEnd* from, std::size_t count) {
  const std::size_t at = rendered.endCount;
  if (at + count > Capacity) BuildFails("more line ends than room for them");
  for (std::size_t i = 0; i < count; ++i) rendered.ends[at + i] = from[i];
  rendered.endCount += count;
  return static_cast<std::uint16_t>(at);
}

// The index of the end equal to end, appended where there is none yet.
template <std::size_t Capacity>
constexpr std::uint16_t ShareEnd(RenderedLines<Capacity>& rendered,
                                 const LineEnd& end) {
  for (std::size_t at = 0; at < rendered.endCount; ++at)
    if (SameEnds(rendered.ends[at], end)) return static_cast<std::uint16_t>(at);
  return Append(rendered, &end, 1);
}

// The index of a row of 256 ends equal to those at from, appended where
// there is none yet: like operands share their row. Only rows are compared
// with rows.
template <std::size_t Capacity>
constexpr std::uint16_t ShareRow(RenderedLines<Capacity>& rendered,
                                 const LineEnd* from) {
  for (std::size_t row = 0; row < rendered.rowCount; ++row) {
    const std::uint16_t at = rendered.rowsAt[row];
    bool same = true;
    for (std::size_t i = 0; same && i < 256; ++i)
      same = SameEnds(rendered.ends[at + i], from[i]);
    if (same) return at;
  }
  if (rendered.rowCount == rendered.rowsAt.size())
    BuildFails("more rows of ends than room for them");
  const std::uint16_t at = Append(rendered, from, 256);
  rendered.rowsAt[rendered.rowCount++] = at;
  return at;
}

// Where the page digit stands in the line of in, whose slot at page 0 is
// slot: where it and the line at page F differ, in one '0' alone.
constexpr std::uint8_t PageDigitAt(Instruction in, const LineSlot& slot) {
  LineSlot atLast{};
  std::size_t size = 0;
  in.address = 0xF00;
  SlotOf(in, atLast, size);
  std::uint8_t digitAt = PastLine;
  for (std::size_t i = 0; i < SlotSize; ++i) {
    if (slot.text[i] == atLast.text[i]) continue;
    if (digitAt != PastLine || slot.text[i] != '0' || atLast.text[i] != 'F')
      BuildFails("a line's page shows in more than one digit");
    digitAt = static_cast<std::uint8_t>(i);
  }
  return digitAt;
}

// The record of first for second byte 0 at address 0, its text the slot's.
constexpr quolvert_insn RecordOf(const FirstByte& facts, std::uint8_t first,
                                 const LineSlot& slot, std::size_t size,
                                 const LineParts& parts) {
  quolvert_insn record{};
  record.size = facts.size;
  record.bytes[0] = first;
  record.cycles = facts.cycles;
  record.flow = facts.flow;
  record.flags = facts.flags;
  record.bank = facts.bank;
  record.mnemonic_length = parts.mnemonicLength;
  record.operands_at = parts.operandsAt;
  record.target_at = parts.targetAt;
  record.target_length = parts.targetLength;
  record.length = static_cast<std::uint8_t>(size - 1);
  for (std::size_t i = 0; i + 1 < size; ++i) record.text[i] = slot.text[i];
  return record;
}

}  // namespace render

// Renders the lines of every first byte of a chip's list from the printer,
// with rowLines, each of the list's rows' lines from RenderRows; a line that
// a copy cannot print, or one longer than the C API's 13 characters, fails
// the build.
template <std::size_t Capacity>
constexpr RenderedLines<Capacity> RenderLines(
    const ChipList& list, const render::SecondByteLines* rowLines) {
  using namespace render;
  RenderedLines<Capacity> rendered{};
  for (unsigned op = 0; op < 256; ++op) {
    const auto first = static_cast<std::uint8_t>(op);
    FirstByteLines& lines = rendered.lines[op];
    const FirstByte& facts = list.firstBytes[op];
    lines = {0, 0, facts.size, 0, 0xFF, PastLine, LastEndAt};
    rendered.twoByte[op] = facts.size == 2;
    const Instruction in = Decode(list, first, 0, 0);
    LineSlot slot{};
    std::size_t size = 0;
    LineParts parts{};
    if (!SlotOf(in, slot, size, &parts))
      BuildFails("a line is longer than the C API allows");
    lines.digitAt = PageDigitAt(in, slot);
    lines.size = static_cast<std::uint8_t>(size);
    rendered.slots[op] = slot;
    rendered.records[op] = RecordOf(facts, first, slot, size, parts);
    const SecondByteLines* seconds = nullptr;
    SecondByteLines own{};
    if (facts.size == 2) {
      const SecondByteLines& row = rowLines[facts.row - 1];
      const std::size_t endAt = row.endAt + (size - row.size);
      if (row.shown && Agrees(in, slot, endAt, row)) {
        seconds = &row;
        lines.endAt = static_cast<std::uint8_t>(endAt);
      } else {
        own = RenderSeconds(in);
        seconds = &own;
        lines.endAt = own.endAt;
      }
    }
    if (seconds == nullptr || !seconds->shown) {
      LineEnd end{};
      for (std::size_t i = 0; i < sizeof end.text; ++i)
        end.text[i] = slot.text[LastEndAt + i];
      lines.end = ShareEnd(rendered, end);
      lines.endAt = LastEndAt;
      continue;
    }
    if (lines.digitAt >= lines.endAt && lines.digitAt != PastLine)
      BuildFails("a line's page digit stands in its end");
    lines.secondMask = 0xFF;
    lines.narrowUpTo = seconds->narrowUpTo;
    lines.end = ShareRow(rendered, seconds->ends);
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
  exact.records = rendered.records;
  return exact;
}

}  // namespace quolvert::detail
