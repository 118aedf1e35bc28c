#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "analysis.h"
#include "print/chip_lines.h"
#include "print/hex_text.h"
#include "print/printer.h"
#include "print/records.h"
#include "print/where.h"

// The annotated listing as rows: the bytes in the order they stand, each
// reached instruction that does not begin inside the one before it as a
// row of its own, every other byte in data rows of up to eight, with
// labels in column 0 and comments that give each row's address and bytes
// and each label's cross-references. Nothing in it but labels, .org, .db,
// ';' comments and the flat listing's instructions, so that an assembler
// takes it back to the same bytes:
//
//         .org $0000
// L0000:  jmp  L0010           ; 0000  04 10   reset
//         nop                  ; 0002  00
//
// Each row's text comes with spans that say where its parts stand, so that
// no front end reads them back from the text.

namespace quolvert::detail::analysis {

namespace {

constexpr std::size_t TextColumn = 8;
constexpr std::size_t CommentColumn = 29;
// References listed on one row; the rest are counted.
constexpr std::size_t RefsShown = 8;
// A data row's most bytes; rows also end at addresses that are multiples
// of it, so that data lines up.
constexpr std::size_t DataRowBytes = 8;

// A row as it is built, with its spans. No row comes near the room.
struct Line {
  quolvert_row& row;
  char* end;

  explicit Line(quolvert_row& to) : row(to), end(to.text) {}

  std::size_t Size() const { return static_cast<std::size_t>(end - row.text); }
  void Put(char c) { *end++ = c; }
  void Put(std::string_view s) {
    std::memcpy(end, s.data(), s.size());
    end += s.size();
  }
  void Hex2(unsigned value) {
    end[0] = HexDigits[value >> 4 & 0xF];
    end[1] = HexDigits[value & 0xF];
    end += 2;
  }
  void Hex4(unsigned value) {
    Hex2(value >> 8 & 0xFF);
    Hex2(value & 0xFF);
  }
  // ",$XX" for each of count bytes, without the first's ','. A local
  // pointer, as the char stores could change end for all the compiler knows.
  void Bytes(const std::uint8_t* bytes, std::size_t count) {
    char* out = end;
    for (std::size_t i = 0; i < count; ++i) {
      out[0] = ',';
      out[1] = '$';
      out[2] = HexDigits[bytes[i] >> 4];
      out[3] = HexDigits[bytes[i] & 0xF];
      out += 4;
    }
    end = out;
  }
  void Decimal(unsigned value) { end = AppendDecimal(end, value); }
  // Blanks up to column, or one where the text already reaches it.
  void PadTo(std::size_t column) {
    const std::size_t size = Size();
    const std::size_t blanks = size < column ? column - size : 1;
    std::memset(end, ' ', blanks);
    end += blanks;
  }
  // A span of kind, length characters from start.
  void SpanAt(unsigned kind, std::size_t start, std::size_t length,
              std::size_t pc = 0) {
    if (row.span_count == QUOLVERT_ROW_SPANS) return;
    quolvert_span& span = row.spans[row.span_count++];
    span.pc = pc;
    span.start = static_cast<std::uint16_t>(start);
    span.length = static_cast<std::uint16_t>(length);
    span.kind = static_cast<std::uint16_t>(kind);
  }
  // The span of kind from start to the end so far.
  void Span(unsigned kind, std::size_t start, std::size_t pc = 0) {
    SpanAt(kind, start, Size() - start, pc);
  }
  // The comment from here to the row's end: its ';' and a blank.
  void BeginComment() {
    comment = row.span_count;
    SpanAt(QUOLVERT_SPAN_COMMENT, Size(), 0);
    Put("; ");
  }
  void Finish() {
    *end = '\0';
    row.length = static_cast<std::uint16_t>(Size());
    if (comment < QUOLVERT_ROW_SPANS && comment < row.span_count) {
      quolvert_span& span = row.spans[comment];
      span.length = static_cast<std::uint16_t>(Size() - span.start);
    }
  }

