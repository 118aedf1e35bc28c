#include <algorithm>
#include <cstring>
#include <string_view>

#include "analysis.h"
#include "print/chip_lines.h"
#include "print/hex_text.h"
#include "print/printer.h"

// The annotated listing: the bytes in the order they stand, each reached
// instruction that does not begin inside the one before it as a line of
// its own, every other byte in .db rows, with labels in column 0 and
// comments that give each line's address and bytes and each label's
// cross-references. Nothing in it but labels, .org, .db, ';' comments and
// the flat listing's instructions, so that an assembler takes it back to
// the same bytes:
//
//         .org $0000
// L0000:  jmp  L0010           ; 0000  04 10   reset
//         nop                  ; 0002  00
//
// The cursor counts two steps a byte: 0 is the .org line; 1 + 2 * pc the
// line of pc; 2 + 2 * pc the comment line after it that notes what begins
// inside the instruction at pc, where there is something to note.

namespace quolvert::detail::analysis {

namespace {

// Room for any line, which the notes' limits below keep under 256, and
// for a rendered line's whole slot past it.
constexpr std::size_t LineRoom = 256 + 64;
constexpr std::size_t TextColumn = 8;
constexpr std::size_t CommentColumn = 29;
// References listed on one line; the rest are counted.
constexpr std::size_t RefsShown = 8;

// A line as it is built: every store unchecked, since no line comes near
// the room.
struct Line {
  char text[LineRoom];
  char* end = text;

