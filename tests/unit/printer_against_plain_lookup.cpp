// The printer's line for every first and second byte of the program's list,
// at the start and end of every page of the first 4 KiB, held to the plain
// lookup's. Built twice: against the core as it is, where every line must
// match, and against a copy of the printer with a fault planted in its hex
// writer, where the plain lookup must find it. The unit tests run the same
// comparison through the rendered lines; this one shows that the reference
// itself shares no digits with what it checks.
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "isa/decode_table.h"
#include "isa/program_list.h"
#include "plain_lookup.h"
#include "print/printer.h"

using namespace quolvert::detail;

int main() {
  // Compiled at run time, so that this program pays no constant evaluation.
  std::vector<OpEntry> entries;
  for (const OpRow& row : InstructionSet)
    entries.push_back(CompileEntry(row.def));
  const auto firsts =
      FirstBytesOf(InstructionSet, entries.data(), C48, true);
  const ChipList list{firsts.data(), InstructionSet, entries.data()};
  std::vector<std::uint8_t> bytes(0x1000);
  for (std::size_t page = 0; page < 16; ++page)
    for (const std::size_t pc : {page * 0x100, page * 0x100 + 0xFE}) {
      for (unsigned first = 0; first < 256; ++first)
        for (unsigned second = 0; second < 256; ++second) {
          bytes[pc] = std::uint8_t(first);
          bytes[pc + 1] = std::uint8_t(second);
          char printed[64];
          char* end = Print(Decode(list, bytes[pc], bytes[pc + 1],
                                   static_cast<std::uint16_t>(pc)),
                            printed);
          *end = '\0';
          char plain[PlainLineSize];
          DisassembleWith(OpDefs, bytes.data(), bytes.size(), pc, plain);
          if (std::string_view(printed) != std::string_view(plain)) {
            std::printf("at $%04zX bytes %02X %02X: printed \"%s\" but the "
                        "list says \"%s\"\n",
                        pc, first, second, printed, plain);
            return 1;
          }
        }
    }
  std::printf("every line as the list says\n");
  return 0;
}
