/*
 * Implements the library's C calls on top of the chip, line and record code. A call checks its
 * arguments first, and the order of those checks decides which code comes back when several
 * arguments are wrong. Where a chip is given, ChipOf turns its number into a Chip or null, and
 * LinesOf gives the tables that the listing and record functions work from. Errors come back as
 * negative codes, which quolvert_strerror puts into words, while results are counts, lengths or
 * pointers to constant text. Nothing here keeps state between calls, so a position travels in the
 * caller's own pc.
 */
#include <quolvert/quolvert.h>

#include <cstring>
#include <string_view>

#include "isa/chips.h"
#include "print/chip_lines.h"
#include "print/listing.h"
#include "print/records.h"
#include "print/where.h"

namespace {

using namespace quolvert::detail;

// Two steps are needed because # takes its argument unexpanded: QUOLVERT_TEXT alone would give the
// macro's name, while QUOLVERT_NUMBER expands it to its number first.
#define QUOLVERT_TEXT(x) #x
#define QUOLVERT_NUMBER(x) QUOLVERT_TEXT(x)
// Adjacent literals join into one, so the numbers 1, 2 and 3 would give "1.2.3". It is constexpr
// so that the assertion below can compare it while compiling.
constexpr char Version[] =
    QUOLVERT_NUMBER(QUOLVERT_VERSION_MAJOR) "." QUOLVERT_NUMBER(
        QUOLVERT_VERSION_MINOR) "." QUOLVERT_NUMBER(QUOLVERT_VERSION_PATCH);
#undef QUOLVERT_NUMBER
#undef QUOLVERT_TEXT
// The header's version is the project's.
static_assert(std::string_view(Version) == QUOLVERT_PROJECT_VERSION);
// The texts of a control's faults name its limits.
static_assert(QUOLVERT_CONTROL_NAME_MAX == 32 &&
              QUOLVERT_CONTROL_TEXT_MAX == 128);

// The empty line that an error leaves where there is room for it.
int Fail(int code, char* line, std::size_t lineSize) {
  // The null test matters because quolvert_disassemble passes its line on even when the fault is
  // that line is null.
  if (line != nullptr && lineSize > 0) line[0] = '\0';
  return code;
}

// The checks that every listing call makes, in its order: a code, or 0 to
// go on (and 1 where the stretch is empty, which lists as nothing).
int CheckList(bool chipKnown, const uint8_t* bytes, size_t size,
              const size_t* pc, const void* out) {
  // The chip comes first, so an unknown chip is reported even when the pointers are null too.
  if (!chipKnown) return QUOLVERT_E_CHIP;
  // These two must be given even for an empty stretch, since this test stands before the one for
  // size 0.
  if (pc == nullptr || out == nullptr) return QUOLVERT_E_NULL;
  // An empty stretch lists as nothing, whatever bytes points to.
  if (size == 0) return 1;
  // Reached only with a size above 0, when there are bytes to read.
  if (bytes == nullptr) return QUOLVERT_E_NULL;
  return 0;
}

}  // namespace

