#include <quolvert/quolvert.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>

#include "analysis.h"
#include "control_writer.h"
#include "label_names.h"
#include "print/characters.h"

// The C API's code-flow analysis: its checks, its result object and the
// accessors over it.

namespace {

using namespace quolvert::detail;
using namespace quolvert::detail::analysis;

// The chip that a caller's number names, or nullptr. A C caller may pass
// any number, which C++ must not load as the enum, so its bytes are read.
const Chip* ChipNamed(const quolvert_chip& chip) {
  std::underlying_type_t<quolvert_chip> number;
  std::memcpy(&number, &chip, sizeof number);
  return ChipOf(static_cast<int>(number));
}

// The checks of a call's hints: 0, or the code.
int CheckHints(const quolvert_hints* hints) {
  // Hints are optional, and an array in them may be null as long as its count is 0.
  if (hints == nullptr) return 0;
  if ((hints->entries == nullptr && hints->entry_count > 0) ||
      (hints->data == nullptr && hints->data_count > 0))
    return QUOLVERT_E_NULL;
  // Only a descending pair is refused; one whose two numbers are equal passes.
  for (std::size_t i = 0; i < hints->data_count; ++i)
    if (hints->data[i][0] > hints->data[i][1]) return QUOLVERT_E_HINT;
  return 0;
}

// Label index's name, given or its own, as the listing spells it: a name
// that no assembler takes is spelled as one that it takes.
std::string_view LabelName(const quolvert_analysis& a, std::size_t index,
                           char (&own)[OwnNameLength]) {
  const unsigned address = AddressOf(a.origin, a.labelPcs[index]);
  if (const control::Label* given = NameOf(a, address))
    return {given->spelled, given->spelledLength};
  AppendOwnName(own, address);
  return {own, OwnNameLength};
}

// Writes text and a NUL into out if size holds them; its length or
// QUOLVERT_E_SPACE.
ptrdiff_t WriteName(std::string_view text, char* out, size_t size) {
  if (text.size() >= size) {
    if (size > 0) out[0] = '\0';
    return QUOLVERT_E_SPACE;
  }
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return static_cast<ptrdiff_t>(text.size());
}

// What the user gave as one control: the control's own lines, then
// "c XXXX" for each entry of the hints and "b XXXX-YYYY" for the bytes of
// their data ranges, within the chip's 16 bits, as the trace takes them,
// read as a control file is, so that the hints are written back as the
// user's lines and read back to the same analysis. 0 or
// QUOLVERT_E_MEMORY.
int GivenWithHints(const quolvert_control* control, const quolvert_hints& hints,
                   quolvert_control*& given) {
  given = nullptr;
  const std::size_t own = control == nullptr ? 0 : control->givenSize;
  const std::size_t entries = hints.entry_count, data = hints.data_count;
  if (entries > SIZE_MAX / 32 || data > SIZE_MAX / 32) return QUOLVERT_E_MEMORY;
  const std::size_t size = own + 7 * entries + 12 * data;
  auto* text = static_cast<char*>(std::malloc(size + 1));
  if (text == nullptr) return QUOLVERT_E_MEMORY;
  TextWriter out(text, size);
  if (own > 0) out.Put({control->givenText, own});
  for (std::size_t i = 0; i < entries; ++i)
    if (hints.entries[i] <= 0xFFFF) control::WriteEntry(out, hints.entries[i]);
  // The data ranges as the runs of bytes they cover, so that no line of
  // them warns of another: each range counted at its ends.
  std::int32_t* ends = nullptr;
  if (data > 0) {
    ends =
        static_cast<std::int32_t*>(std::calloc(0x10001, sizeof(std::int32_t)));
    if (ends == nullptr) {
      std::free(text);
      return QUOLVERT_E_MEMORY;
    }
  }
  for (std::size_t i = 0; i < data; ++i) {
    const std::uint32_t first = hints.data[i][0];
    if (first > 0xFFFF) continue;
    const std::uint32_t last =
        hints.data[i][1] < 0xFFFF ? hints.data[i][1] : 0xFFFF;
    ++ends[first];
    --ends[last + 1];
  }
  std::int32_t covered = 0;
  for (std::uint32_t at = 0, from = 0; data > 0 && at <= 0x10000; ++at) {
    const bool before = covered != 0;
    if (at < 0x10000) covered += ends[at];
    if (!before && covered != 0) from = at;
    if (before && (covered == 0 || at == 0x10000))
      control::WriteRange(
          out, {static_cast<std::uint16_t>(from),
                static_cast<std::uint16_t>(at - 1), control::Format::Bytes});
  }
  std::free(ends);
  std::size_t line = 0;
  const int code = control::Parse(text, out.Written(), given, line);
  std::free(text);
  if (code == 0 && control != nullptr) {
    given->foundAfter = control->foundAfter;
    given->foundLines = control->foundLines;
  }
  return code;
}

// The banks that the control's m lines give, by position; false where
// the memory cannot be had.
bool MarkBanks(quolvert_analysis& a) {
  if (a.given == nullptr || a.given->bankCount == 0 || a.reach == 0)
    return true;
  a.bankOf = static_cast<std::uint8_t*>(std::malloc(a.reach));
  if (a.bankOf == nullptr) return false;
  std::memset(a.bankOf, 0xFF, a.reach);
  for (const control::Bank& bank : control::ViewOf(*a.given).banks) {
    const std::size_t pc = PositionOf(a, bank.address);
    if (pc < a.reach) a.bankOf[pc] = bank.bank;
  }
  return true;
}

// Whether any address from first to last, included, has a position.
bool Inside(const quolvert_analysis& a, unsigned first, unsigned last) {
  if (a.reach == 0) return false;
  const std::size_t from = (first - a.origin) & 0xFFFFu;
  // Past the last position, the next with one is the origin's.
  return from < a.reach || last - first >= 0x10000u - from;
}

// A warning for each line of what was given that names no address of the
// bytes, which the analysis keeps and writes back all the same. 0 or
// QUOLVERT_E_MEMORY.
int FindOutside(quolvert_analysis& a) {
  if (a.given == nullptr || a.given->namedCount == 0) return 0;
  a.outside = static_cast<control::Warning*>(
      std::malloc(a.given->namedCount * sizeof(control::Warning)));
  if (a.outside == nullptr) return QUOLVERT_E_MEMORY;
  for (const control::LineAddresses& named : control::ViewOf(*a.given).named) {
    if (Inside(a, named.first, named.last)) continue;
    // The line in the file, past the part that quolvert found.
    const std::size_t line = named.line;
    const std::size_t inFile =
        line + 1 + (line >= a.given->foundAfter ? a.given->foundLines : 0);
    a.outside[a.outsideCount++] = {static_cast<std::uint32_t>(inFile),
                                   QUOLVERT_W_OUTSIDE};
  }
  return 0;
}

}  // namespace

