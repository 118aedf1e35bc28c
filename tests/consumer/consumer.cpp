#include <quolvert/dasm8039.h>

#include <cstdint>
#include <cstdio>

// A two-byte jump, a jump into the page of its first byte, a byte that begins
// no instruction, and a last instruction whose second byte was not loaded:
// listed one instruction at a time, then a block at a time.
int main() {
  static const std::uint8_t bytes[] = {0x04, 0x23, 0x96, 0x40,
                                       0x01, 0xB8, 0x05, 0x23};
  codebuf = bytes;
  codelen = sizeof bytes;
  InitDasm8039();
  char line[256];
  for (std::uint32_t pc = 0; pc < codelen;) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    std::puts(line);
  }
  bool inSecond = false;
  for (std::uint32_t at = 0; at < codelen; at += BlockSize) {
    char lines[BlockListSize];
    std::fwrite(lines, 1,
                ListStarts8039(lines, at, FindStarts8039(at, inSecond)),
                stdout);
  }
}