extern "C" {

// Renders the line into a local slot and copies it out only once it is known to fit, so a short
// buffer gets an empty line and never a cut one. The result is the instruction's length from
// LengthAt, by which a caller moves pc on, and not the length of the text.
int quolvert_disassemble(const uint8_t* bytes, size_t size, size_t pc,
                         char* line, size_t line_size) {
  if (line == nullptr) return Fail(QUOLVERT_E_NULL, line, line_size);
  // No position is below a size of 0, whatever bytes points to.
  if (pc >= size) return Fail(QUOLVERT_E_RANGE, line, line_size);
  // Tested after the range, so a null bytes with a size of 0 gives QUOLVERT_E_RANGE.
  if (bytes == nullptr) return Fail(QUOLVERT_E_NULL, line, line_size);
  const LineTables& tables = Lines8048();
  char text[SlotSize];
  // The count from CopyLineAt takes in one character after the text; the 1 taken off leaves the
  // text alone, and a NUL goes in that character's place below.
  const std::size_t textSize = CopyLineAt(tables, bytes, size, pc, 0, text) - 1;
  // Equality fails too, because the NUL needs a place of its own: a text of 20 characters needs a
  // line_size of 21.
  if (textSize >= line_size) return Fail(QUOLVERT_E_SPACE, line, line_size);
  // A copy of a known size is a few stores; what it leaves past the NUL is
  // still inside line_size.
  if (line_size >= QUOLVERT_LINE_SIZE)
    std::memcpy(line, text, QUOLVERT_LINE_SIZE);
  else
    std::memcpy(line, text, textSize);
  // Must follow the copy, since the longer copy also brings over what stands in the slot after the
  // text.
  line[textSize] = '\0';
  return static_cast<int>(LengthAt(tables, bytes, pc));
}

ptrdiff_t quolvert_list(const uint8_t* bytes, size_t size, size_t* pc,
                        char* text, size_t text_size) {
  // The chip is fixed here, so it counts as known. CheckList's 1 for an empty stretch becomes the
  // result 0, and *pc stays as it was.
  if (const int code = CheckList(true, bytes, size, pc, text); code != 0)
    return code < 0 ? code : 0;
  return ListStretch(Lines8048(), bytes, size, 0, *pc, text, text_size);
}

ptrdiff_t quolvert_list_chip(quolvert_chip chip, const uint8_t* bytes,
                             size_t size, uint32_t origin, size_t* pc,
                             char* text, size_t text_size) {
  // May be null; CheckList turns that into QUOLVERT_E_CHIP before of is dereferenced below.
  const Chip* of = ChipOf(chip);
  if (const int code = CheckList(of != nullptr, bytes, size, pc, text);
      code != 0)
    return code < 0 ? code : 0;
  return ListStretch(LinesOf(*of), bytes, size, origin, *pc, text, text_size);
}

int quolvert_decode(quolvert_chip chip, const uint8_t* bytes, size_t size,
                    size_t pc, uint32_t origin, quolvert_insn* insn) {
  // The checks run chip, record, range, bytes, and insn is left untouched when one of them fails.
  const Chip* of = ChipOf(chip);
  if (of == nullptr) return QUOLVERT_E_CHIP;
  if (insn == nullptr) return QUOLVERT_E_NULL;
  if (pc >= size) return QUOLVERT_E_RANGE;
  if (bytes == nullptr) return QUOLVERT_E_NULL;
  return static_cast<int>(
      FillRecord(LinesOf(*of), bytes, size, pc, origin, *insn));
}

ptrdiff_t quolvert_decode_list(quolvert_chip chip, const uint8_t* bytes,
                               size_t size, uint32_t origin, size_t* pc,
                               quolvert_insn* insns, size_t count) {
  const Chip* of = ChipOf(chip);
  if (const int code = CheckList(of != nullptr, bytes, size, pc, insns);
      code != 0)
    return code < 0 ? code : 0;
  // With bytes left but no room for a record, a result of 0 would look like the end of the bytes,
  // so this is an error instead. At the end of the bytes a count of 0 is accepted.
  if (count == 0 && *pc < size) return QUOLVERT_E_SPACE;
  return static_cast<ptrdiff_t>(
      FillRecords(LinesOf(*of), bytes, size, origin, *pc, insns, count));
}

ptrdiff_t quolvert_where(uint16_t address, const uint8_t* bytes, size_t count,
                         char* text, size_t size) {
  // A null pointer is accepted where its count or size is 0, since nothing is then read or written
  // through it.
  if ((bytes == nullptr && count > 0) || (text == nullptr && size > 0))
    return QUOLVERT_E_NULL;
  // The first test refuses a count for which 3 * count + 8 would pass SIZE_MAX, before WhereSize
  // is asked. The second keeps a place for the NUL: a text of 14 characters needs a size of 15. A
  // size of 0 always ends here, so a null text is never written to.
  if (count > (SIZE_MAX - 8) / 3 || WhereSize(count) >= size) {
    if (size > 0) text[0] = '\0';
    return QUOLVERT_E_SPACE;
  }
  char* end = PutWhere(text, address, bytes, count);
  *end = '\0';
  // The length leaves out the NUL.
  return end - text;
}

const char* quolvert_chip_name(quolvert_chip chip) {
  const Chip* of = ChipOf(chip);
  return of == nullptr ? nullptr : of->name;
}

// Returns how many entries the chip has, however few were copied, so a call with null and 0 asks
// for the number alone. With 3 vectors and a count of 2, two are written and 3 is returned.
int quolvert_chip_entries(quolvert_chip chip, uint16_t* entries, size_t count) {
  const Chip* of = ChipOf(chip);
  if (of == nullptr) return QUOLVERT_E_CHIP;
  if (entries == nullptr && count > 0) return QUOLVERT_E_NULL;
  // Stops at the smaller of the two counts; places in entries beyond the chip's vectors keep their
  // old values.
  for (size_t i = 0; i < count && i < of->vectorCount; ++i)
    entries[i] = of->vectors[i];
  return of->vectorCount;
}

// Covers errors and warnings alike. The texts are literals, so a caller may keep the pointer and
// must not free it.
const char* quolvert_strerror(int code) {
  switch (code) {
    case QUOLVERT_E_NULL:
      return "a pointer argument is null";
    case QUOLVERT_E_RANGE:
      return "the position is not below the size";
    case QUOLVERT_E_SPACE:
      return "the buffer is too small for the line";
    case QUOLVERT_E_CHIP:
      return "the chip is not a known one";
    case QUOLVERT_E_MEMORY:
      return "out of memory";
    case QUOLVERT_E_HINT:
      return "a hint's address range ends before it begins";
    case QUOLVERT_E_VALUE:
      return "an argument is none of the values it takes";
    case QUOLVERT_E_NUMBER:
      return "the text is no number: decimal digits, or hexadecimal after 0x "
             "or $";
    case QUOLVERT_E_OVERFLOW:
      return "the number is larger than 64 bits hold";
    case QUOLVERT_E_CONTROL:
      return "a directive does not start the line, lacks a field, or has text "
             "after its last";
    case QUOLVERT_E_CONTROL_UNKNOWN:
      return "no directive has that letter";
    case QUOLVERT_E_CONTROL_UNSUPPORTED:
      return "the directive is one of d48's that quolvert does not honour";
    case QUOLVERT_E_CONTROL_NUMBER:
      return "an address is no hexadecimal number from 0 to FFFF";
    case QUOLVERT_E_CONTROL_RANGE:
      return "a range ends before it begins";
    case QUOLVERT_E_CONTROL_WORDS:
      return "a range of words holds an odd number of bytes";
    case QUOLVERT_E_CONTROL_OVERLAP:
      return "a data range overlaps an earlier one, or an entry and a data "
             "range meet";
    // The 32 is held to QUOLVERT_CONTROL_NAME_MAX by the assertion at the top.
    case QUOLVERT_E_CONTROL_NAME:
      return "a name is no label: 1 to 32 letters, digits and '_', not "
             "starting with a digit";
    case QUOLVERT_E_CONTROL_RESERVED:
      return "a name is a mnemonic, register, operand or directive, or the "
             "label of another address";
    case QUOLVERT_E_CONTROL_TWICE:
      return "an address or a name is given twice";
    case QUOLVERT_E_CONTROL_TEXT:
      return "a name is over 48 characters or a comment over 128, or a line "
             "holds a "
             "control character";
    case QUOLVERT_E_HEX_CHARACTER:
      return "a HEX record is not ':' and hexadecimal digits";
    case QUOLVERT_E_HEX_LENGTH:
      return "a HEX record is shorter or longer than its count says";
    case QUOLVERT_E_HEX_CHECKSUM:
      return "a HEX record's checksum does not match its bytes";
    case QUOLVERT_E_HEX_TYPE:
      return "a HEX record's type is none of 00 to 05";
    case QUOLVERT_E_HEX_ADDRESS:
      return "a HEX record's bytes reach past 64 KiB";
    case QUOLVERT_E_HEX_TWICE:
      return "a HEX record gives a byte another value than an earlier one";
    case QUOLVERT_E_HEX_END:
      return "a HEX record follows the end record, or the end record is "
             "missing";
    // The 1024 here and the 64 MiB in the next text are tied to no constant by the assertions
    // above, so a changed limit has to be changed here by hand.
    case QUOLVERT_E_CONTROL_LINE:
      return "a line of the control file is over 1024 characters";
    case QUOLVERT_E_CONTROL_SIZE:
      return "the control file is over 64 MiB";
    // From here on the codes are warnings, and their texts also say how the line is read in spite
    // of the fault.
    case QUOLVERT_W_UNKNOWN:
      return "no directive has that letter: the line is passed over";
    case QUOLVERT_W_PASSED:
      return "the directive is one of d48's that quolvert does not take: the "
             "line is passed over";
    case QUOLVERT_W_NO_ADDRESS:
      return "an address is missing: it is read as 0, or a range as its first "
             "byte";
    case QUOLVERT_W_LOOSE:
      return "an address runs into other characters: it is read as its "
             "hexadecimal digits, and what follows them as the rest of the "
             "line";
    case QUOLVERT_W_EXTRA:
      return "words follow the directive's last field: they are passed over";
    case QUOLVERT_W_NUMBER:
      return "an address is past FFFF: the line is passed over";
    case QUOLVERT_W_BACKWARDS:
      return "a range ends before it begins: it is read as its first byte, or "
             "word";
    case QUOLVERT_W_WORDS:
      return "a range of words holds an odd number of bytes: w takes a byte "
             "more and a one less, as d48 does";
    case QUOLVERT_W_OVERLAP:
      return "a range shares bytes with an earlier one: the later one wins, "
             "byte by byte";
    case QUOLVERT_W_TWICE:
      return "a second name or bank for an address, or a name given twice: the "
             "line is passed over";
    case QUOLVERT_W_NAME:
      return "a name is missing, or is no label an assembler takes: the line "
             "is passed over";
    case QUOLVERT_W_BANK:
      return "a bank is neither 0 nor 1: the line is passed over";
    case QUOLVERT_W_HEX_END:
      return "the Intel HEX has no end record: it is read to its end";
    case QUOLVERT_W_OUTSIDE:
      return "the address is outside the bytes: the directive is kept and "
             "written back";
    case QUOLVERT_W_JOINED:
      return "the comments at the end of one line are over 128 characters "
             "together: this one is passed over";
    default:
      // The sign tells the two kinds apart, warnings being positive and errors negative.
      return code == 0  ? "no error"
             : code > 0 ? "unknown warning code"
                        : "unknown error code";
  }
}

const char* quolvert_version(void) { return Version; }

}  // extern "C"