  std::size_t Size() const { return static_cast<std::size_t>(end - text); }
  void Put(char c) { *end++ = c; }
  void Put(std::string_view s) {
    std::memcpy(end, s.data(), s.size());
    end += s.size();
  }
  void Put(const char* from, const char* to) {
    Put(std::string_view(from, static_cast<std::size_t>(to - from)));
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
  void Decimal(unsigned value) { end = AppendDecimal(end, value); }
  // Blanks up to column, or one where the text already reaches it.
  void PadTo(std::size_t column) {
    const std::size_t size = Size();
    const std::size_t blanks = size < column ? column - size : 1;
    std::memset(end, ' ', blanks);
    end += blanks;
  }
};

bool IsListed(const quolvert_analysis& a, std::size_t pc) {
  return pc < a.reach && (a.state[pc] & Listed) != 0;
}

unsigned SizeAt(const quolvert_analysis& a, std::size_t pc) {
  return FirstByteAt(a, pc).size;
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

bool HasNotes(const quolvert_analysis& a, std::size_t pc) {
  return pc < a.reach && (a.labelKinds[pc] != 0 || SkippedAt(a, pc) != 0);
}

// Whether a line notes something at pc, inside the listed instruction
// before it: an instruction that begins there too, or a label.
bool HasInsideNotes(const quolvert_analysis& a, std::size_t pc) {
  return (a.state[pc] & Code) != 0 || HasNotes(a, pc);
}

Instruction DecodeAt(const quolvert_analysis& a, std::size_t pc) {
  const std::uint8_t second = SizeAt(a, pc) == 2 ? a.bytes[pc + 1] : 0;
  return Decode(a.chip->list, a.bytes[pc], second, AddressOf(a.origin, pc));
}

// The text of the target of the listed instruction at pc: the label of a
// listed instruction that it reaches, else the address it reaches, in the
// first state it was reached in.
void TargetText(const quolvert_analysis& a, std::size_t pc, char (&out)[8]) {
  const Step step = StepAt(a, pc);
  unsigned chosen = step.target;
  if (step.flow == QUOLVERT_FLOW_JUMP || step.flow == QUOLVERT_FLOW_CALL) {
    bool first = true;
    for (unsigned state = 0; state < 4; ++state) {
      if ((a.state[pc] & (1u << state)) == 0) continue;
      const unsigned to = JumpTarget(a, step, state);
      if (first) chosen = to;
      first = false;
      if (IsListed(a, PositionOf(a, to))) {
        chosen = to;
        break;
      }
    }
  }
  char* end = out;
  *end++ = IsListed(a, PositionOf(a, chosen)) ? 'L' : '$';
  end = AppendHex(end, chosen & 0xFFFFu, 4);
  *end = '\0';
}

void Separate(Line& line, bool& any) {
  if (any) line.Put("; ");
  any = true;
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
  struct Group {
    std::uint8_t flow;
    const char* phrase;
  };
  static constexpr Group Groups[] = {
      {QUOLVERT_FLOW_CALL, "called from "},
      {QUOLVERT_FLOW_JUMP, "jumped to from "},
      {QUOLVERT_FLOW_BRANCH, "branched to from "},
  };
  std::size_t shown = 0;
  for (const Group& group : Groups) {
    bool started = false;
    for (const std::uint32_t* ref = from; ref != to && shown < RefsShown;
         ++ref) {
      if (FirstByteAt(a, *ref).flow != group.flow) continue;
      if (!started) {
        Separate(line, any);
        line.Put(group.phrase);
      } else {
        line.Put(", ");
      }
      started = true;
      line.Put('$');
      line.Hex4(AddressOf(a.origin, *ref));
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

// What is known of pc: its vector or entry, a vector left alone there, an
// instruction that begins there inside the one listed (inside), and what
// reaches it.
void PutNotes(const quolvert_analysis& a, std::size_t pc, bool inside,
              Line& line) {
  static constexpr const char* Names[] = {"reset", "interrupt", "timer",
                                          "entry"};
  static constexpr unsigned NameKinds[] = {
      QUOLVERT_LABEL_RESET, QUOLVERT_LABEL_INTERRUPT, QUOLVERT_LABEL_TIMER,
      QUOLVERT_LABEL_HINT};
  const unsigned kinds = a.labelKinds[pc];
  bool any = false;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((kinds & NameKinds[i]) == 0) continue;
    if (any) line.Put(", ");
    line.Put(Names[i]);
    any = true;
  }
  const unsigned skipped = SkippedAt(a, pc);
  for (unsigned i = 1; i < 3; ++i) {
    if ((skipped >> i & 1u) == 0) continue;
    Separate(line, any);
    line.Put(Names[i]);
    line.Put(" vector not traced: an operand byte");
  }
  if (inside && (a.state[pc] & Code) != 0) {
    Separate(line, any);
    line.Put("conflict: ");
    char text[32];
    line.Put(text, Print(DecodeAt(a, pc), text));
    line.Put(" starts here too");
  }
  if (kinds != 0) PutRefs(a, pc, line, any);
}

void PutLabel(const quolvert_analysis& a, std::size_t pc, Line& line) {
  if (pc < a.reach && a.labelKinds[pc] != 0) {
    line.Put('L');
    line.Hex4(AddressOf(a.origin, pc));
    line.Put(':');
  }
  line.PadTo(TextColumn);
}

void PutComment(const quolvert_analysis& a, std::size_t pc, Line& line) {
  line.PadTo(CommentColumn);
  line.Put("; ");
  line.Hex4(AddressOf(a.origin, pc));
}

// The listed instruction at pc. Its text is the printer's, as the chip's
// rendered lines hold it, with the target's text in place of the address
// that ends a jump's line.
void InstructionLine(const quolvert_analysis& a, std::size_t pc, Line& line) {
  PutLabel(a, pc, line);
  const LineTables& tables = LinesOf(*a.chip);
  const std::uint8_t first = a.bytes[pc];
  const unsigned size = tables.lines[first].length;
  const std::uint8_t second = size == 2 ? a.bytes[pc + 1] : 0;
  const std::uint16_t address = AddressOf(a.origin, pc);
  const TargetKind kind = tables.firstBytes[first].target;
  char* text = line.end;
  const std::size_t length =
      CopyLine(text, tables, first, second, PageDigit(address)) - 1;
  line.end += length;
  if (kind == TargetKind::Field || kind == TargetKind::Branch) {
    char target[8];
    TargetText(a, pc, target);
    if (length >= 5 && text[length - 5] == '$') {
      std::memcpy(text + length - 5, target, 5);
    } else {
      line.end = Print(Decode(a.chip->list, first, second, address), text,
                       target);
    }
  }
  PutComment(a, pc, line);
  line.Put("  ");
  line.Hex2(first);
  if (size == 2) {
    line.Put(' ');
    line.Hex2(second);
  }
  if (!HasNotes(a, pc)) return;
  // Past the widest bytes, "XX XX", and three blanks.
  line.PadTo(CommentColumn + 16);
  PutNotes(a, pc, false, line);
}

// The data row from pc, of count bytes.
void DataLine(const quolvert_analysis& a, std::size_t pc, std::size_t count,
              Line& line) {
  PutLabel(a, pc, line);
  line.Put(".db $");
  line.Hex2(a.bytes[pc]);
  for (std::size_t i = 1; i < count; ++i) {
    line.Put(",$");
    line.Hex2(a.bytes[pc + i]);
  }
  PutComment(a, pc, line);
  if (!HasNotes(a, pc)) return;
  line.Put("   ");
  PutNotes(a, pc, false, line);
}

// The bytes of the data row from pc: up to 8, up to the next listed
// instruction or noted byte.
std::size_t DataCount(const quolvert_analysis& a, std::size_t pc) {
  std::size_t count = 1;
  while (count < 8 && pc + count < a.size && !IsListed(a, pc + count) &&
         !HasNotes(a, pc + count))
    ++count;
  return count;
}

// The line at cursor into line, and the cursor after it; false at the end.
bool LineAt(const quolvert_analysis& a, std::size_t cursor, Line& line,
            std::size_t& next) {
  if (cursor == 0) {
    line.PadTo(TextColumn);
    line.Put(".org $");
    line.Hex4(a.origin);
    line.Put('\n');
    next = 1;
    return true;
  }
  const std::size_t pc = (cursor - 1) / 2;
  if (pc >= a.size) return false;
  const bool listed = IsListed(a, pc);
  const bool notesInside =
      listed && SizeAt(a, pc) == 2 && HasInsideNotes(a, pc + 1);
  if ((cursor - 1) % 2 != 0 && notesInside) {
    line.PadTo(TextColumn);
    line.Put("; ");
    line.Hex4(AddressOf(a.origin, pc + 1));
    line.Put("  ");
    PutNotes(a, pc + 1, true, line);
    line.Put('\n');
    next = 1 + 2 * (pc + 2);
    return true;
  }
  std::size_t count;
  if (listed) {
    InstructionLine(a, pc, line);
    count = SizeAt(a, pc);
  } else {
    count = DataCount(a, pc);
    DataLine(a, pc, count, line);
  }
  line.Put('\n');
  next = notesInside ? cursor + 1 : 1 + 2 * (pc + count);
  return true;
}

}  // namespace

std::ptrdiff_t Annotate(const quolvert_analysis& a, std::size_t& cursor,
                        char* text, std::size_t textSize) {
  std::size_t written = 0;
  for (;;) {
    Line line;
    std::size_t next = 0;
    if (!LineAt(a, cursor, line, next)) break;
    const std::size_t size = line.Size();
    if (size > textSize - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    std::memcpy(text + written, line.text, size);
    written += size;
    cursor = next;
  }
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace quolvert::detail::analysis
