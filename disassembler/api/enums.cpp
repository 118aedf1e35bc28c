/*
 * Builds, while compiling, one constant text that lists the C API's enum values, and hands out a
 * pointer to it. Each row of Values pairs an enumerator's name with its number and the prefix of
 * its group. Grouped checks the order of the rows, on which the headings depend. Write then runs
 * twice over the same rows, once to measure the text and once to fill an array of just that size.
 * Nothing is computed at run time and nothing can fail there.
 */
#include <quolvert/quolvert.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

// The values of the C API's enums as text, for front ends in other
// languages, which take them from here rather than restating them, as they
// take the structs' layout from quolvert_layout.

namespace {

// One row of the text. The rows are listed by hand and no check here finds an enumerator that was
// left out, so a new one in the header needs its own row.
struct Value {
  // Shared by the rows of one group and printed as the group's heading; a change of prefix from
  // one row to the next starts a new group.
  std::string_view prefix;
  // The full name, prefix included, as C code spells it.
  std::string_view name;
  // Signed, because the error codes are negative.
  long value;
};

// The name is written once and used twice, as text through # and as a value, so the two cannot
// drift apart, and a name that the header lacks does not compile. QUOLVERT_CHIP_8021 becomes the
// text "QUOLVERT_CHIP_8021" beside that enumerator's number.
#define QUOLVERT_VALUE(prefix, name) \
  Value { prefix, #name, static_cast<long>(name) }

// clang-format off
constexpr Value Values[] = {
    // QUOLVERT_E_
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_NULL),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_RANGE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_SPACE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CHIP),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_MEMORY),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HINT),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_UNKNOWN),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_UNSUPPORTED),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_NUMBER),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_RANGE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_WORDS),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_OVERLAP),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_NAME),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_RESERVED),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_TWICE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_CONTROL_TEXT),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_CHARACTER),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_LENGTH),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_CHECKSUM),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_TYPE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_ADDRESS),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_TWICE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_HEX_END),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_LINE_LAST),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_VALUE),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_NUMBER),
    QUOLVERT_VALUE("QUOLVERT_E_", QUOLVERT_E_OVERFLOW),
    // QUOLVERT_CHIP_
    QUOLVERT_VALUE("QUOLVERT_CHIP_", QUOLVERT_CHIP_8048),
    QUOLVERT_VALUE("QUOLVERT_CHIP_", QUOLVERT_CHIP_UPI41),
    QUOLVERT_VALUE("QUOLVERT_CHIP_", QUOLVERT_CHIP_8021),
    QUOLVERT_VALUE("QUOLVERT_CHIP_", QUOLVERT_CHIP_8022),
    // QUOLVERT_FLOW_
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_NEXT),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_JUMP),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_BRANCH),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_CALL),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_RETURN),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_RETURN_INTERRUPT),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_INDIRECT),
    QUOLVERT_VALUE("QUOLVERT_FLOW_", QUOLVERT_FLOW_DATA),
    // QUOLVERT_INSN_
    QUOLVERT_VALUE("QUOLVERT_INSN_", QUOLVERT_INSN_BANKED),
    QUOLVERT_VALUE("QUOLVERT_INSN_", QUOLVERT_INSN_READS_PAGE),
    // QUOLVERT_BYTE_
    QUOLVERT_VALUE("QUOLVERT_BYTE_", QUOLVERT_BYTE_DATA),
    QUOLVERT_VALUE("QUOLVERT_BYTE_", QUOLVERT_BYTE_CODE),
    QUOLVERT_VALUE("QUOLVERT_BYTE_", QUOLVERT_BYTE_OPERAND),
    QUOLVERT_VALUE("QUOLVERT_BYTE_", QUOLVERT_BYTE_CONFLICT),
    // QUOLVERT_LABEL_
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_RESET),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_INTERRUPT),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_TIMER),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_CALL),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_JUMP),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_BRANCH),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_HINT),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_NAMED),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_WORD),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_TABLE),
    QUOLVERT_VALUE("QUOLVERT_LABEL_", QUOLVERT_LABEL_INDIRECT),
    // QUOLVERT_TABLE_
    QUOLVERT_VALUE("QUOLVERT_TABLE_", QUOLVERT_TABLE_JUMP),
    QUOLVERT_VALUE("QUOLVERT_TABLE_", QUOLVERT_TABLE_READ),
    QUOLVERT_VALUE("QUOLVERT_TABLE_", QUOLVERT_TABLE_FOUND),
    // QUOLVERT_ROW_
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_ORG),
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_CODE),
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_DATA),
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_NOTE),
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_COMMENT),
    QUOLVERT_VALUE("QUOLVERT_ROW_", QUOLVERT_ROW_END),
    // QUOLVERT_FORMAT_
    QUOLVERT_VALUE("QUOLVERT_FORMAT_", QUOLVERT_FORMAT_BYTES),
    QUOLVERT_VALUE("QUOLVERT_FORMAT_", QUOLVERT_FORMAT_TEXT),
    QUOLVERT_VALUE("QUOLVERT_FORMAT_", QUOLVERT_FORMAT_WORDS),
    QUOLVERT_VALUE("QUOLVERT_FORMAT_", QUOLVERT_FORMAT_ADDRESSES),
    QUOLVERT_VALUE("QUOLVERT_FORMAT_", QUOLVERT_FORMAT_ENTRIES),
    // QUOLVERT_SPAN_
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_LABEL),
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_TARGET),
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_COMMENT),
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_WHERE),
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_REF),
    QUOLVERT_VALUE("QUOLVERT_SPAN_", QUOLVERT_SPAN_REMARK),
    // QUOLVERT_MESSAGE_
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_USAGE),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_OPEN),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_SEEK),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_MALLOC),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_READ),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_WRITE),
    QUOLVERT_VALUE("QUOLVERT_MESSAGE_", QUOLVERT_MESSAGE_DISASSEMBLE),
};
// clang-format on
#undef QUOLVERT_VALUE

