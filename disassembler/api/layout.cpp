/*
 * Describes the memory layout of the C API's structs in one constant text, made while compiling.
 * QUOLVERT_FIELD has the compiler itself supply each field's offset, sizes and kind, so the text
 * follows the build's own padding and pointer width. Write turns the table of fields into lines,
 * with one for the struct ahead of its fields, and TextOf makes the constant from it. InOrder
 * guards the table's order, and quolvert_layout only returns the finished text.
 */
#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "print/text_writer.h"

// The layout of the C API's structs as text, for front ends in other
// languages, which take it from here rather than restating it.

namespace {

// One field of a struct, with the struct's own name and size repeated in each row, so that Write
// can start a struct's line from whichever row comes first.
struct Field {
  std::string_view structure;
  std::size_t structureSize;
  std::string_view name;
  // The offset is in bytes from the start of the struct. The size is that of one element, not of
  // the whole array: a uint16_t[4] would have size 2 and count 4, and a plain field has count 1.
  std::size_t offset, size, count;
  // A letter, or the name of a struct.
  std::string_view kind;
};

// The kind is judged from the element type, with array dimensions removed, and the order of the
// tests matters. A char is picked out before the test for signedness, which differs between
// platforms for char, and before the one for arrays, so that a char array is "t" and not "b".
template <class T>
constexpr std::string_view KindOf(std::string_view structure) {
  using Element = std::remove_all_extents_t<T>;
  // A field that holds a struct takes its kind from the structure argument, so its row must name
  // that struct; an empty name would leave the kind blank. Other arrays are "b" whatever their
  // sign, and the size column tells how wide their elements are.
  if constexpr (std::is_pointer_v<Element>)
    return "p";
  else if constexpr (std::is_class_v<Element>)
    return structure;
  else if constexpr (std::is_same_v<Element, char>)
    return "t";
  else if constexpr (std::is_array_v<T>)
    return "b";
  else if constexpr (std::is_signed_v<Element>)
    return "s";
  else
    return "u";
}

// Counts the first dimension only, while the size in Field is that of the innermost element, so a
// field with two dimensions would be described wrongly.
template <class T>
constexpr std::size_t ElementCount() {
  if constexpr (std::is_array_v<T>)
    return std::extent_v<T>;
  else
    return 1;
}

// A field; of names the struct that it holds, where it holds one.
// clang-format off
#define QUOLVERT_FIELD(type, field, of)                                  \
  Field {                                                               \
    #type, sizeof(type), #field, offsetof(type, field),                 \
        sizeof(std::remove_all_extents_t<decltype(type::field)>),       \
        ElementCount<decltype(type::field)>(),                          \
        KindOf<decltype(type::field)>(of)                               \
  }
// clang-format on

constexpr Field Fields[] = {
    QUOLVERT_FIELD(quolvert_insn, address, ""),
    QUOLVERT_FIELD(quolvert_insn, target, ""),
    QUOLVERT_FIELD(quolvert_insn, size, ""),
    QUOLVERT_FIELD(quolvert_insn, bytes, ""),
    QUOLVERT_FIELD(quolvert_insn, cycles, ""),
    QUOLVERT_FIELD(quolvert_insn, flow, ""),
    QUOLVERT_FIELD(quolvert_insn, flags, ""),
    QUOLVERT_FIELD(quolvert_insn, bank, ""),
    QUOLVERT_FIELD(quolvert_insn, mnemonic_length, ""),
    QUOLVERT_FIELD(quolvert_insn, operands_at, ""),
    QUOLVERT_FIELD(quolvert_insn, target_at, ""),
    QUOLVERT_FIELD(quolvert_insn, target_length, ""),
    QUOLVERT_FIELD(quolvert_insn, length, ""),
    QUOLVERT_FIELD(quolvert_insn, text, ""),
    QUOLVERT_FIELD(quolvert_hints, entries, ""),
    QUOLVERT_FIELD(quolvert_hints, entry_count, ""),
    QUOLVERT_FIELD(quolvert_hints, data, ""),
    QUOLVERT_FIELD(quolvert_hints, data_count, ""),
    QUOLVERT_FIELD(quolvert_label, pc, ""),
    QUOLVERT_FIELD(quolvert_label, address, ""),
    QUOLVERT_FIELD(quolvert_label, kinds, ""),
    QUOLVERT_FIELD(quolvert_label, ref_count, ""),
    QUOLVERT_FIELD(quolvert_table, pc, ""),
    QUOLVERT_FIELD(quolvert_table, page, ""),
    QUOLVERT_FIELD(quolvert_table, kind, ""),
    QUOLVERT_FIELD(quolvert_span, pc, ""),
    QUOLVERT_FIELD(quolvert_span, start, ""),
    QUOLVERT_FIELD(quolvert_span, length, ""),
    QUOLVERT_FIELD(quolvert_span, kind, ""),
    QUOLVERT_FIELD(quolvert_span, reserved, ""),
    QUOLVERT_FIELD(quolvert_row, pc, ""),
    QUOLVERT_FIELD(quolvert_row, size, ""),
    QUOLVERT_FIELD(quolvert_row, address, ""),
    QUOLVERT_FIELD(quolvert_row, kind, ""),
    QUOLVERT_FIELD(quolvert_row, banks, ""),
    QUOLVERT_FIELD(quolvert_row, format, ""),
    QUOLVERT_FIELD(quolvert_row, reserved, ""),
    QUOLVERT_FIELD(quolvert_row, length, ""),
    QUOLVERT_FIELD(quolvert_row, span_count, ""),
    QUOLVERT_FIELD(quolvert_row, insn, "quolvert_insn"),
    QUOLVERT_FIELD(quolvert_row, spans, "quolvert_span"),
    QUOLVERT_FIELD(quolvert_row, text, ""),
    QUOLVERT_FIELD(quolvert_directive, first, ""),
    QUOLVERT_FIELD(quolvert_directive, last, ""),
    QUOLVERT_FIELD(quolvert_directive, letter, ""),
    QUOLVERT_FIELD(quolvert_directive, reserved, ""),
    QUOLVERT_FIELD(quolvert_directive, length, ""),
    QUOLVERT_FIELD(quolvert_directive, text, ""),
    QUOLVERT_FIELD(quolvert_warning, line, ""),
    QUOLVERT_FIELD(quolvert_warning, code, ""),
};
#undef QUOLVERT_FIELD

// The text.
constexpr void Write(quolvert::detail::TextWriter& out) {
  std::string_view structure;
  for (const Field& field : Fields) {
    // The struct's line is written when the name changes, so the rows of one struct have to be
    // neighbours in Fields.
    if (field.structure != structure) {
      structure = field.structure;
      out.Line("struct", structure, field.structureSize);
    }
    // The order of these values is what a front end's parser relies on; changing it changes the
    // format.
    out.Line(field.name, field.offset, field.size, field.count, field.kind);
  }
}

constexpr auto Text = quolvert::detail::TextOf<Write>();

// A struct's fields stand together, in the order of their offsets.
constexpr bool InOrder() {
  // Each row is compared with the one before it, and only within the same struct. Equal offsets
  // fail as well, which catches a field that is listed twice in a row.
  for (std::size_t i = 1; i < std::size(Fields); ++i)
    if (Fields[i - 1].structure == Fields[i].structure &&
        Fields[i - 1].offset >= Fields[i].offset)
      return false;
  return true;
}
// A row put in the wrong place within its struct stops the build here.
static_assert(InOrder());

}  // namespace

// Points to constant text that lives as long as the program; the caller does not free it.
extern "C" const char* quolvert_layout(void) { return Text.data(); }
