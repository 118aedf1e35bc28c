#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_support.h"
#include "fuzz_support.h"
#include "listing_reader.h"

// The analysis on any bytes, chip, origin and hints, and its annotated
// listing read back. The input's first bytes choose: the chip (-1 to 4,
// two of them no chip), the origin, and up to 7 entries and 3 data ranges,
// whose addresses may lie past 16 bits and whose ranges may run backwards;
// the rest are the bytes, in a heap block of exactly their size.

namespace {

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
    Require(label.kinds != 0 && label.kinds < 128, "a label has kinds");
    last = label.pc;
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
  }
  const std::string text = Annotated(a, 256);
  Require(text.find("<error") == std::string::npos, "256 holds every line");
  Require(Annotated(a, room) == text, "any room lists the same text");
  const ReadBack back = ReadListing(chip, text);
  Require(back.error.empty(), "the annotated listing reads");
  Require(back.origin == (origin & 0xFFFF) && back.bytes == bytes,
          "the annotated listing reads back to the bytes");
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
  int code = 0;
  const Analysis a = Analyze(chipNumber, bytes, origin, hints, &code);
  const bool isChip = chipNumber >= 0 && chipNumber < QUOLVERT_CHIP_COUNT;
  const int expected = !isChip ? QUOLVERT_E_CHIP
                       : backwards                         ? QUOLVERT_E_HINT
                                                           : 0;
  Require(code == expected, "the analysis fails only on a bad chip or hint");
  Require((a != nullptr) == (code == 0), "a result only on success");
  if (a != nullptr)
    CheckResult(a.get(), static_cast<quolvert_chip>(chipNumber), bytes, origin,
                room);
  return 0;
}