// Each name starts with its prefix, and a prefix's names stand together:
// one that changes the prefix starts one that none before it had.
constexpr bool Grouped() {
  // Compares each group's first row with all rows before it, which costs nothing at run time
  // because the function is used only in the assertion below.
  for (std::size_t i = 0; i < std::size(Values); ++i) {
    // Catches a row put under the wrong prefix, such as a QUOLVERT_ROW_ name given with
    // "QUOLVERT_SPAN_".
    if (!Values[i].name.starts_with(Values[i].prefix)) return false;
    // The first row has nothing before it, and a row that carries on its neighbour's group needs
    // no search.
    if (i == 0 || Values[i].prefix == Values[i - 1].prefix) continue;
    // A new prefix must not have been seen earlier. For prefixes A, B, A the third row differs
    // from the second, so the search runs and finds A at j = 0: the group is split and the answer
    // is false.
    for (std::size_t j = 0; j < i; ++j)
      if (Values[j].prefix == Values[i].prefix) return false;
  }
  return true;
}
// Without this, a split group would get its heading twice in the text, as Write looks only at the
// row before.
static_assert(Grouped());

// The text, written to out where out is not null; returns its length.
constexpr std::size_t Write(char* out) {
  // Counts characters in both passes; in the second it is also the place where the next one goes.
  std::size_t length = 0;
  // Everything passes through here, numbers included, so the measuring pass and the writing pass
  // cannot come to different lengths.
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      // There is no bound to check against: out must have room for the whole length that a call
      // with null returns.
      if (out != nullptr) out[length] = c;
      ++length;
    }
  };
  // Writes value in decimal, with a minus sign where it is negative.
  const auto number = [&](long value) {
    if (value < 0) put("-");
    // The negation is done in unsigned arithmetic, which wraps, because the lowest long has no
    // positive counterpart and negating it as a long would overflow. For -5 the subtraction gives
    // 5.
    unsigned long rest = value < 0 ? 0ul - static_cast<unsigned long>(value)
                                   : static_cast<unsigned long>(value);
    // 20 places are enough for an unsigned long of 64 bits, whose largest value has 20 digits.
    char digits[20] = {};
    std::size_t count = 0;
    // Runs at least once, so that 0 comes out as "0" and not as nothing.
    do {
      // The digits come lowest first, so they are stored and then put from the back: 307 is stored
      // as 7, 0, 3 and written as 3, 0, 7.
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    while (count > 0) put(std::string_view(&digits[--count], 1));
  };
  // Starts empty, so the first row differs from it and opens the first heading.
  std::string_view prefix;
  for (const Value& value : Values) {
    // A heading line stands before each group, "enum QUOLVERT_CHIP_" for example, and under it one
    // line for each value: the name, a space and the number.
    if (value.prefix != prefix) {
      prefix = value.prefix;
      put("enum ");
      put(prefix);
      put("\n");
    }
    put(value.name);
    put(" ");
    number(value.value);
    put("\n");
  }
  return length;
}

// The array's size comes from a measuring call, so a longer table needs no change here. The one
// extra place is never written by Write and keeps the zero that the braces gave it, which ends the
// text as a C string.
constexpr auto Text = [] {
  std::array<char, Write(nullptr) + 1> text{};
  Write(text.data());
  return text;
}();

}  // namespace

// The text lasts as long as the program, so the caller must not free it, and each call returns the
// same pointer.
extern "C" const char* quolvert_enums(void) { return Text.data(); }
