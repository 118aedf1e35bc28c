#include <quolvert/dasm8039.h>

#include <bit>
#include <cstring>

#include "decode_table.h"
#include "plain_lookup.h"
#include "rendered_lines.h"
#include "start_finder.h"

const std::uint8_t* codebuf = nullptr;
std::uint32_t codelen = 0;

namespace {

// A block is one 256-byte page's, so a jump's page digit is the block's.
static_assert(256 % BlockSize == 0);

char PageDigit(std::uint32_t pc) { return HexDigits[pc >> 8 & 0xF]; }

// The block's bytes and the one after them, for the second byte of an
// instruction at its end: codebuf itself where that byte was loaded, else a
// copy in pad, whose bytes past the stretch read as SecondByte reads them
// there and then as 0.
const std::uint8_t* BlockBytes(std::uint32_t at,
                               std::uint8_t (&pad)[BlockSize + 1]) {
  if (std::uint64_t{at} + BlockSize < codelen) return codebuf + at;
  const std::uint32_t count = codelen - at;
  std::memcpy(pad, codebuf + at, count);
  pad[count] = SecondByte(codelen - 1);
  std::memset(pad + count + 1, 0, BlockSize - count);
  return pad;
}

std::size_t ListPlain(char* out, std::uint32_t pc) {
  DisassembleWith(RenderedTable, out, static_cast<std::int32_t>(pc));
  const std::size_t size = std::strlen(out);
  out[size] = '\n';
  return size + 1;
}

// The loop is made twice, so that the built-in list's, which has no plain
// first byte, tests for none.
template <bool mayBePlain>
std::size_t ListEach(char* out, const std::uint8_t* bytes, std::uint32_t at,
                     std::uint64_t starts) {
  const char digit = PageDigit(at);
  char* const begin = out;
  const auto list = [&](std::size_t i) {
    const FirstByteLines lines = Lines[bytes[i]];
    if (mayBePlain && lines.plain)
      out += ListPlain(out, at + static_cast<std::uint32_t>(i));
    else
      out += CopyLine(out, lines, bytes[i + 1], digit);
  };
  const auto lowest = [](std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
  };
  // Two starts a round: the loop's own test and jump cost a tenth of a line.
  for (; (starts & (starts - 1)) != 0; starts &= starts - 1) {
    list(lowest(starts));
    starts &= starts - 1;
    list(lowest(starts));
  }
  if (starts != 0) list(lowest(starts));
  return static_cast<std::size_t>(out - begin);
}

}  // namespace

unsigned Dasm8039(char* buffer, std::int32_t pc) {
  if (OpInizialized == 0) InitDasm8039();
  // Positions from 2 GiB up are negative as signed numbers.
  const auto at = static_cast<std::uint32_t>(pc);
  const FirstByteLines& lines = Lines[codebuf[at]];
  if (lines.plain) return DisassembleWith(RenderedTable, buffer, pc);
  buffer[CopyLine(buffer, lines, SecondByte(at), PageDigit(at)) - 1] = '\0';
  return lines.length;
}

std::uint64_t FindStarts8039(std::uint32_t at, bool& inSecond) {
  if (OpInizialized == 0) InitDasm8039();
  std::uint8_t pad[BlockSize + 1];
  const std::uint64_t starts =
      StartsOf(TwoByteMask(BlockBytes(at, pad)), inSecond);
  const std::uint32_t left = codelen - at;
  return left < BlockSize ? starts & ((std::uint64_t{1} << left) - 1) : starts;
}

std::size_t ListStarts8039(char* out, std::uint32_t at, std::uint64_t starts) {
  if (OpInizialized == 0) InitDasm8039();
  std::uint8_t pad[BlockSize + 1];
  const std::uint8_t* bytes = BlockBytes(at, pad);
  return AnyPlain ? ListEach<true>(out, bytes, at, starts)
                  : ListEach<false>(out, bytes, at, starts);
}
