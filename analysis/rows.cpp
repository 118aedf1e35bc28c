#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "analysis.h"
#include "label_names.h"
#include "print/chip_lines.h"
#include "print/hex_text.h"
#include "print/line_sizes.h"
#include "print/printer.h"
#include "print/records.h"
#include "print/text_writer.h"
#include "print/where.h"
#include "row_index.h"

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
// The most that the printer writes of a row's instruction: its longest
// line, with a name of up to 255 characters and " & $FFF" in place of the
// target or the immediate.
constexpr std::size_t PrintedMost = LongestLine + 255 + 7;
// A row as it is built, with its spans, within its room.
struct Line : TextWriter {
  quolvert_row& row;

  // What ends a row whose notes go past its room, after the last that fits
  // whole: the room is far past the instruction, so only notes are left
  // out.
  static constexpr std::string_view Cut = "...";

  explicit Line(quolvert_row& to)
      : TextWriter(to.text, sizeof to.text - 1 - Cut.size()), row(to) {}

  // ",$XX" for each of count bytes, the first's ',' a blank: ".db $12,$34".
  void Bytes(const std::uint8_t* bytes, std::size_t count) {
    Append(4 * count, [&](char* out) {
      for (std::size_t i = 0; i < count; ++i) {
        *out++ = i == 0 ? ' ' : ',';
        *out++ = '$';
        out = AppendHexDigits(out, bytes[i], 2);
      }
      return out;
    });
  }
  // Blanks up to column, or one where the text already reaches it.
  void PadTo(std::size_t column) {
    Blanks(Written() < column ? column - Written() : 1);
  }
  // A span of kind, length characters from start.
  void SpanAt(unsigned kind, std::size_t start, std::size_t length,
              std::size_t pc = 0) {
    if (row.span_count == QUOLVERT_ROW_SPANS || start + length > Written())
      return;
    quolvert_span& span = row.spans[row.span_count++];
    span.pc = pc;
    span.start = static_cast<std::uint16_t>(start);
    span.length = static_cast<std::uint16_t>(length);
    span.kind = static_cast<std::uint16_t>(kind);
  }
  // The span of kind from start to the end so far.
  void Span(unsigned kind, std::size_t start, std::size_t pc = 0) {
    SpanAt(kind, start, Written() - start, pc);
  }
  // The comment from here to the row's end: its ';' and a blank.
  void BeginComment() {
    const std::size_t count = row.span_count;
    SpanAt(QUOLVERT_SPAN_COMMENT, Written(), 0);
    if (row.span_count > count) comment = count;
    Put("; ");
  }
  void Finish() {
    std::size_t size = Written();
    if (!Whole()) {
      std::memcpy(row.text + size, Cut.data(), Cut.size());
      size += Cut.size();
    }
    row.text[size] = '\0';
    row.length = static_cast<std::uint16_t>(size);
    if (comment < QUOLVERT_ROW_SPANS && comment < row.span_count) {
      quolvert_span& span = row.spans[comment];
      span.length = static_cast<std::uint16_t>(size - span.start);
    }
  }

  std::size_t comment = QUOLVERT_ROW_SPANS;
};

// The table found at pc, its first byte, a jump table's before one read;
// or nullptr.
const TableUse* TableFrom(const quolvert_analysis& a, std::size_t pc) {
  const TableUse* found = nullptr;
  for (std::size_t i = 0; i < a.tableCount; ++i) {
    const TableUse& use = a.tables[i];
    if (use.count == 0 || use.first != pc) continue;
    if (found == nullptr || (use.jumps && !found->jumps)) found = &use;
  }
  for (std::size_t i = 0; i < a.siteCount; ++i) {
    const TableUse& use = a.sites[i];
    if (use.count == 0 || use.first != pc) continue;
    if (found == nullptr || (use.jumps && !found->jumps) ||
        use.count > found->count)
      found = &use;
  }
  return found;
}

void Separate(Line& line, bool& any) {
  if (any) line.Put("; ");
  any = true;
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
    line.Hex(AddressAfter(address, 1), 4);
  } else {
    line.Put("a path ends here: the second byte is past the end");
  }
}

Instruction DecodeAt(const quolvert_analysis& a, std::size_t pc) {
  const std::uint8_t second = SizeAt(a, pc) == 2 ? a.bytes[pc + 1] : 0;
  return Decode(a.chip->list, a.bytes[pc], second, AddressOf(a.origin, pc));
}

