/*
 * Turns each fuzzer input into a chip, an origin, sizes, a start and a stretch of bytes, and
 * checks the library's decoding calls on them against each other. For a known chip, the stretch is
 * first walked one record at a time against the chip's summary, and that walk then serves as the
 * reference for the list and listing calls. For any other chip value the calls must refuse and
 * leave their outputs alone. A failed Require aborts, so later checks may rely on what earlier
 * ones established.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chip_summaries.h"
#include "fuzz_support.h"

namespace {

// The calls' arguments, from the input's first bytes.
struct Arguments {
  // Kept as an int because it may lie outside the chips until the entry point has sorted it.
  int chip;
  std::uint32_t origin;
  std::size_t count;  // records a quolvert_decode_list call
  std::size_t room;   // characters a quolvert_list_chip call
  std::size_t start;  // the position to begin at
};

// One selector byte, four for the chip, four for the origin, one for the count, and two each for
// room and start. It must match the offsets in ArgumentsOf.
constexpr std::size_t ArgumentSize = 14;

// Reads the lowest byte first, so 34 12 gives 0x1234. More than four bytes would push the highest
// ones out of the result.
std::uint32_t Little(const std::uint8_t* at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

Arguments ArgumentsOf(const std::uint8_t* data) {
  Arguments a{};
  // Mostly a chip or a value just past them; now and then any int at all.
  a.chip = (data[0] & 0x80) != 0 ? static_cast<int>(Little(data + 1, 4))
                                 : data[0] % 8 - 2;
  // Any 32-bit origin is allowed, so addresses may wrap past 0xFFFF.
  a.origin = Little(data + 5, 4);
  a.count = data[9];
  a.room = Little(data + 10, 2);
  a.start = Little(data + 12, 2);
  return a;
}

// The byte that the listing reads as the instruction's second.
std::uint8_t SecondOf(const std::uint8_t* bytes, std::size_t size,
                      std::size_t pc) {
  if (pc + 1 < size) return bytes[pc + 1];
  // Only a position such as 0xFFFF in a stretch of 0x10000 bytes wraps to a loaded byte, here
  // bytes[0]. At the end of a 3-byte stretch, pc 2 gives 3, which is not loaded, so the second
  // byte counts as 0.
  const std::size_t wrapped = (pc + 1) & 0xFFFF;
  return wrapped < size ? bytes[wrapped] : 0;
}

bool Terminated(const char* field, std::size_t size) {
  return std::memchr(field, '\0', size) != nullptr;
}

// Walks the records from start one quolvert_decode at a time, checking each
// against the chip's summary; returns them.
std::vector<quolvert_insn> WalkChecked(const ChipSummary& summary,
                                       const std::uint8_t* bytes,
                                       std::size_t size, const Arguments& a) {
  std::vector<quolvert_insn> records;
  // A start at or past size gives no records. A two-byte instruction at the last position leaves
  // pc at size + 1, which also ends the loop.
  for (std::size_t pc = a.start; pc < size;) {
    quolvert_insn insn;
    const int length =
        quolvert_decode(summary.chip, bytes, size, pc, a.origin, &insn);
    Require(length == 1 || length == 2, "quolvert_decode gives a size");
    const std::uint8_t second = SecondOf(bytes, size, pc);
    // The address keeps 16 bits: origin 0xFFFF and position 2 give 0x0001.
    const auto address = static_cast<std::uint16_t>(a.origin + pc);
    const ExpectedRecord want = ExpectedOf(summary, bytes[pc], second, address);
    Require(insn.size == length && length == int(want.size),
            "the size is the summary's");
    Require(insn.address == address, "the address is origin + position");
    Require(insn.bytes[0] == bytes[pc] &&
                insn.bytes[1] == (length == 2 ? second : 0),
            "the bytes are those the listing reads");
    Require(insn.flow == want.flow && insn.flags == want.flags &&
                insn.bank == want.bank && insn.target == want.target,
            "flow, flags, bank and target are the summary's");
    // A data record's cycles are left out of the comparison.
    Require(want.flow == QUOLVERT_FLOW_DATA || insn.cycles == want.cycles,
            "the cycles are the summary's");
    Require(Terminated(insn.text, sizeof insn.text),
            "the text ends inside its field");
    // Needs the NUL found just above, or the string would be read past the field.
    const std::string text = insn.text;
    Require(text.size() == insn.length, "length is the text's");
    for (std::size_t i = text.size(); i < sizeof insn.text; ++i)
      Require(insn.text[i] == '\0', "the text is 0 after its end");
    // These bounds come before the substr calls and the index at target_at, which need positions
    // inside the text.
    Require(insn.mnemonic_length <= text.size() &&
                insn.operands_at <= text.size() &&
                insn.target_at + insn.target_length <= text.size(),
            "the parts stand inside the text");
    const std::string mnemonic = text.substr(0, insn.mnemonic_length),
                      operands = text.substr(insn.operands_at);
    Require(!text.empty() && text.size() <= 13, "text has 1 to 13 characters");
    for (const char c : text)
      Require(c >= 0x20 && c <= 0x7E, "text is printable ASCII");
    // With no blank, as in "ret", the mnemonic is the whole text and operands_at must be 3, its
    // end, to leave the operands empty.
    const std::size_t blank = text.find(' ');
    Require(
        mnemonic == text.substr(0, blank) &&
            operands == (blank == std::string::npos
                             ? ""
                             : text.substr(text.find_first_not_of(' ', blank))),
        "the text is the mnemonic and the operands");
    const bool showsTarget = want.flow == QUOLVERT_FLOW_JUMP ||
                             want.flow == QUOLVERT_FLOW_CALL ||
                             want.flow == QUOLVERT_FLOW_BRANCH;
    // The target is '$' and four more characters, and ends the text: in "jmp  $0023" it starts at
    // 5, and 5 + 5 is the length 10. Other flows, indirect jumps included, must give a target
    // length of 0.
    Require(showsTarget ? insn.target_length == 5 &&
                              text[insn.target_at] == '$' &&
                              insn.target_at + 5u == text.size()
                        : insn.target_length == 0,
            "a jump's target stands where the record says");
    records.push_back(insn);
    pc += static_cast<std::size_t>(length);
  }
  return records;
}

void CheckUnknownChip(const std::uint8_t* bytes, std::size_t size,
                      const Arguments& a) {
  const auto chip = static_cast<quolvert_chip>(a.chip);
  quolvert_insn insn, untouched;
  // A known fill makes a write to the record show. The copy is made bytewise so that memcmp can
  // compare the whole object.
  std::memset(&insn, 0x5C, sizeof insn);
  std::memcpy(&untouched, &insn, sizeof insn);
  // The chip error must win even where start is at or past the end of the stretch.
  Require(quolvert_decode(chip, bytes, size, a.start, a.origin, &insn) ==
              QUOLVERT_E_CHIP,
          "quolvert_decode refuses an unknown chip");
  Require(std::memcmp(&insn, &untouched, sizeof insn) == 0,
          "and leaves the record");
  std::size_t pc = a.start;
  Require(quolvert_decode_list(chip, bytes, size, a.origin, &pc, &insn, 1) ==
                  QUOLVERT_E_CHIP &&
              pc == a.start,
          "quolvert_decode_list refuses an unknown chip, pc kept");
  char text[64];
  Require(quolvert_list_chip(chip, bytes, size, a.origin, &pc, text,
                             sizeof text) == QUOLVERT_E_CHIP &&
              pc == a.start,
          "quolvert_list_chip refuses an unknown chip, pc kept");
  Require(quolvert_chip_name(chip) == nullptr, "an unknown chip has no name");
}

void CheckChip(const ChipSummary& summary, const std::uint8_t* bytes,
               std::size_t size, const Arguments& a) {
  const std::vector<quolvert_insn> walked =
      WalkChecked(summary, bytes, size, a);
  // The records a call at a time, and the listing a buffer at a time.
  std::size_t pc = a.start;
  // A count of 0 cannot make progress, so it is tried once here and not handed to DecodeAll.
  if (a.count == 0) {
    quolvert_insn unused;
    Require(
        quolvert_decode_list(summary.chip, bytes, size, a.origin, &pc, &unused,
                             0) == (pc < size ? QUOLVERT_E_SPACE : 0) &&
            pc == a.start,
        "no room for a record is no space, until the stretch is done");
  } else {
    Require(FirstDifference(DecodeAll(summary.chip, bytes, size, a.origin,
                                      a.count, a.start),
                            walked)
                .empty(),
            "quolvert_decode_list gives the records walked one by one");
  }
  const std::string text = TextOf(walked);
  // From this room on, the listing is gathered over repeated calls and must equal the whole text.
  // Below it, a single call is checked, since a line may not fit.
  if (a.room >= QUOLVERT_LINE_SIZE) {
    Require(ListChipAll(summary.chip, bytes, size, a.origin, a.room, a.start) ==
                text,
            "quolvert_list_chip lists the records' text");
  } else {
    // A small room holds the first lines or none (one more character is
    // there so that even a room of 0 has a pointer).
    std::vector<char> buffer(a.room + 1);
    const std::ptrdiff_t n = quolvert_list_chip(
        summary.chip, bytes, size, a.origin, &pc, buffer.data(), a.room);
    // The finished stretch is sorted out first, because its text has no first line to measure. For
    // a first line "ret\n", no space is accepted with a room of 3 but not of 4, so the newline
    // counts and a NUL does not.
    if (a.start >= size)
      Require(n == 0 && pc == a.start, "a done stretch lists nothing");
    else if (n == QUOLVERT_E_SPACE)
      Require(pc == a.start && text.find('\n') + 1 > a.room,
              "no space only where the first line does not fit");
    else {
      // The comparison comes before the index: an n longer than the text fails it, so text[n - 1]
      // is in range.
      Require(n > 0 &&
                  text.compare(0, std::size_t(n), buffer.data(),
                               std::size_t(n)) == 0 &&
                  text[std::size_t(n) - 1] == '\n',
              "the first whole lines, in a small room");
      // And the position after them.
      std::size_t next = a.start;
      // Each newline stands for one walked record, so lines of a two-byte and a one-byte
      // instruction move the position by 3.
      for (std::ptrdiff_t i = 0, line = 0; i < n; ++i)
        if (buffer[std::size_t(i)] == '\n') next += walked[line++].size;
      Require(pc == next, "the position after the lines listed");
    }
  }
  // ListAll takes neither chip, origin nor start, so it is comparable only in this case.
  if (summary.chip == QUOLVERT_CHIP_8048 && a.origin == 0 && a.start == 0)
    Require(ListAll(bytes, size) == text,
            "the 8048 at origin 0 lists as quolvert_list");
}

}  // namespace

// The first bytes choose the chip, the origin, the count, the room and the
// position to begin at; the rest is the stretch, in a heap block of exactly
// its size so that AddressSanitizer sees any read past its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < ArgumentSize) return 0;
  Arguments a = ArgumentsOf(data);
  data += ArgumentSize;
  size -= ArgumentSize;
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
  if (size != 0) std::memcpy(bytes.get(), data, size);
  // Anywhere in the stretch, or just past it.
  a.start %= size + 2;
  // Only values that name a chip go on to SummaryOf.
  if (a.chip < 0 || a.chip >= QUOLVERT_CHIP_COUNT) {
    CheckUnknownChip(bytes.get(), size, a);
    return 0;
  }
  CheckChip(SummaryOf(static_cast<quolvert_chip>(a.chip)), bytes.get(), size,
            a);
  return 0;
}
