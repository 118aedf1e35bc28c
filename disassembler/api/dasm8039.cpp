#include <quolvert/dasm8039.h>

#include "build_table.h"
#include "print/chip_lines.h"
#include "print/line_sizes.h"
#include "print/listing.h"

const std::uint8_t* codebuf = nullptr;
std::uint32_t codelen = 0;
int OpInizialized = 0;

namespace quolvert::detail {
// The decode table that InitDasm8039 builds.
OpEntry Op[OpCount];
}  // namespace quolvert::detail

// What the interface promises its callers' buffers hold is a slot.
static_assert(LineCopySize == quolvert::detail::SlotSize);

void InitDasm8039() {
  quolvert::detail::BuildTable(quolvert::detail::OpDefs.data(),
                               quolvert::detail::Op);
  OpInizialized = 1;
}

unsigned Dasm8039(char* buffer, std::int32_t pc) {
  using namespace quolvert::detail;
  if (OpInizialized == 0) InitDasm8039();
  const LineTables& tables = Lines8048();
  // Positions from 2 GiB up are negative as signed numbers.
  const auto at = static_cast<std::uint32_t>(pc);
  buffer[CopyLineAt(tables, codebuf, codelen, at, 0, buffer) - 1] = '\0';
  return LengthAt(tables, codebuf, at);
}