// The name of the label at pc: the control's, else L and its address.
void PutName(const quolvert_analysis& a, std::size_t pc, Line& line) {
  if (const control::Label* name = NameOf(a, AddressOf(a.origin, pc))) {
    line.Put(std::string_view(name->spelled, name->spelledLength));
    return;
  }
  line.Append(OwnNameLength, [&](char* at) {
    return AppendOwnName(at, AddressOf(a.origin, pc));
  });
}

// Where address is named in an operand: the label of a row that begins
// there, else the address, the 12 bits a jmp or call holds where jumps.
// Past 4 KiB a jmp's or call's label is taken "& $FFF". A span of kind
// names the label's position.
void PutTargetName(const quolvert_analysis& a, unsigned address, bool jumps,
                   Line& line, unsigned kind) {
  const std::size_t pc = PositionOf(a, address);
  const std::size_t start = line.Written();
  if (!RowBegins(a, pc) || a.labelKinds[pc] == 0) {
    line.Put('$');
    line.Hex(jumps ? address & 0xFFFu : address & 0xFFFFu, 4);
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
  const std::size_t start = line.Written();
  line.Put(std::string_view(comment->text, comment->length));
  line.Span(QUOLVERT_SPAN_REMARK, start);
}

// A place the comment names, as $XXXX, with a span to it.
void PutPlace(const quolvert_analysis& a, std::size_t pc, Line& line) {
  const std::size_t start = line.Written();
  line.Put('$');
  line.Hex(AddressOf(a.origin, pc), 4);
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
  static constexpr const char* Phrases[] = {"called from ", "jumped to from ",
                                            "branched to from ", "used by ",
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
        std::size_t count;
        const TableUse* sites = SitesAt(a, ref, count);
        bool sited = false;
        for (std::size_t i = 0; i < count; ++i)
          sited = sited || (sites[i].count != 0 && sites[i].first == pc);
        return (use->count != 0 && use->first == pc) || entry || sited ? 3 : 1;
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

// The name of the chip's vector i, as its row gives it.
const char* VectorName(const quolvert_analysis& a, unsigned i) {
  return a.chip->vectorNames[i];
}

// "jump table, N entries" or "table, N bytes".
void PutTableSize(const TableUse& use, Line& line) {
  line.Put(use.jumps ? "jump table, " : "table, ");
  line.Decimal(use.count);
  if (use.jumps)
    line.Put(use.count == 1 ? " entry" : " entries");
  else
    line.Put(use.count == 1 ? " byte" : " bytes");
}

// What is known of pc: its vector or entry, a table found there, a vector left
// alone there, an instruction that begins there inside the one listed (inside),
// and what reaches it.
void PutNotes(const quolvert_analysis& a, std::size_t pc, bool inside,
              Line& line, bool& any) {
  static constexpr unsigned VectorKinds[] = {
      QUOLVERT_LABEL_RESET, QUOLVERT_LABEL_INTERRUPT, QUOLVERT_LABEL_TIMER};
  const unsigned kinds = a.labelKinds[pc];
  bool named = false;
  const auto name = [&](const char* what) {
    if (named)
      line.Put(", ");
    else
      Separate(line, any);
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
    line.Append(PrintedMost,
                [&](char* at) { return Print(DecodeAt(a, pc), at); });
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
  const std::size_t where = line.Written();
  const std::size_t shown = bytes ? count : 0;
  line.Append(WhereSize(shown), [&](char* at) {
    return PutWhere(at, AddressOf(a.origin, pc), a.bytes + pc, shown);
  });
  line.Span(QUOLVERT_SPAN_WHERE, where);
}

// Whether RAM cell is a register of bank 1, $18-$1F.
bool IsRegisterOfBank1(unsigned cell) { return cell >= 0x18 && cell < 0x20; }

// Where a byte of RAM is: rN, rN of bank 1, or RAM $XX.
void PutCell(unsigned cell, Line& line) {
  if (cell >= RegisterCell) {
    line.Put("r");
    line.Decimal(cell - RegisterCell);
  } else if (IsRegisterOfBank1(cell)) {
    line.Put("r");
    line.Decimal(cell - 0x18);
    line.Put(" of bank 1");
  } else {
    line.Put("RAM $");
    line.Hex(cell, 2);
  }
}

// The value of A that use's cell, mask and addend give: "RAM $28",
// "(r5 & $03) + $41".
void PutCellValue(const TableUse& use, Line& line) {
  const bool masked = use.mask != 0xFF;
  if (masked) line.Put("(");
  PutCell(static_cast<unsigned>(use.cell), line);
  if (masked) {
    line.Put(" & $");
    line.Hex(use.mask, 2);
    line.Put(")");
  }
  if (use.addend != 0) {
    line.Put(" + $");
    line.Hex(use.addend, 2);
  }
}

// What the call sites of a routine's jmpp, movp or movp3 give it: how many
// of them give a table, and the first where A is unknown. Each site's own
// row says which table it gives.
void PutSites(const quolvert_analysis& a, const TableUse& use, Line& line) {
  std::size_t count;
  const TableUse* sites = SitesAt(a, use.pc, count);
  std::size_t tables = 0, unknown = 0;
  const TableUse* first = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (sites[i].count != 0) {
      ++tables;
    } else if (unknown++ == 0) {
      first = &sites[i];
    }
  }
  if (tables != 0) {
    line.Put(": the tables of ");
    line.Decimal(static_cast<unsigned>(tables));
    line.Put(tables == 1 ? " call site" : " call sites");
  }
  if (first == nullptr) return;
  line.Put(tables != 0 ? "; A unknown: set by the caller at "
                       : ": A unknown: set by the caller at ");
  PutPlace(a, first->site, line);
  if (unknown > 1) {
    line.Put(" and ");
    line.Decimal(static_cast<unsigned>(unknown - 1));
    line.Put(" more");
  }
}

// The tables that the call or jmp at pc gives the routines it reaches:
// for each, the A it gives and the table.
void PutSiteTables(const quolvert_analysis& a, std::size_t pc, Line& line,
                   bool& any) {
  const std::uint32_t* found = std::lower_bound(
      a.sitesBySite, a.sitesBySite + a.siteCount, pc,
      [&](std::uint32_t i, std::size_t at) { return a.sites[i].site < at; });
  for (; found != a.sitesBySite + a.siteCount && a.sites[*found].site == pc;
       ++found) {
    const TableUse& site = a.sites[*found];
    if (site.count == 0) continue;
    Separate(line, any);
    if (site.cell >= 0) {
      line.Put("A = ");
      PutCellValue(site, line);
      line.Put(": ");
    }
    line.Put("the table at ");
    PutPlace(a, site.first, line);
    line.Put(", ");
    line.Decimal(site.count);
    if (site.jumps)
      line.Put(site.count == 1 ? " entry" : " entries");
    else
      line.Put(site.count == 1 ? " byte" : " bytes");
  }
}

// What kept the jmpp, movp or movp3 of use from a table of its own.
void PutNoTable(const quolvert_analysis& a, const TableUse& use, Line& line) {
  switch (use.stopped) {
    case NoTable::Found:
      return;
    case NoTable::Unknown:
      line.Put(": A unknown on the line before it");
      return;
    case NoTable::Unbounded:
      line.Put(": A unbounded on the line before it");
      return;
    case NoTable::Outside:
      line.Put(": A points outside the bytes");
      return;
    case NoTable::Unsound:
      line.Put(use.jumps ? ": no sound entry at " : ": code at ");
      PutPlace(a, use.first, line);
      return;
  }
}

// What the instruction at pc does that the row notes: a jump through a
// page, or a read of one, and the table there that the trace found; a
// conditional jump whose target lies in the next page.
void PutTable(const quolvert_analysis& a, std::size_t pc, Line& line,
              bool& any) {
  const Step step = StepAt(a, pc);
  if (step.flow == QUOLVERT_FLOW_BRANCH && BranchLeavesPage(step.address)) {
    Separate(line, any);
    line.Put("lands in page $");
    line.Hex(step.target & 0xFF00u, 4);
    line.Put(", the page of the byte after it");
    return;
  }
  const bool jumps = step.flow == QUOLVERT_FLOW_INDIRECT;
  if (!jumps && (step.flags & QUOLVERT_INSN_READS_PAGE) == 0) return;
  Separate(line, any);
  line.Put(jumps ? "jumps through page $" : "reads page $");
  line.Hex(step.target, 4);
  const TableUse* use = TableAt(a, pc);
  if (use != nullptr && use->count == 0 && use->cell >= 0) {
    unsigned entries = 0;
    for (unsigned low = 0; low < 256; ++low)
      entries += InByteSet(use->via, low);
    const auto cell = static_cast<unsigned>(use->cell);
    const auto where = [&] { PutCell(cell, line); };
    if (entries == 0) {
      line.Put(": A from ");
      where();
      line.Put(use->written ? ": no value written there gives an entry"
                            : ", written nowhere traced");
      return;
    }
    line.Put(cell >= RegisterCell || IsRegisterOfBank1(cell)
                 ? ": by "
                 : ": by the byte at ");
    where();
    line.Put(", ");
    line.Decimal(entries);
    line.Put(entries == 1 ? " entry" : " entries");
    return;
  }
  if (use != nullptr && use->routine) {
    PutSites(a, *use, line);
    return;
  }
  if (use == nullptr) return;
  if (use->count == 0) {
    PutNoTable(a, *use, line);
    return;
  }
  line.Put(": the table at ");
  PutPlace(a, use->first, line);
  line.Put(", ");
  line.Decimal(use->count);
  if (use->jumps)
    line.Put(use->count == 1 ? " entry" : " entries");
  else
    line.Put(use->count == 1 ? " byte" : " bytes");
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
    const std::size_t textAt = line.Written();
    LineParts parts{};
    line.Append(PrintedMost,
                [&](char* at) { return Print(in, at, scratch.text, &parts); });
    if (scratch.span_count > 0)
      line.SpanAt(QUOLVERT_SPAN_TARGET, textAt + parts.targetAt,
                  scratch.spans[0].length, to);
  } else if (const control::Symbol* symbol = SymbolAt(a, pc)) {
    const std::size_t textAt = line.Written();
    LineParts parts{};
    line.Append(PrintedMost, [&](char* at) {
      return Print(in, at, nullptr, &parts, symbol->spelled);
    });
    line.SpanAt(QUOLVERT_SPAN_SYMBOL, textAt + parts.immediateAt,
                parts.immediateLength);
  } else {
    line.Append(PrintedMost, [&](char* at) { return Print(in, at); });
  }
  PutComment(a, pc, size, line, true);
  const bool table = row.insn.flow == QUOLVERT_FLOW_INDIRECT ||
                     (row.insn.flags & QUOLVERT_INSN_READS_PAGE) != 0 ||
                     (row.insn.flow == QUOLVERT_FLOW_BRANCH &&
                      BranchLeavesPage(row.insn.address));
  const bool remarks = EndCommentAt(a, pc) != nullptr ||
                       (size == 2 && EndCommentAt(a, pc + 1) != nullptr);
  const bool site = row.insn.flow == QUOLVERT_FLOW_CALL ||
                    row.insn.flow == QUOLVERT_FLOW_JUMP;
  if (HasNotes(a, pc) || targets.count > 1 || table || remarks || site) {
    // Past the widest bytes, "XX XX", and three blanks.
    const std::size_t before = line.Written();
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
    if (site) PutSiteTables(a, pc, line, any);
    if (!any) line.Rewind(before);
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
      line.Hex(c, 2);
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
        line.Hex(word, 4);
      }
    }
  } else if (format == QUOLVERT_FORMAT_ENTRIES) {
    // Each entry is the low byte of a target in its own page.
    line.Put(".db ");
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) line.Put(',');
      const unsigned to =
          EntryTarget(AddressOf(a.origin, pc + i), a.bytes[pc + i]);
      if (RowBegins(a, PositionOf(a, to))) {
        PutTargetName(a, to, false, line, QUOLVERT_SPAN_TARGET);
        line.Put(" & $FF");
      } else {
        line.Put('$');
        line.Hex(a.bytes[pc + i], 2);
      }
    }
  } else {
    line.Put(".db");
    line.Bytes(a.bytes + pc, count);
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
    const std::size_t before = line.Written();
    if (!any) line.Put("   ");
    const bool said = any;
    PutEndComment(a, pc, line, any);
    if (notes) PutNotes(a, pc, false, line, any);
    // A label's name alone says nothing here.
    if (!said && !any) line.Rewind(before);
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
  const bool both = IsListed(a, pc) && SizeAt(a, pc) == 2;
  auto lines = CommentLinesAt(a, pc);
  const auto second =
      both ? CommentLinesAt(a, pc + 1) : std::span<const control::Comment>{};
  const std::size_t count = lines.size() + second.size();
  std::size_t at = index;
  if (at >= lines.size()) {
    at -= lines.size();
    lines = second;
  }
  Line line(row);
  line.BeginComment();
  if (index == MostCommentRows - 1 && count > MostCommentRows) {
    // The last row that a row's comments have says what it leaves out.
    line.Put("and ");
    line.Decimal(static_cast<unsigned>(count - index));
    line.Put(" more comment lines, past the 65,535 listed for one row");
  } else if (at < lines.size() && lines[at].length > 0) {
    const std::size_t start = line.Written();
    line.Put(std::string_view(lines[at].text, lines[at].length));
    line.Span(QUOLVERT_SPAN_REMARK, start);
  } else {
    line.Rewind(line.Written() - 1);
  }
  row.kind = QUOLVERT_ROW_COMMENT;
  line.Finish();
}

