/* An emulator's own globals named as the one-instruction interface's are:
   a program that takes only the C API links and keeps them as its own. */
#include <quolvert/quolvert.h>

#include <stdint.h>
#include <stdio.h>

const uint8_t* codebuf;
uint32_t codelen;
int OpInizialized = 7;

int main(void) {
  static const uint8_t rom[] = {0x04, 0x23};
  char line[QUOLVERT_LINE_SIZE];
  codebuf = rom;
  codelen = 1;
  if (quolvert_disassemble(rom, sizeof rom, 0, line, sizeof line) != 2)
    return 1;
  /* The library touched none of them. */
  if (codebuf != rom || codelen != 1 || OpInizialized != 7) return 1;
  puts(line);
  return 0;
}
