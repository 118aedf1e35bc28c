#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "fuzz_support.h"
#include "listing_reader.h"

// The analysis on any bytes, chip, origin and hints, and its annotated
// listing read back. The input's first bytes choose: the chip (-1 to 4,
// two of them no chip), whether a control file comes too, the origin, and
// up to 7 entries and 3 data ranges, whose addresses may lie past 16 bits
// and whose ranges may run backwards; the rest are the bytes, in a heap
// block of exactly their size. The control, where one comes, names, notes
// and formats places that the bytes' first values choose, and what the
// analysis writes back of it reads back to the same listing.

namespace {

// Reads two bytes, high byte first: 0x12 0x34 gives 0x1234, or 0x11234 with high set. The caller
// must have checked that both bytes are there.
std::uint32_t AddressAt(const std::uint8_t* data, bool high) {
  return (high ? 0x10000u : 0u) | static_cast<std::uint32_t>(data[0]) << 8 |
         data[1];
}

void CheckResult(const quolvert_analysis* a, quolvert_chip chip,
                 const std::vector<std::uint8_t>& bytes, std::uint32_t origin,
                 std::size_t room) {
  const std::size_t size = bytes.size();
  Require(quolvert_analysis_size(a) == size, "the size is the bytes'");
  for (std::size_t pc = 0; pc < size; ++pc) {
    const int kind = quolvert_analysis_kind(a, pc);
    const int banks = quolvert_analysis_banks(a, pc);
    Require(kind >= 0 && kind <= 3, "a byte is one of the four kinds");
    Require((banks != 0) == ((kind & QUOLVERT_BYTE_CODE) != 0),
            "an instruction, and only one, is reached in a bank");
    Require(banks >= 0 && banks <= 3, "banks are bits 0 and 1");
    if ((kind & QUOLVERT_BYTE_CODE) == 0) continue;
    quolvert_insn in;
    Require(quolvert_decode(chip, bytes.data(), size, pc, origin, &in) > 0,
            "a reached instruction decodes");
    Require(in.flow != QUOLVERT_FLOW_DATA, "a reached byte begins something");
    if (in.size == 2)
      Require(pc + 1 < size && (quolvert_analysis_kind(a, pc + 1) &
                                QUOLVERT_BYTE_OPERAND) != 0,
              "its second byte is an operand inside the bytes");
  }
  std::size_t last = 0;
  for (std::size_t i = 0; i < quolvert_analysis_label_count(a); ++i) {
    quolvert_label label;
    Require(quolvert_analysis_label(a, i, &label) == 0, "a label reads");
    Require(label.pc < size && (i == 0 || label.pc > last),
            "labels stand inside the bytes, in order");
    Require(label.kinds != 0 && label.kinds < 2048, "a label has kinds");
    last = label.pc;
    char name[QUOLVERT_CONTROL_NAME_MAX + 1];
    const std::ptrdiff_t length =
        quolvert_analysis_label_name(a, i, name, sizeof name);
    Require(length > 0, "a label has a name");
    // Each look-up walks the labels: the first few keep the run quick.
    if (i < 64)
      Require(quolvert_analysis_find_label(
                  a, name, static_cast<std::size_t>(length)) ==
                  static_cast<std::ptrdiff_t>(i),
              "a label's name finds it");
    std::vector<std::size_t> refs(label.ref_count + 1);
    Require(quolvert_analysis_refs(a, i, refs.data(), refs.size()) ==
                static_cast<std::ptrdiff_t>(label.ref_count),
            "a label's references count as it says");
    for (std::size_t r = 0; r < label.ref_count; ++r)
      Require((r == 0 || refs[r] > refs[r - 1]) &&
                  (quolvert_analysis_kind(a, refs[r]) & QUOLVERT_BYTE_CODE) != 0,
              "references are reached instructions, in order, once each");
  }
  for (std::size_t i = 0; i < quolvert_analysis_table_count(a); ++i) {
    quolvert_table table;
    Require(quolvert_analysis_table(a, i, &table) == 0, "a table reads");
    Require((quolvert_analysis_kind(a, table.pc) & QUOLVERT_BYTE_CODE) != 0 &&
                (table.page & 0xFF) == 0,
            "a table is a page that a reached instruction uses");
    Require((table.kind & 3) == QUOLVERT_TABLE_JUMP || (table.kind & 3) == QUOLVERT_TABLE_READ,
            "a table is jumped through or read");
    if ((table.kind & QUOLVERT_TABLE_FOUND) == 0) continue;
    // The table found starts at a label of its own in the page.
    bool labelled = false;
    for (std::size_t l = 0; l < quolvert_analysis_label_count(a); ++l) {
      quolvert_label label;
      Require(quolvert_analysis_label(a, l, &label) == 0, "a label reads");
      labelled = labelled || ((label.kinds & QUOLVERT_LABEL_TABLE) != 0 &&
                              (label.address & 0xFF00) == table.page &&
                              quolvert_analysis_kind(a, label.pc) == QUOLVERT_BYTE_DATA);
    }
    Require(labelled, "a table found has its label, on data in its page");
  }
  const std::string text = Annotated(a, 256);
  Require(text.find("<error") == std::string::npos, "256 holds every line");
  Require(Annotated(a, room) == text, "any room lists the same text");
  const ReadBack back = ReadListing(chip, text);
  Require(back.error.empty(), "the annotated listing reads");
  Require(back.origin == (origin & 0xFFFF) && back.bytes == bytes,
          "the annotated listing reads back to the bytes");
}

// A control file that the bytes choose: names, comment lines, comments at
// a line's end, and a range of each format, at addresses near the origin.
std::string ControlFrom(const std::vector<std::uint8_t>& bytes,
                        std::uint32_t origin) {
  std::string text;
  char line[96];
  for (std::size_t i = 0; i + 1 < bytes.size() && i < 16; i += 2) {
    const unsigned address = (origin + bytes[i] * 3u) & 0xFFFF;
    switch (bytes[i + 1] % 12) {
      case 8:
        std::snprintf(line, sizeof line, "i %04X+%u\n", address, bytes[i + 1] % 7 + 1u);
        break;
      case 9:
        std::snprintf(line, sizeof line, "m %u %04X\n", bytes[i] & 1u, address);
        break;
      case 10:
        // Forms that warn: a loose address, words after a name.
        std::snprintf(line, sizeof line, "# %04X: loose\nl %04X sym_%zu and more\n",
                      address, (address + 1) & 0xFFFF, i);
        break;
      case 11:
        // A value's name, and an operand's at an instruction and at the
        // byte after it, which the listing defines at its end.
        std::snprintf(line, sizeof line, "s %02X val_%zu\nb %04X+%u\nx %04X opx_%zu\ny %04X opy_%zu\n",
                      bytes[i], i, address, bytes[i + 1] % 5 + 1u,
                      (address + 2) & 0xFFFF, i, (address + 4) & 0xFFFF, i);
        break;
      case 0:
        std::snprintf(line, sizeof line, "l %04X name_%zu\n", address, i);
        break;
      case 1:
        std::snprintf(line, sizeof line, "# %04X a comment; line %zu\n", address, i);
        break;
      case 2:
        std::snprintf(line, sizeof line, "! %04X at the end\n", address);
        break;
      case 3:
        std::snprintf(line, sizeof line, "t %04X-%04X\n", address,
                      (address + bytes[i + 1] % 9) & 0xFFFF);
        break;
      case 4:
        std::snprintf(line, sizeof line, "w %04X-%04X\n", address,
                      (address + 1 + 2 * (bytes[i + 1] % 5)) & 0xFFFF);
        break;
      case 5:
        std::snprintf(line, sizeof line, "a %04X-%04X\n", address,
                      (address + 1 + 2 * (bytes[i + 1] % 3)) & 0xFFFF);
        break;
      case 6:
        std::snprintf(line, sizeof line, "c %04X\n", address);
        break;
      default:
        std::snprintf(line, sizeof line, "# %04X\n", address);
        break;
    }
    text += line;
  }
  return text;
}

// The control written back reads with the warnings of the control read,
// and gives the same listing, a line of the annotated listing at a time;
// so does it with a name for each instruction, as a name changes nothing
// that the trace finds.
void CheckControlBack(const quolvert_analysis* a, quolvert_chip chip,
                      const std::vector<std::uint8_t>& bytes,
                      std::uint32_t origin, std::size_t warnings) {
  std::string written;
  std::vector<char> buffer(256);
  std::size_t cursor = 0;
  for (std::ptrdiff_t n; (n = quolvert_write_control(a, &cursor, buffer.data(),
                                                     buffer.size())) != 0;) {
    Require(n > 0, "256 holds every directive");
    written.append(buffer.data(), static_cast<std::size_t>(n));
  }
  const std::string listing = Annotated(a);
  for (const bool named : {false, true}) {
    std::string text = written;
    if (named)
      for (std::size_t pc = 0; pc < bytes.size() && pc < 0x1000; ++pc) {
        if (quolvert_analysis_kind(a, pc) != QUOLVERT_BYTE_CODE) continue;
        char line[48];
        std::snprintf(line, sizeof line, "l %04X at_%04X\n",
                      unsigned((origin + pc) & 0xFFFF), unsigned(pc));
        text += line;
      }
    quolvert_control* again = nullptr;
    std::size_t line = 0;
    Require(quolvert_control_parse(text.data(), text.size(), &again, &line) == 0,
            "what the analysis writes reads as a control file");
    Require(named || quolvert_control_warnings(again, 0, nullptr, 0) ==
                         static_cast<std::ptrdiff_t>(warnings),
            "with the warnings of the control that it was made with");
    quolvert_analysis* b = nullptr;
    Require(quolvert_analyze_control(chip, bytes.data(), bytes.size(), origin,
                                     nullptr, again, &b) == 0,
            "the written control analyses");
    if (!named) {
      Require(Annotated(b) == listing, "the written control gives the same listing");
    } else {
      for (std::size_t pc = 0; pc < bytes.size(); ++pc)
        Require(quolvert_analysis_kind(a, pc) == quolvert_analysis_kind(b, pc),
                "a name for each instruction changes nothing the trace finds");
    }
    quolvert_analysis_free(b);
    quolvert_control_free(again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  const int chipNumber = data[0] % 6 - 1;
  const std::uint32_t origin = AddressAt(data + 1, false);
  const unsigned entryCount = data[3] & 7, dataCount = data[3] >> 3 & 3;
  const bool high = (data[3] & 0x20) != 0;
  const std::size_t room = 256 + (data[3] >> 6) * 37;
  std::size_t at = 4;
  Hints hints;
  for (unsigned i = 0; i < entryCount && at + 2 <= size; ++i, at += 2)
    hints.entries.push_back(AddressAt(data + at, high && i == 0));
  bool backwards = false;
  for (unsigned i = 0; i < dataCount && at + 4 <= size; ++i, at += 4) {
    hints.data.push_back({AddressAt(data + at, false),
                          AddressAt(data + at + 2, high && i == 0)});
    backwards = backwards || hints.data.back()[0] > hints.data.back()[1];
  }
  const std::vector<std::uint8_t> bytes(data + at, data + size);
  const bool withControl = (data[0] / 6) % 2 != 0;
  if (withControl && chipNumber >= 0 && chipNumber < QUOLVERT_CHIP_COUNT &&
      !backwards && hints.entries.empty() && hints.data.empty()) {
    const std::string text = ControlFrom(bytes, origin);
    quolvert_control* control = nullptr;
    std::size_t line = 0;
    if (quolvert_control_parse(text.data(), text.size(), &control, &line) == 0) {
      quolvert_analysis* result = nullptr;
      const auto chip = static_cast<quolvert_chip>(chipNumber);
      Require(quolvert_analyze_control(chip, bytes.data(), bytes.size(), origin,
                                       nullptr, control, &result) == 0,
              "an analysis with a control succeeds");
      const auto warnings =
          static_cast<std::size_t>(quolvert_control_warnings(control, 0, nullptr, 0));
      quolvert_control_free(control);
      const Analysis owned(result);
      CheckResult(owned.get(), chip, bytes, origin, room);
      CheckControlBack(owned.get(), chip, bytes, origin, warnings);
      return 0;
    }
    quolvert_control_free(control);
  }
  int code = 0;
  const Analysis a = Analyze(chipNumber, bytes, origin, hints, &code);
  const bool isChip = chipNumber >= 0 && chipNumber < QUOLVERT_CHIP_COUNT;
  const int expected = !isChip ? QUOLVERT_E_CHIP
                       : backwards                         ? QUOLVERT_E_HINT
                                                           : 0;
  Require(code == expected, "the analysis fails only on a bad chip or hint");
  Require((a != nullptr) == (code == 0), "a result only on success");
  if (a != nullptr) {
    CheckResult(a.get(), static_cast<quolvert_chip>(chipNumber), bytes, origin,
                room);
    // The hints, entries inside data too, come back as the user's lines.
    if (bytes.size() <= 0x4000)
      CheckControlBack(a.get(), static_cast<quolvert_chip>(chipNumber), bytes,
                       origin, 0);
  }
  return 0;
}