// The comment row on what begins at pc inside the instruction before it.
void NoteRow(const quolvert_analysis& a, std::size_t pc, quolvert_row& row) {
  Line line(row);
  line.PadTo(TextColumn);
  line.BeginComment();
  const std::size_t where = line.Written();
  line.Hex(AddressOf(a.origin, pc), 4);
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
  line.Hex(AddressOf(a.origin, pc), 4);
  row.kind = QUOLVERT_ROW_ORG;
  line.Finish();
}

// The rows that define a name that operands use, where no byte follows
// them, so that asm48, asmx and uz80as all take it: ".org" at its value,
// then the name as a label.
void SymbolOrgRow(const SymbolUse& use, quolvert_row& row) {
  Line line(row);
  line.PadTo(TextColumn);
  line.Put(".org $");
  line.Hex(use.value, 4);
  row.kind = QUOLVERT_ROW_ORG;
  line.Finish();
}

void SymbolRow(const quolvert_analysis& a, const SymbolUse& use,
               quolvert_row& row) {
  const control::Symbol& symbol = a.given->symbols[use.symbol];
  Line line(row);
  line.Put(std::string_view(symbol.spelled, symbol.spelledLength));
  line.Span(QUOLVERT_SPAN_SYMBOL, 0);
  line.Put(':');
  if (symbol.spelledLength != symbol.length ||
      std::memcmp(symbol.spelled, symbol.name, symbol.length) != 0) {
    // The name as given, where no assembler takes it.
    line.PadTo(CommentColumn);
    line.BeginComment();
    line.Put(std::string_view(symbol.name, symbol.length));
  }
  row.kind = QUOLVERT_ROW_SYMBOL;
  line.Finish();
}

