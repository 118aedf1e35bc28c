/* The C++ consumer's listing in C99: the same bytes and the same text. */
#include <quolvert/quolvert.h>

#include <stdint.h>
#include <stdio.h>

/* A two-byte jump, a jump into the page of its first byte, a byte that
   begins no instruction, and a last instruction whose second byte was not
   loaded: listed one instruction at a time, then as a whole stretch. */
int main(void) {
  static const uint8_t bytes[] = {0x04, 0x23, 0x96, 0x40,
                                  0x01, 0xB8, 0x05, 0x23};
  static char text[1 << 16];
  size_t pc;
  for (pc = 0; pc < sizeof bytes;) {
    char line[QUOLVERT_LINE_SIZE];
    const int length =
        quolvert_disassemble(bytes, sizeof bytes, pc, line, sizeof line);
    if (length < 0) {
      fprintf(stderr, "consumer: %s\n", quolvert_strerror(length));
      return 1;
    }
    puts(line);
    pc += (size_t)length;
  }
  for (pc = 0; pc < sizeof bytes;) {
    const ptrdiff_t size =
        quolvert_list(bytes, sizeof bytes, &pc, text, sizeof text);
    if (size < 0) {
      fprintf(stderr, "consumer: %s\n", quolvert_strerror((int)size));
      return 1;
    }
    fwrite(text, 1, (size_t)size, stdout);
  }
  return 0;
}