  std::size_t comment = QUOLVERT_ROW_SPANS;
};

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
  auto last = first;
  while (last != lines.end() && last->address == address) ++last;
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

// The table found at pc, its first byte, a jump table's before one read;
// or nullptr.
const TableUse* TableFrom(const quolvert_analysis& a, std::size_t pc) {
  const TableUse* found = nullptr;
  for (std::size_t i = 0; i < a.tableCount; ++i) {
    const TableUse& use = a.tables[i];
    if (use.count == 0 || use.first != pc) continue;
    if (found == nullptr || (use.jumps && !found->jumps)) found = &use;
  }
  return found;
}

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

void Separate(Line& line, bool& any) {
  if (any) line.Put("; ");
  any = true;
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

// Why the path that reached pc ended there.
void PutPathEnd(const quolvert_analysis& a, std::size_t pc, Line& line,
                bool& any) {
  Separate(line, any);
  const FirstByte& first = FirstByteAt(a, pc);
  const std::uint16_t address = AddressOf(a.origin, pc);
  if ((a.state[pc] & DataHint) != 0) {
    line.Put("a path ends here: given as data");
  } else if (first.flow == QUOLVERT_FLOW_DATA) {
    line.Put("a path ends here: no instruction begins with this byte");
  } else if (!SecondByteFollows(address)) {
    line.Put("a path ends here: the chip would fetch the second byte from $");
    line.Hex4(AddressAfter(address, 1));
  } else {
    line.Put("a path ends here: the second byte is past the end");
  }
}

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

// Whether the addresses wrap past $FFFF to $0000 at pc.
bool WrapsAt(const quolvert_analysis& a, std::size_t pc) {
  return pc > 0 && AddressOf(a.origin, pc) == 0;
}

Instruction DecodeAt(const quolvert_analysis& a, std::size_t pc) {
  const std::uint8_t second = SizeAt(a, pc) == 2 ? a.bytes[pc + 1] : 0;
  return Decode(a.chip->list, a.bytes[pc], second, AddressOf(a.origin, pc));
}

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
  return StartsWord(a, first) && next < a.reach && FormatOf(a, next) == format &&
         !StartsWord(a, next) && !IsCode(a, first) && !IsCode(a, next) &&
         !HasNotes(a, next) && !HasRemarks(a, next);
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

// The bytes of the data row from pc: up to DataRowBytes, and not past the
// next address that is a multiple of it, or a byte where data ends, or the
// positions that the trace covers. Words go whole, a row of them up to
// DataRowBytes; a word that cannot is a row of its first byte alone.
std::size_t DataCount(const quolvert_analysis& a, std::size_t pc) {
  // Past what the trace covers, nothing ends data but the alignment.
  if (pc >= a.reach)
    return std::min(DataRowBytes - (a.origin + pc) % DataRowBytes,
                    a.size - pc);
  const std::size_t end = a.reach;
  const unsigned format = RowFormatAt(a, pc);
  if (IsWords(format) && StartsWord(a, pc)) {
    std::size_t count = 2;
    while (count < DataRowBytes && pc + count + 1 < end &&
           StartsWord(a, pc + count) && !EndsData(a, pc + count, format))
      count += 2;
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

// The name of the label at pc: the control's, else L and its address.
void PutName(const quolvert_analysis& a, std::size_t pc, Line& line) {
  if (const control::Label* name = NameOf(a, AddressOf(a.origin, pc))) {
    line.Put(std::string_view(name->spelled, name->spelledLength));
    return;
  }
  line.Put('L');
  line.Hex4(AddressOf(a.origin, pc));
}

// Where address is named in an operand: the label of a row that begins
// there, else the address, the 12 bits a jmp or call holds where jumps.
// Past 4 KiB a jmp's or call's label is taken "& $FFF". A span of kind
// names the label's position.
void PutTargetName(const quolvert_analysis& a, unsigned address, bool jumps,
                   Line& line, unsigned kind) {
  const std::size_t pc = PositionOf(a, address);
  const std::size_t start = line.Size();
  if (!RowBegins(a, pc) || a.labelKinds[pc] == 0) {
    line.Put('$');
    line.Hex4(jumps ? address & 0xFFFu : address & 0xFFFFu);
    return;
  }
  PutName(a, pc, line);
  line.Span(kind, start, pc);
  if (jumps && address > 0xFFF) line.Put(" & $FFF");
}

// The targets of the listed instruction at pc, in the order of the trace
// states it was reached in, each once: for a jmp or call one for each bank
// it was reached with, for a conditional jump its own.
struct Targets {
  unsigned addresses[4];
  std::size_t count = 0;
};

Targets TargetsOf(const quolvert_analysis& a, std::size_t pc) {
  const Step step = StepAt(a, pc);
  Targets targets;
  if (step.flow != QUOLVERT_FLOW_JUMP && step.flow != QUOLVERT_FLOW_CALL) {
    targets.addresses[targets.count++] = step.target;
    return targets;
  }
  for (unsigned state = 0; state < 4; ++state) {
    if ((a.state[pc] & (1u << state)) == 0) continue;
    const unsigned to = JumpTarget(a, step, state);
    if (std::find(targets.addresses, targets.addresses + targets.count, to) ==
        targets.addresses + targets.count)
      targets.addresses[targets.count++] = to;
  }
  if (targets.count == 0) targets.addresses[targets.count++] = step.target;
  return targets;
}

// The target that the row shows: the first that is a listed instruction,
// else the first.
unsigned ShownTarget(const quolvert_analysis& a, const Targets& targets) {
  for (std::size_t i = 0; i < targets.count; ++i)
    if (IsListed(a, PositionOf(a, targets.addresses[i])))
      return targets.addresses[i];
  return targets.addresses[0];
}

// The control's comment at the end of pc's line, first among the notes.
void PutEndComment(const quolvert_analysis& a, std::size_t pc, Line& line,
                   bool& any) {
  const control::Comment* comment = EndCommentAt(a, pc);
  if (comment == nullptr) return;
  Separate(line, any);
  const std::size_t start = line.Size();
  line.Put(std::string_view(comment->text, comment->length));
  line.Span(QUOLVERT_SPAN_REMARK, start);
}

// A place the comment names, as $XXXX, with a span to it.
void PutPlace(const quolvert_analysis& a, std::size_t pc, Line& line) {
  const std::size_t start = line.Size();
  line.Put('$');
  line.Hex4(AddressOf(a.origin, pc));
  line.Span(QUOLVERT_SPAN_REF, start, pc);
}

// The references to the label at pc, by the kind of instruction.
void PutRefs(const quolvert_analysis& a, std::size_t pc, Line& line,
             bool& any) {
  const std::uint32_t* labels = a.labelPcs;
  const std::uint32_t* found =
      std::lower_bound(labels, labels + a.labelCount, pc);
  const std::size_t index = static_cast<std::size_t>(found - labels);
  const std::uint32_t* from = a.refs + a.refStarts[index];
  const std::uint32_t* to = a.refs + a.refStarts[index + 1];
  // What each reference is, in the order the comment gives them.
  static constexpr const char* Phrases[] = {
      "called from ", "jumped to from ", "branched to from ", "used by ",
      "read by "};
  const auto phraseOf = [&](std::size_t ref) -> std::size_t {
    switch (FirstByteAt(a, ref).flow) {
      case QUOLVERT_FLOW_CALL:
        return 0;
      case QUOLVERT_FLOW_JUMP:
        return 1;
      case QUOLVERT_FLOW_BRANCH:
        return 2;
      case QUOLVERT_FLOW_INDIRECT: {
        // The table it uses, or one of the entries its RAM cell picks.
        const TableUse* use = TableAt(a, ref);
        if (use == nullptr) return 1;
        const unsigned low = AddressOf(a.origin, pc) & 0xFF;
        const bool entry = PositionOf(a, StepAt(a, ref).target | low) == pc &&
                           InByteSet(use->via, low);
        return (use->count != 0 && use->first == pc) || entry ? 3 : 1;
      }
      default:
        return 4;
    }
  };
  std::size_t shown = 0;
  for (std::size_t phrase = 0; phrase < std::size(Phrases); ++phrase) {
    bool started = false;
    for (const std::uint32_t* ref = from; ref != to && shown < RefsShown;
         ++ref) {
      if (phraseOf(*ref) != phrase) continue;
      if (!started) {
        Separate(line, any);
        line.Put(Phrases[phrase]);
      } else {
        line.Put(", ");
      }
      started = true;
      PutPlace(a, *ref, line);
      ++shown;
    }
  }
  const auto total = static_cast<std::size_t>(to - from);
  if (shown < total) {
    line.Put(" and ");
    line.Decimal(static_cast<unsigned>(total - shown));
    line.Put(" more");
  }
}

// The name of the chip's vector i: the UPI-41's second is the interrupt of
// its input buffer.
const char* VectorName(const quolvert_analysis& a, unsigned i) {
  static constexpr const char* Names[] = {"reset", "interrupt", "timer"};
  if (i == 1 && a.chip->number == QUOLVERT_CHIP_UPI41)
    return "input buffer full";
  return Names[i];
}

// "jump table, N entries" or "table, N bytes".
void PutTableSize(const TableUse& use, Line& line) {
  line.Put(use.jumps ? "jump table, " : "table, ");
  line.Decimal(use.count);
  if (use.jumps) line.Put(use.count == 1 ? " entry" : " entries");
  else line.Put(use.count == 1 ? " byte" : " bytes");
}

// What is known of pc: its vector or entry, a table found there, a vector left alone there, an
// instruction that begins there inside the one listed (inside), and what
// reaches it.
void PutNotes(const quolvert_analysis& a, std::size_t pc, bool inside,
              Line& line, bool& any) {
  static constexpr unsigned VectorKinds[] = {
      QUOLVERT_LABEL_RESET, QUOLVERT_LABEL_INTERRUPT, QUOLVERT_LABEL_TIMER};
  const unsigned kinds = a.labelKinds[pc];
  bool named = false;
  const auto name = [&](const char* what) {
    if (named) line.Put(", ");
    else Separate(line, any);
    line.Put(what);
    named = true;
  };
  // A name that no assembler takes as a label, as the control gave it.
  if (const control::Label* given = NameOf(a, AddressOf(a.origin, pc));
      !inside && given != nullptr && given->spelled != given->name) {
    Separate(line, any);
    line.Put("named ");
    line.Put(std::string_view(given->name, given->length));
  }
  for (unsigned i = 0; i < 3; ++i)
    if ((kinds & VectorKinds[i]) != 0) name(VectorName(a, i));
  if ((kinds & QUOLVERT_LABEL_HINT) != 0) name("entry");
  const unsigned skipped = SkippedAt(a, pc);
  for (unsigned i = 1; i < 3; ++i) {
    if ((skipped >> i & 1u) == 0) continue;
    Separate(line, any);
    line.Put(VectorName(a, i));
    line.Put(" vector not traced: an operand byte");
  }
  if ((kinds & QUOLVERT_LABEL_TABLE) != 0)
    if (const TableUse* use = TableFrom(a, pc)) {
      Separate(line, any);
      PutTableSize(*use, line);
    }
  if (inside && (a.state[pc] & Code) != 0) {
    Separate(line, any);
    line.Put("conflict: ");
    line.end = Print(DecodeAt(a, pc), line.end);
    line.Put(" starts here too");
  }
  if (kinds != 0) PutRefs(a, pc, line, any);
  if (EndsAPath(a, pc)) PutPathEnd(a, pc, line, any);
}

void PutLabel(const quolvert_analysis& a, std::size_t pc, Line& line) {
  if (pc < a.reach && a.labelKinds[pc] != 0) {
    PutName(a, pc, line);
    line.Span(QUOLVERT_SPAN_LABEL, 0, pc);
    line.Put(':');
  }
  line.PadTo(TextColumn);
}

// The comment, and in it the row's address and, where bytes, its bytes.
void PutComment(const quolvert_analysis& a, std::size_t pc, std::size_t count,
                Line& line, bool bytes) {
  line.PadTo(CommentColumn);
  line.BeginComment();
  const std::size_t where = line.Size();
  line.end = PutWhere(line.end, AddressOf(a.origin, pc), a.bytes + pc,
                      bytes ? count : 0);
  line.Span(QUOLVERT_SPAN_WHERE, where);
}

// What the instruction at pc does that the row notes: a jump through a
// page, or a read of one, and the table there that the trace found; a
// conditional jump whose target lies in the next page.
void PutTable(const quolvert_analysis& a, std::size_t pc, Line& line,
              bool& any) {
  const Step step = StepAt(a, pc);
  if (step.flow == QUOLVERT_FLOW_BRANCH && (step.address & 0xFF) >= 0xFE) {
    Separate(line, any);
    line.Put("lands in page $");
    line.Hex4(step.target & 0xFF00u);
    line.Put(", the page of the byte after it");
    return;
  }
  const bool jumps = step.flow == QUOLVERT_FLOW_INDIRECT;
  if (!jumps && (step.flags & QUOLVERT_INSN_READS_PAGE) == 0) return;
  Separate(line, any);
  line.Put(jumps ? "jumps through page $" : "reads page $");
  line.Hex4(step.target);
  const TableUse* use = TableAt(a, pc);
  if (use != nullptr && use->count == 0 && use->cell >= 0) {
    unsigned entries = 0;
    for (unsigned low = 0; low < 256; ++low) entries += InByteSet(use->via, low);
    if (entries == 0) return;
    line.Put(": by the byte at RAM $");
    line.Hex2(static_cast<unsigned>(use->cell));
    line.Put(", ");
    line.Decimal(entries);
    line.Put(entries == 1 ? " entry" : " entries");
    return;
  }
  if (use == nullptr || use->count == 0) return;
  line.Put(": the table at ");
  PutPlace(a, use->first, line);
  line.Put(", ");
  line.Decimal(use->count);
  if (use->jumps) line.Put(use->count == 1 ? " entry" : " entries");
  else line.Put(use->count == 1 ? " byte" : " bytes");
}

// The listed instruction at pc. Its text is the printer's, with the
// target's label in place of its address.
void CodeRow(const quolvert_analysis& a, std::size_t pc, quolvert_row& row) {
  Line line(row);
  PutLabel(a, pc, line);
  const std::size_t size = SizeAt(a, pc);
  FillRecord(LinesOf(*a.chip), a.bytes, a.size, pc, a.origin, row.insn);
  const Instruction in = DecodeAt(a, pc);
  Targets targets;
  unsigned shown = 0;
  if (row.insn.target_length != 0) {
    targets = TargetsOf(a, pc);
    shown = ShownTarget(a, targets);
    row.insn.target = static_cast<std::uint16_t>(shown);
    const std::size_t to = PositionOf(a, shown);
    const bool jumps = row.insn.flow == QUOLVERT_FLOW_JUMP ||
                       row.insn.flow == QUOLVERT_FLOW_CALL;
    // The target's name, written apart and put in by the printer.
    quolvert_row scratch;
    scratch.span_count = 0;
    Line name(scratch);
    PutTargetName(a, shown, jumps, name, QUOLVERT_SPAN_TARGET);
    name.Finish();
    const std::size_t textAt = line.Size();
    LineParts parts{};
    line.end = Print(in, line.end, scratch.text, &parts);
    if (scratch.span_count > 0)
      line.SpanAt(QUOLVERT_SPAN_TARGET, textAt + parts.targetAt,
                  scratch.spans[0].length, to);
  } else {
    line.end = Print(in, line.end);
  }
  PutComment(a, pc, size, line, true);
  const bool table = row.insn.flow == QUOLVERT_FLOW_INDIRECT ||
                     (row.insn.flags & QUOLVERT_INSN_READS_PAGE) != 0 ||
                     (row.insn.flow == QUOLVERT_FLOW_BRANCH &&
                      (row.insn.address & 0xFF) >= 0xFE);
  const bool remarks = EndCommentAt(a, pc) != nullptr ||
                       (size == 2 && EndCommentAt(a, pc + 1) != nullptr);
  if (HasNotes(a, pc) || targets.count > 1 || table || remarks) {
    // Past the widest bytes, "XX XX", and three blanks.
    char* const before = line.end;
    line.PadTo(CommentColumn + 16);
    bool any = false;
    PutEndComment(a, pc, line, any);
    if (size == 2) PutEndComment(a, pc + 1, line, any);
    if (HasNotes(a, pc)) PutNotes(a, pc, false, line, any);
    for (std::size_t i = 0; i < targets.count; ++i) {
      if (targets.addresses[i] == shown) continue;
      Separate(line, any);
      line.Put("also ");
      PutTargetName(a, targets.addresses[i], false, line, QUOLVERT_SPAN_REF);
    }
    PutTable(a, pc, line, any);
    if (!any) line.end = before;
  }
  row.banks = static_cast<std::uint8_t>(quolvert_analysis_banks(&a, pc));
  row.kind = QUOLVERT_ROW_CODE;
  row.size = size;
  line.Finish();
}

// The text of a text row's bytes, quoted, as its comment shows it.
void PutQuoted(const std::uint8_t* bytes, std::size_t count, Line& line) {
  line.Put('"');
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned c = bytes[i];
    if (c == '"' || c == '\\') {
      line.Put('\\');
      line.Put(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      line.Put(static_cast<char>(c));
    } else {
      line.Put("\\x");
      line.Hex2(c);
    }
  }
  line.Put('"');
}

// The data row from pc, of count bytes, in its format.
void DataLine(const quolvert_analysis& a, std::size_t pc, std::size_t count,
              quolvert_row& row) {
  Line line(row);
  PutLabel(a, pc, line);
  const unsigned format = RowFormat(a, pc, count);
  if (format == QUOLVERT_FORMAT_WORDS || format == QUOLVERT_FORMAT_ADDRESSES) {
    line.Put(".dw ");
    for (std::size_t i = 0; i < count; i += 2) {
      if (i > 0) line.Put(',');
      const unsigned word = a.bytes[pc + i] | a.bytes[pc + i + 1] << 8;
      if (format == QUOLVERT_FORMAT_ADDRESSES) {
        PutTargetName(a, word, false, line, QUOLVERT_SPAN_TARGET);
      } else {
        line.Put('$');
        line.Hex4(word);
      }
    }
  } else if (format == QUOLVERT_FORMAT_ENTRIES) {
    // Each entry is the low byte of a target in its own page.
    line.Put(".db ");
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) line.Put(',');
      const unsigned to = (AddressOf(a.origin, pc + i) & 0xFF00u) | a.bytes[pc + i];
      if (RowBegins(a, PositionOf(a, to))) {
        PutTargetName(a, to, false, line, QUOLVERT_SPAN_TARGET);
        line.Put(" & $FF");
      } else {
        line.Put('$');
        line.Hex2(a.bytes[pc + i]);
      }
    }
  } else {
    line.Put(".db");
    line.Bytes(a.bytes + pc, count);
    line.end[-4 * static_cast<std::ptrdiff_t>(count)] = ' ';
  }
  PutComment(a, pc, count, line, false);
  bool any = false;
  if (format == QUOLVERT_FORMAT_TEXT) {
    line.Put("   ");
    PutQuoted(a.bytes + pc, count, line);
    any = true;
  }
  const bool notes = HasNotes(a, pc);
  if (notes || EndCommentAt(a, pc) != nullptr) {
    char* const before = line.end;
    if (!any) line.Put("   ");
    const bool said = any;
    PutEndComment(a, pc, line, any);
    if (notes) PutNotes(a, pc, false, line, any);
    // A label's name alone says nothing here.
    if (!said && !any) line.end = before;
  }
  row.kind = QUOLVERT_ROW_DATA;
  row.format = static_cast<std::uint8_t>(format);
  row.size = count;
  line.Finish();
}

// The control's comment line before the row at pc, the index-th of those
// of its address and, for an instruction of two bytes, of its second's.
void CommentRow(const quolvert_analysis& a, std::size_t pc, std::size_t index,
                quolvert_row& row) {
  auto lines = CommentLinesAt(a, pc);
  if (index >= lines.size() && IsListed(a, pc) && SizeAt(a, pc) == 2) {
    index -= lines.size();
    lines = CommentLinesAt(a, pc + 1);
  }
  Line line(row);
  line.BeginComment();
  if (index < lines.size() && lines[index].length > 0) {
    const std::size_t start = line.Size();
    line.Put(std::string_view(lines[index].text, lines[index].length));
    line.Span(QUOLVERT_SPAN_REMARK, start);
  } else {
    line.end -= 1;
  }
  row.kind = QUOLVERT_ROW_COMMENT;
  line.Finish();
}

// The comment row on what begins at pc inside the instruction before it.
void NoteRow(const quolvert_analysis& a, std::size_t pc, quolvert_row& row) {
  Line line(row);
  line.PadTo(TextColumn);
  line.BeginComment();
  const std::size_t where = line.Size();
  line.Hex4(AddressOf(a.origin, pc));
  line.Span(QUOLVERT_SPAN_WHERE, where);
  line.Put("  ");
  bool any = false;
  // A name that the control gave a byte inside an instruction, where no
  // label can stand.
  if (const control::Label* name = NameOf(a, AddressOf(a.origin, pc))) {
    Separate(line, any);
    line.Put(std::string_view(name->name, name->length));
  }
  PutNotes(a, pc, true, line, any);
  row.kind = QUOLVERT_ROW_NOTE;
  line.Finish();
}

void OrgRow(const quolvert_analysis& a, std::size_t pc, quolvert_row& row) {
  Line line(row);
  line.PadTo(TextColumn);
  line.Put(".org $");
  line.Hex4(AddressOf(a.origin, pc));
  row.kind = QUOLVERT_ROW_ORG;
  line.Finish();
}

// The rows from tailAt on: data rows that end at multiples of DataRowBytes,
// and a .org before each one that starts where the addresses wrap.
struct Tail {
  const quolvert_analysis& a;

  // The position of chunk j's first byte.
  std::size_t Start(std::size_t j) const {
    if (j == 0) return a.tailAt;
    const std::size_t misaligned = (a.origin + a.tailAt) % DataRowBytes;
    return a.tailAt + (DataRowBytes - misaligned) + DataRowBytes * (j - 1);
  }
  std::size_t Chunks() const {
    if (a.tailAt >= a.size) return 0;
    std::size_t j = 1;
    const std::size_t second = Start(1);
    if (second < a.size) j += (a.size - second + DataRowBytes - 1) / DataRowBytes;
    return j;
  }
  std::size_t ChunkOf(std::size_t pc) const {
    const std::size_t second = Start(1);
    return pc < second ? 0 : (pc - second) / DataRowBytes + 1;
  }
  // The wraps before position pc, from tailAt on.
  std::size_t WrapsBefore(std::size_t pc) const {
    std::size_t first = a.tailAt + (0x10000 - (a.origin + a.tailAt) % 0x10000) % 0x10000;
    if (first == 0) first = 0x10000;
    return pc <= first ? 0 : (pc - first + 0xFFFF) / 0x10000;
  }
  // The index, from the tail's first row, of chunk j's data row.
  std::size_t RowOfChunk(std::size_t j) const {
    const std::size_t start = Start(j);
    return j + WrapsBefore(start) + (WrapsAt(a, start) ? 1 : 0);
  }
  std::size_t Rows() const {
    const std::size_t chunks = Chunks();
    return chunks == 0 ? 0 : RowOfChunk(chunks - 1) + 1;
  }
  // Row t of the tail: its position, and whether it is the .org before it.
  void At(std::size_t t, std::size_t& pc, bool& org) const {
    std::size_t low = 0, high = Chunks() - 1;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (RowOfChunk(middle) < t) low = middle + 1;
      else high = middle;
    }
    pc = Start(low);
    org = RowOfChunk(low) != t;
  }
};

}  // namespace

bool IndexRows(quolvert_analysis& a) {
  // The control's comment lines before the row at pc, of its address and,
  // for an instruction of two bytes, of its second's; a control holds
  // fewer than 65,536 for one row.
  const auto comments = [&](std::size_t pc, auto emit) {
    std::size_t count = CommentLinesAt(a, pc).size();
    if (IsListed(a, pc) && SizeAt(a, pc) == 2)
      count += CommentLinesAt(a, pc + 1).size();
    for (std::size_t i = 0; i < count && i <= 0xFFFF; ++i)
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
  a.tailAt = walk([&](std::size_t pc, unsigned kind, std::size_t line,
                      std::size_t bytes) {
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
    a.rows[a.rowCount++] = {static_cast<std::uint32_t>(pc),
                            static_cast<std::uint16_t>(line),
                            static_cast<std::uint8_t>(kind),
                            static_cast<std::uint8_t>(bytes)};
  });
  return !full;
}

std::size_t CountRows(const quolvert_analysis& a) {
  return a.rowCount + Tail{a}.Rows();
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
    if (a.rows[middle].pc <= pc) low = middle;
    else high = middle - 1;
  }
  while (low > 0 && (a.rows[low].kind == QUOLVERT_ROW_NOTE ||
                     a.rows[low].kind == QUOLVERT_ROW_ORG))
    --low;
  return low;
}

void FillRow(const quolvert_analysis& a, std::size_t index,
             quolvert_row& row) {
  // The spans past the count and the text past its NUL are left as they
  // were: the listing reads neither, and clearing them doubles its cost.
  std::memset(&row, 0, offsetof(quolvert_row, spans));
  std::size_t pc;
  unsigned kind;
  std::size_t commentLine = 0;
  std::size_t count;
  if (index < a.rowCount) {
    pc = a.rows[index].pc;
    kind = a.rows[index].kind;
    commentLine = a.rows[index].line;
    count = a.rows[index].count;
  } else {
    bool org;
    Tail{a}.At(index - a.rowCount, pc, org);
    kind = org ? QUOLVERT_ROW_ORG : QUOLVERT_ROW_DATA;
    count = DataCount(a, pc);
  }
  row.pc = pc;
  row.address = AddressOf(a.origin, pc);
  switch (kind) {
    case QUOLVERT_ROW_ORG:
      OrgRow(a, pc, row);
      break;
    case QUOLVERT_ROW_CODE:
      CodeRow(a, pc, row);
      break;
    case QUOLVERT_ROW_NOTE:
      NoteRow(a, pc, row);
      break;
    case QUOLVERT_ROW_COMMENT:
      CommentRow(a, pc, commentLine, row);
      break;
    default:
      DataLine(a, pc, count, row);
      break;
  }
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