extern "C" {

int quolvert_analyze(quolvert_chip chip, const uint8_t* bytes, size_t size,
                     uint32_t origin, const quolvert_hints* hints,
                     quolvert_analysis** result) {
  return quolvert_analyze_control(chip, bytes, size, origin, hints, nullptr,
                                  result);
}

int quolvert_analyze_control(quolvert_chip chip, const uint8_t* bytes,
                             size_t size, uint32_t origin,
                             const quolvert_hints* hints,
                             const quolvert_control* control,
                             quolvert_analysis** result) {
  if (result == nullptr) return QUOLVERT_E_NULL;
  *result = nullptr;
  const Chip* of = ChipNamed(chip);
  if (of == nullptr) return QUOLVERT_E_CHIP;
  if (bytes == nullptr && size > 0) return QUOLVERT_E_NULL;
  if (const int code = CheckHints(hints); code != 0) return code;
  // The annotated listing's cursor counts two steps a byte.
  if (size > SIZE_MAX / 4) return QUOLVERT_E_MEMORY;

  // From malloc, as every array of it is, rather than operator new: the
  // library needs nothing of libstdc++ at run time, so a C program links it
  // alone.
  void* memory = std::malloc(sizeof(quolvert_analysis));
  if (memory == nullptr) return QUOLVERT_E_MEMORY;
  auto* a = new (memory) quolvert_analysis{};
  a->chip = of;
  a->origin = origin & 0xFFFFu;
  a->size = size;
  a->reach = size < 0x10000 ? size : 0x10000;
  a->bytes = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (a->bytes == nullptr) {
    quolvert_analysis_free(a);
    return QUOLVERT_E_MEMORY;
  }
  if (size > 0) std::memcpy(a->bytes, bytes, size);
  const bool hinted =
      hints != nullptr && (hints->entry_count > 0 || hints->data_count > 0);
  if (hinted) {
    if (const int code = GivenWithHints(control, *hints, a->given); code != 0) {
      quolvert_analysis_free(a);
      return code;
    }
  } else if (control != nullptr) {
    a->given = control::Copy(*control);
    if (a->given == nullptr) {
      quolvert_analysis_free(a);
      return QUOLVERT_E_MEMORY;
    }
  }
  if (!MarkBanks(*a)) {
    quolvert_analysis_free(a);
    return QUOLVERT_E_MEMORY;
  }
  if (const int code = Trace(*a, nullptr); code != 0) {
    quolvert_analysis_free(a);
    return code;
  }
  if (const int code = FindOutside(*a); code != 0) {
    quolvert_analysis_free(a);
    return code;
  }
  *result = a;
  return 0;
}

void quolvert_analysis_free(quolvert_analysis* analysis) {
  if (analysis == nullptr) return;
  Release(*analysis);
  std::free(analysis->outside);
  std::free(analysis->bankOf);
  analysis->~quolvert_analysis();
  std::free(analysis);
}

size_t quolvert_analysis_size(const quolvert_analysis* analysis) {
  return analysis == nullptr ? 0 : analysis->size;
}

int quolvert_analysis_kind(const quolvert_analysis* analysis, size_t pc) {
  if (analysis == nullptr) return QUOLVERT_E_NULL;
  if (pc >= analysis->size) return QUOLVERT_E_RANGE;
  // state has no element for positions from reach on, so this must come before the lookup.
  if (pc >= analysis->reach) return QUOLVERT_BYTE_DATA;
  const std::uint8_t state = analysis->state[pc];
  // Both bits can be set, where one path starts an instruction at a byte that another path reads
  // as an operand.
  return ((state & Code) != 0 ? QUOLVERT_BYTE_CODE : 0) |
         ((state & Operand) != 0 ? QUOLVERT_BYTE_OPERAND : 0);
}

int quolvert_analysis_banks(const quolvert_analysis* analysis, size_t pc) {
  if (analysis == nullptr) return QUOLVERT_E_NULL;
  if (pc >= analysis->size) return QUOLVERT_E_RANGE;
  if (pc >= analysis->reach) return 0;
  const unsigned state = analysis->state[pc];
  // The reached bits can also be set where no instruction was decoded, so they count only together
  // with Code.
  if ((state & Code) == 0) return 0;
  // States 0 and 2 run with bank 0, 1 and 3 with bank 1.
  return static_cast<int>(((state | state >> 2) & 1u) |
                          ((state >> 1 | state >> 3) & 1u) << 1);
}

size_t quolvert_analysis_label_count(const quolvert_analysis* analysis) {
  return analysis == nullptr ? 0 : analysis->labelCount;
}

int quolvert_analysis_label(const quolvert_analysis* analysis, size_t index,
                            quolvert_label* label) {
  if (analysis == nullptr || label == nullptr) return QUOLVERT_E_NULL;
  if (index >= analysis->labelCount) return QUOLVERT_E_RANGE;
  const std::size_t pc = analysis->labelPcs[index];
  label->pc = pc;
  label->address = AddressOf(analysis->origin, pc);
  label->kinds = analysis->labelKinds[pc];
  // refStarts holds one element more than there are labels, so index + 1 is valid for the last one
  // too. Starts of 0, 2, 5 give label 1 three references.
  label->ref_count =
      analysis->refStarts[index + 1] - analysis->refStarts[index];
  return 0;
}

ptrdiff_t quolvert_analysis_label_name(const quolvert_analysis* analysis,
                                       size_t index, char* name, size_t size) {
  if (analysis == nullptr || (name == nullptr && size > 0))
    return QUOLVERT_E_NULL;
  if (index >= analysis->labelCount) {
    if (size > 0) name[0] = '\0';
    return QUOLVERT_E_RANGE;
  }
  char own[OwnNameLength];
  return WriteName(LabelName(*analysis, index, own), name, size);
}

ptrdiff_t quolvert_analysis_find_label(const quolvert_analysis* analysis,
                                       const char* name, size_t length) {
  if (analysis == nullptr || (name == nullptr && length > 0))
    return QUOLVERT_E_NULL;
  const std::string_view wanted(name, length);
  const auto same = [wanted](std::string_view shown) {
    return shown.size() == wanted.size() &&
           std::equal(shown.begin(), shown.end(), wanted.begin(),
                      [](char x, char y) { return Lower(x) == Lower(y); });
  };
  for (std::size_t i = 0; i < analysis->labelCount; ++i) {
    char own[OwnNameLength];
    // As the listing spells it, or as the control gave it.
    const control::Label* given =
        NameOf(*analysis, AddressOf(analysis->origin, analysis->labelPcs[i]));
    if (same(LabelName(*analysis, i, own)) ||
        (given != nullptr && same({given->name, given->length})))
      return static_cast<ptrdiff_t>(i);
  }
  return QUOLVERT_E_RANGE;
}

ptrdiff_t quolvert_label_own_name(uint16_t address, char* name, size_t size) {
  if (name == nullptr && size > 0) return QUOLVERT_E_NULL;
  char own[OwnNameLength];
  AppendOwnName(own, address);
  return WriteName({own, OwnNameLength}, name, size);
}

ptrdiff_t quolvert_analysis_refs(const quolvert_analysis* analysis,
                                 size_t index, size_t* pcs, size_t count) {
  if (analysis == nullptr || (pcs == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  if (index >= analysis->labelCount) return QUOLVERT_E_RANGE;
  const std::uint32_t from = analysis->refStarts[index];
  const std::size_t refs = analysis->refStarts[index + 1] - from;
  // Copies at most count positions but returns the full number: with 5 references and a count of
  // 2, two are written and 5 is returned. A null pcs with a count of 0 just asks how many.
  for (std::size_t i = 0; i < count && i < refs; ++i)
    pcs[i] = analysis->refs[from + i];
  return static_cast<ptrdiff_t>(refs);
}

size_t quolvert_analysis_table_count(const quolvert_analysis* analysis) {
  return analysis == nullptr ? 0 : analysis->tableCount;
}

int quolvert_analysis_table(const quolvert_analysis* analysis, size_t index,
                            quolvert_table* table) {
  if (analysis == nullptr || table == nullptr) return QUOLVERT_E_NULL;
  if (index >= analysis->tableCount) return QUOLVERT_E_RANGE;
  const TableUse& use = analysis->tables[index];
  table->pc = use.pc;
  table->page = StepAt(*analysis, use.pc).target;
  table->kind = static_cast<std::uint16_t>(
      (use.jumps ? QUOLVERT_TABLE_JUMP : QUOLVERT_TABLE_READ) |
      (use.count > 0 || use.sites > 0 ? QUOLVERT_TABLE_FOUND : 0));
  return 0;
}

size_t quolvert_row_count(const quolvert_analysis* analysis) {
  return analysis == nullptr ? 0 : CountRows(*analysis);
}

ptrdiff_t quolvert_rows(const quolvert_analysis* analysis, size_t first,
                        quolvert_row* rows, size_t count) {
  if (analysis == nullptr || (rows == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  const std::size_t total = CountRows(*analysis);
  std::size_t filled = 0;
  // A first at or past the total fills nothing and returns 0.
  for (; filled < count && first + filled < total; ++filled) {
    std::memset(&rows[filled], 0, sizeof rows[filled]);
    FillRow(*analysis, first + filled, rows[filled]);
  }
  return static_cast<ptrdiff_t>(filled);
}

ptrdiff_t quolvert_row_of(const quolvert_analysis* analysis, size_t pc) {
  if (analysis == nullptr) return QUOLVERT_E_NULL;
  if (pc >= analysis->size) return QUOLVERT_E_RANGE;
  return static_cast<ptrdiff_t>(RowHolding(*analysis, pc));
}

ptrdiff_t quolvert_analysis_warnings(const quolvert_analysis* analysis,
                                     size_t first, quolvert_warning* out,
                                     size_t count) {
  if (analysis == nullptr || (out == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  if (first >= analysis->outsideCount) return 0;
  const std::size_t left = analysis->outsideCount - first;
  for (std::size_t i = 0; i < count && i < left; ++i) {
    out[i] = {};
    out[i].line = analysis->outside[first + i].line;
    out[i].code = analysis->outside[first + i].code;
  }
  return static_cast<ptrdiff_t>(left);
}

ptrdiff_t quolvert_write_control(const quolvert_analysis* analysis,
                                 size_t* cursor, char* text, size_t text_size) {
  if (analysis == nullptr || cursor == nullptr || text == nullptr)
    return QUOLVERT_E_NULL;
  return WriteControl(*analysis, *cursor, text, text_size);
}

ptrdiff_t quolvert_annotate(const quolvert_analysis* analysis, size_t* cursor,
                            char* text, size_t text_size) {
  if (analysis == nullptr || cursor == nullptr || text == nullptr)
    return QUOLVERT_E_NULL;
  return Annotate(*analysis, *cursor, text, text_size);
}

}  // extern "C"
