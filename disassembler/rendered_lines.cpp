#include "rendered_lines.h"

#include "operands.h"
#include "plain_lookup.h"

namespace quolvert::detail {

namespace {

constexpr std::uint8_t PastLine = SlotSize - 1;
// The page digit's store past a line must not touch its newline.
constexpr std::size_t LongestCopied = SlotSize - 2;
// Longer formats are not copied. An escape prints at most three times
// its two characters ("r65535"), which sizes the scratch texts.
constexpr std::size_t LongestFormat = 64;
constexpr std::size_t ScratchSize = 3 * LongestFormat + 1;

// Stores the one line of a first byte whose second byte does not show.
bool Store(const char* text, FirstByteLines& lines,
           std::vector<LineSlot>& slots) {
  const std::size_t size = std::strlen(text);
  if (size > LongestCopied) return false;
  LineSlot& slot = slots.emplace_back();
  std::memcpy(slot.text, text, size);
  slot.text[size] = '\n';
  lines.size = static_cast<std::uint8_t>(size + 1);
  return true;
}

// Finds where the page digit of a %J stands in what format prints with
// fields, or PastLine where the page does not show. False where the page
// changes more than that one digit from its '0' at page 0, which a copy
// with one digit stored cannot print.
bool FindPageDigit(const char* format, const Fields& fields,
                   std::uint8_t& digitAt) {
  char atFirst[ScratchSize], atLast[ScratchSize];
  ExpandFormat(format, fields, 0x000, atFirst);
  ExpandFormat(format, fields, 0xF00, atLast);
  digitAt = PastLine;
  for (std::size_t i = 0; atFirst[i] != '\0'; ++i) {
    if (atFirst[i] == atLast[i]) continue;
    if (digitAt != PastLine || atFirst[i] != '0' || i >= LongestCopied)
      return false;
    digitAt = static_cast<std::uint8_t>(i);
  }
  return true;
}

// Renders the lines of first byte op, whose one entry is entry, onto
// slots; false where a copy cannot print them.
bool RenderEntry(const OpEntry& entry, std::uint8_t op, FirstByteLines& lines,
                 std::vector<LineSlot>& slots) {
  const bool twoByte = lines.length == 2;
  const unsigned word = twoByte ? op * 256u : op;
  const int topBit = twoByte ? 15 : 7;
  // A field that the second byte feeds differs between these two.
  Fields atZero, atFull;
  if (std::strlen(entry.format) > LongestFormat ||
      !FormatIsValid(entry.format) ||
      CollectFields(entry.parseString, word, topBit, atZero) != -1)
    return false;
  CollectFields(entry.parseString, twoByte ? word | 0xFF : word, topBit,
                atFull);
  if (!FindPageDigit(entry.format, atZero, lines.digitAt)) return false;

  const char* hole = nullptr;
  for (const char* cursor = entry.format; *cursor != '\0'; ++cursor) {
    if (*cursor != '%') continue;
    const char letter = FieldOfEscape(*++cursor);
    if (*FieldOf(atZero, letter) == *FieldOf(atFull, letter)) continue;
    if (hole != nullptr) return false;
    hole = cursor - 1;
  }
  char text[ScratchSize];
  if (hole == nullptr) {
    ExpandFormat(entry.format, atZero, 0, text);
    return Store(text, lines, slots);
  }

  // The escape that shows the second byte must end the format, and its
  // field must take all eight bits of the second byte as its lowest: then
  // its value for second byte s is its value for 0, OR s.
  const char escape = hole[1];
  const auto base = unsigned(*FieldOf(atZero, FieldOfEscape(escape)));
  if (hole[2] != '\0' ||
      unsigned(*FieldOf(atFull, FieldOfEscape(escape))) != (base | 0xFF))
    return false;
  char fixed[LongestFormat + 1];
  const auto fixedLength = std::size_t(hole - entry.format);
  std::memcpy(fixed, entry.format, fixedLength);
  fixed[fixedLength] = '\0';
  ExpandFormat(fixed, atZero, 0, text);
  const std::size_t holeAt = std::strlen(text);
  // Each line is made in text and copied whole; the bytes past its newline
  // are never printed.
  std::memset(text + holeAt, 0, sizeof text - holeAt);
  std::uint8_t sizes[256];
  for (unsigned second = 0; second < 256; ++second) {
    const auto size =
        std::size_t(AppendOperand(text + holeAt, escape, base | second) - text);
    if (size > LongestCopied) return false;
    text[size] = '\n';
    sizes[second] = static_cast<std::uint8_t>(size + 1);
    std::memcpy(slots.emplace_back().text, text, SlotSize);
  }
  // A line that shows the second byte may grow by one digit as it grows,
  // no more and not back.
  lines.secondMask = 0xFF;
  lines.size = sizes[0];
  for (unsigned second = 0; second < 256; ++second) {
    if (sizes[second] == lines.size + 1 && lines.narrowUpTo == 0xFF)
      lines.narrowUpTo = static_cast<std::uint8_t>(second - 1);
    if (sizes[second] != LineSize(lines, std::uint8_t(second))) return false;
  }
  return true;
}

}  // namespace

RenderedLines RenderLines(std::span<const OpEntry> table) {
  RenderedLines rendered{};
  bool twoByte[256];
  for (unsigned op = 0; op < 256; ++op) {
    FirstByteLines& lines = rendered.lines[op];
    lines = {static_cast<std::uint16_t>(rendered.slots.size()),
             0,
             1,
             0,
             0xFF,
             PastLine};
    const OpEntry* match = nullptr;
    int matches = 0;
    for (const OpEntry& entry : table)
      if ((op & entry.mask) == entry.value) match = &entry, ++matches;
    bool copyable = true;
    if (match == nullptr) {
      char text[SlotSize];
      WriteDb(text, static_cast<std::uint8_t>(op));
      Store(text, lines, rendered.slots);
    } else {
      lines.length = match->twoByte != 0 ? 2 : 1;
      const std::size_t used = rendered.slots.size();
      copyable =
          matches == 1 && RenderEntry(*match, static_cast<std::uint8_t>(op),
                                      lines, rendered.slots);
      if (!copyable) rendered.slots.resize(used);
    }
    if (!copyable) rendered.uncopyable.push_back(static_cast<std::uint8_t>(op));
    twoByte[op] = lines.length == 2;
  }
  rendered.twoByte = TwoByteTablesOf(twoByte);
  return rendered;
}

}  // namespace quolvert::detail