// The last row: the assemblers that take the listing back (asm48, asmx,
// uz80as) read to it, and one of them warns where it is missing.
void EndRow(quolvert_row& row) {
  Line line(row);
  line.PadTo(TextColumn);
  line.Put(".end");
  row.kind = QUOLVERT_ROW_END;
  line.Finish();
}

}  // namespace

void FillRow(const quolvert_analysis& a, std::size_t index, quolvert_row& row) {
  // The spans past the count and the text past its NUL are left as they
  // were: the listing reads neither, and clearing them doubles its cost.
  std::memset(&row, 0, offsetof(quolvert_row, spans));
  std::size_t pc;
  unsigned kind;
  std::size_t commentLine = 0;
  std::size_t count;
  const std::size_t tailRows = Tail{a}.Rows();
  if (index < a.rowCount) {
    pc = a.rows[index].pc;
    kind = a.rows[index].kind;
    commentLine = a.rows[index].line;
    count = a.rows[index].count;
  } else if (index >= a.rowCount + tailRows) {
    row.pc = a.size;
    const std::size_t k = index - a.rowCount - tailRows;
    if (k < 2 * a.symbolUseCount) {
      const SymbolUse& use = a.symbolUses[k / 2];
      row.address = use.value;
      if (k % 2 == 0)
        SymbolOrgRow(use, row);
      else
        SymbolRow(a, use, row);
      return;
    }
    pc = a.size;
    kind = QUOLVERT_ROW_END;
    count = 0;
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
    case QUOLVERT_ROW_END:
      EndRow(row);
      break;
    default:
      DataLine(a, pc, count, row);
      break;
  }
}

}  // namespace quolvert::detail::analysis
