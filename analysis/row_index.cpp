#include "row_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <span>

namespace quolvert::detail::analysis {

namespace {

// A row of text holds a string whole, up to its terminating 0, as far as
// its bytes and their quoted text take this many characters, fewer where
// the row has a label or notes, so that any row stays within 256; asm48,
// asmx and uz80as all take a .db line of that many bytes.
constexpr std::size_t TextRowWidth = 112, NotedTextRowWidth = 72;

}  // namespace

bool IsListed(const quolvert_analysis& a, std::size_t pc) {
  return pc < a.reach && (a.state[pc] & Listed) != 0;
}

unsigned SizeAt(const quolvert_analysis& a, std::size_t pc) {
  return FirstByteAt(a, pc).size;
}

// The comment lines that the control gave the address of pc, and the one
// that ends its line, or nullptr.
std::span<const control::Comment> CommentLinesAt(const quolvert_analysis& a,
                                                 std::size_t pc) {
  if (a.given == nullptr || pc >= a.reach) return {};
  const auto lines = control::ViewOf(*a.given).lines;
  const unsigned address = AddressOf(a.origin, pc);
  const auto by = [](const control::Comment& c, unsigned at) {
    return c.address < at;
  };
  const auto first = std::lower_bound(lines.begin(), lines.end(), address, by);
  // Searched, not walked: an address may have tens of thousands of lines.
  const auto last = std::upper_bound(
      first, lines.end(), address,
      [](unsigned at, const control::Comment& c) { return at < c.address; });
  return {first, last};
}

const control::Comment* EndCommentAt(const quolvert_analysis& a,
                                     std::size_t pc) {
  if (a.given == nullptr || pc >= a.reach) return nullptr;
  const auto ends = control::ViewOf(*a.given).ends;
  const unsigned address = AddressOf(a.origin, pc);
  const auto found = std::lower_bound(
      ends.begin(), ends.end(), address,
      [](const control::Comment& c, unsigned at) { return c.address < at; });
  return found != ends.end() && found->address == address ? &*found : nullptr;
}

namespace {

// Whether the control gave pc a comment of either kind.
bool HasRemarks(const quolvert_analysis& a, std::size_t pc) {
  if (a.given == nullptr) return false;
  return !CommentLinesAt(a, pc).empty() || EndCommentAt(a, pc) != nullptr;
}

// The format in which the data at pc is written: a QUOLVERT_FORMAT_ value,
// the control's where it gave one, else what the trace found.
unsigned FormatOf(const quolvert_analysis& a, std::size_t pc) {
  static_assert(static_cast<unsigned>(control::Format::Addresses) ==
                QUOLVERT_FORMAT_ADDRESSES);
  if (pc >= a.reach) return QUOLVERT_FORMAT_BYTES;
  if (a.format != nullptr && a.format[pc] != 0)
    return (a.format[pc] & ~WordStart) - 1u;
  if ((a.marks[pc] & Entry) != 0) return QUOLVERT_FORMAT_ENTRIES;
  if ((a.marks[pc] & Text) != 0) return QUOLVERT_FORMAT_TEXT;
  return QUOLVERT_FORMAT_BYTES;
}

}  // namespace

// The vectors that the trace left alone at pc, as bits of the chip's list.
unsigned SkippedAt(const quolvert_analysis& a, std::size_t pc) {
  if (a.skippedVectors == 0) return 0;
  unsigned skipped = 0;
  for (unsigned i = 0; i < a.chip->vectorCount; ++i)
    if ((a.skippedVectors >> i & 1u) != 0 &&
        PositionOf(a, a.chip->vectors[i]) == pc)
      skipped |= 1u << i;
  return skipped;
}

// Whether a path reached pc and ended there, the byte not run.
bool EndsAPath(const quolvert_analysis& a, std::size_t pc) {
  return (a.state[pc] & Reached) != 0 && (a.state[pc] & Code) == 0;
}

// A vector is left alone only where it is an operand byte.
bool HasNotes(const quolvert_analysis& a, std::size_t pc) {
  return pc < a.reach &&
         (a.labelKinds[pc] != 0 || EndsAPath(a, pc) ||
          ((a.state[pc] & Operand) != 0 && SkippedAt(a, pc) != 0));
}

namespace {

// Whether a row notes something at pc, inside the listed instruction
// before it: an instruction that begins there too, or a label. A word's
// target alone says nothing there: no label stands inside an instruction,
// and the word names the address itself.
bool HasInsideNotes(const quolvert_analysis& a, std::size_t pc) {
  if (pc >= a.reach) return false;
  if (a.labelKinds[pc] == QUOLVERT_LABEL_WORD)
    return (a.state[pc] & Code) != 0 || EndsAPath(a, pc) ||
           ((a.state[pc] & Operand) != 0 && SkippedAt(a, pc) != 0);
  return (a.state[pc] & Code) != 0 || HasNotes(a, pc);
}

}  // namespace

// Whether the addresses wrap past $FFFF to $0000 at pc.
bool WrapsAt(const quolvert_analysis& a, std::size_t pc) {
  return pc > 0 && AddressOf(a.origin, pc) == 0;
}

namespace {

bool IsWords(unsigned format) {
  return format == QUOLVERT_FORMAT_WORDS || format == QUOLVERT_FORMAT_ADDRESSES;
}

// Whether a word of a control's range of words begins at pc.
bool StartsWord(const quolvert_analysis& a, std::size_t pc) {
  return a.format != nullptr && pc < a.reach && (a.format[pc] & WordStart) != 0;
}

// Whether the word of format from first is whole: both its bytes data of
// its range, no listed instruction's, and nothing begins at its second.
bool WholeWord(const quolvert_analysis& a, std::size_t first, unsigned format) {
  const std::size_t next = first + 1;
  return StartsWord(a, first) && next < a.reach &&
         FormatOf(a, next) == format && !StartsWord(a, next) &&
         !IsCode(a, first) && !IsCode(a, next) && !HasNotes(a, next) &&
         !HasRemarks(a, next);
}

// The format that a row through pc writes it in: a byte of words that is
// not in a whole word, as its range counts them, is written as bytes, and
// runs on with them as a control's b would.
unsigned RowFormatAt(const quolvert_analysis& a, std::size_t pc) {
  const unsigned format = FormatOf(a, pc);
  if (!IsWords(format)) return format;
  const unsigned bytes = QUOLVERT_FORMAT_BYTES;
  if (StartsWord(a, pc)) return WholeWord(a, pc, format) ? format : bytes;
  if (pc == 0 || FormatOf(a, pc - 1) != format) return bytes;
  return WholeWord(a, pc - 1, format) ? format : bytes;
}

// Whether a data row may not run on through pc: it begins a listed
// instruction, is noted or commented, or is written in another format.
bool EndsData(const quolvert_analysis& a, std::size_t pc, unsigned format) {
  return IsListed(a, pc) || HasNotes(a, pc) || HasRemarks(a, pc) ||
         RowFormatAt(a, pc) != format;
}

}  // namespace

// The bytes of the data row from pc: up to DataRowBytes, and not past the
// next address that is a multiple of it, or a byte where data ends, or the
// positions that the trace covers. Words go whole, a row of them up to
// DataRowBytes; a word that cannot is a row of its first byte alone.
std::size_t DataCount(const quolvert_analysis& a, std::size_t pc) {
  // Past what the trace covers, nothing ends data but the alignment.
  if (pc >= a.reach)
    return std::min(DataRowBytes - (a.origin + pc) % DataRowBytes, a.size - pc);
  const std::size_t end = a.reach;
  const unsigned format = RowFormatAt(a, pc);
  if (IsWords(format) && StartsWord(a, pc)) {
    std::size_t count = 2;
    while (count < DataRowBytes && pc + count + 1 < end &&
           StartsWord(a, pc + count) && !EndsData(a, pc + count, format))
      count += 2;
    return count;
  }
  if (format == QUOLVERT_FORMAT_TEXT) {
    // Each byte is "$XX," and its character quoted: one, or an escape.
    const auto width = [&](std::size_t at) -> std::size_t {
      const unsigned c = a.bytes[at];
      return 4 + (c == '"' || c == '\\' ? 2 : c - 0x20u < 0x5Fu ? 1 : 4);
    };
    const std::size_t room =
        a.labelKinds[pc] != 0 || HasNotes(a, pc) || HasRemarks(a, pc)
            ? NotedTextRowWidth
            : TextRowWidth;
    std::size_t count = 1, used = width(pc);
    while (a.bytes[pc + count - 1] != 0 && pc + count < end &&
           used + width(pc + count) <= room && !EndsData(a, pc + count, format))
      used += width(pc + count++);
    return count;
  }
  std::size_t count = 1;
  while (count < DataRowBytes && pc + count < end &&
         (a.origin + pc + count) % DataRowBytes != 0 &&
         !EndsData(a, pc + count, format))
    ++count;
  return count;
}

// The format that the data row from pc of count bytes is written in:
// words only where it holds whole ones.
unsigned RowFormat(const quolvert_analysis& a, std::size_t pc,
                   std::size_t count) {
  const unsigned format = RowFormatAt(a, pc);
  const bool words =
      format == QUOLVERT_FORMAT_WORDS || format == QUOLVERT_FORMAT_ADDRESSES;
  if (words && count % 2 != 0) return QUOLVERT_FORMAT_BYTES;
  return format;
}

// Whether a row begins at pc: a listed instruction's, or data's where it
// is noted, not inside a listed instruction; a label there can stand.
bool RowBegins(const quolvert_analysis& a, std::size_t pc) {
  if (pc >= a.reach) return false;
  if (IsListed(a, pc)) return true;
  if (pc > 0 && IsListed(a, pc - 1) && SizeAt(a, pc - 1) == 2) return false;
  return HasNotes(a, pc) || HasRemarks(a, pc);
}

bool IndexRows(quolvert_analysis& a) {
  // The control's comment lines before the row at pc, of its address and,
  // for an instruction of two bytes, of its second's: as many as a row's
  // line number counts, the last of them saying what is left out.
  const auto comments = [&](std::size_t pc, auto emit) {
    std::size_t count = CommentLinesAt(a, pc).size();
    if (IsListed(a, pc) && SizeAt(a, pc) == 2)
      count += CommentLinesAt(a, pc + 1).size();
    for (std::size_t i = 0; i < count && i < MostCommentRows; ++i)
      emit(pc, QUOLVERT_ROW_COMMENT, i, 0);
  };
  const auto walk = [&](auto emit) {
    emit(0, QUOLVERT_ROW_ORG, 0, 0);
    std::size_t pc = 0;
    while (pc < a.reach) {
      if (WrapsAt(a, pc)) emit(pc, QUOLVERT_ROW_ORG, 0, 0);
      comments(pc, emit);
      if (IsListed(a, pc)) {
        emit(pc, QUOLVERT_ROW_CODE, 0, 0);
        const std::size_t size = SizeAt(a, pc);
        if (size == 2 && HasInsideNotes(a, pc + 1))
          emit(pc + 1, QUOLVERT_ROW_NOTE, 0, 0);
        pc += size;
      } else {
        const std::size_t count = DataCount(a, pc);
        emit(pc, QUOLVERT_ROW_DATA, 0, count);
        pc += count;
      }
    }
    return pc;
  };
  // One walk, into room that doubles: a data row's bytes cost more to
  // count than its room.
  std::size_t room = a.reach / DataRowBytes + 64;
  a.rows = static_cast<RowStart*>(std::malloc(room * sizeof(RowStart)));
  bool full = a.rows == nullptr;
  a.tailAt = walk(
      [&](std::size_t pc, unsigned kind, std::size_t line, std::size_t bytes) {
        if (full) return;
        if (a.rowCount == room) {
          void* more = std::realloc(a.rows, 2 * room * sizeof(RowStart));
          if (more == nullptr) {
            full = true;
            return;
          }
          a.rows = static_cast<RowStart*>(more);
          room *= 2;
        }
        a.rows[a.rowCount++] = {
            static_cast<std::uint32_t>(pc), static_cast<std::uint16_t>(line),
            static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(bytes)};
      });
  return !full;
}

std::size_t CountRows(const quolvert_analysis& a) {
  // and a .org and a label for each name that operands use, and the .end
  return a.rowCount + Tail{a}.Rows() + 2 * a.symbolUseCount + 1;
}

std::size_t RowHolding(const quolvert_analysis& a, std::size_t pc) {
  if (pc >= a.tailAt) {
    const Tail tail{a};
    return a.rowCount + tail.RowOfChunk(tail.ChunkOf(pc));
  }
  // The last row that starts at or before pc, back past notes.
  std::size_t low = 0, high = a.rowCount - 1;
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (a.rows[middle].pc <= pc)
      low = middle;
    else
      high = middle - 1;
  }
  while (low > 0 && (a.rows[low].kind == QUOLVERT_ROW_NOTE ||
                     a.rows[low].kind == QUOLVERT_ROW_ORG))
    --low;
  return low;
}

unsigned FormatAt(const quolvert_analysis& a, std::size_t pc) {
  return FormatOf(a, pc);
}

bool BeginsRow(const quolvert_analysis& a, std::size_t pc) {
  return RowBegins(a, pc);
}

unsigned DataRowAt(const quolvert_analysis& a, std::size_t pc,
                   std::size_t& count) {
  count = DataCount(a, pc);
  return RowFormat(a, pc, count);
}

bool IsCode(const quolvert_analysis& a, std::size_t pc) {
  return IsListed(a, pc) ||
         (pc > 0 && IsListed(a, pc - 1) && SizeAt(a, pc - 1) == 2);
}

}  // namespace quolvert::detail::analysis
