#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdio>

// A two-byte jump, a jump into the page of its first byte, a byte that begins
// no instruction, and a last instruction whose second byte was not loaded:
// listed one instruction at a time, then as a whole stretch.
int main() {
  static const std::uint8_t bytes[] = {0x04, 0x23, 0x96, 0x40,
                                       0x01, 0xB8, 0x05, 0x23};
  for (std::size_t pc = 0; pc < sizeof bytes;) {
    char line[QUOLVERT_LINE_SIZE];
    const int length =
        quolvert_disassemble(bytes, sizeof bytes, pc, line, sizeof line);
    if (length < 0) {
      std::fprintf(stderr, "consumer: %s\n", quolvert_strerror(length));
      return 1;
    }
    std::puts(line);
    pc += static_cast<std::size_t>(length);
  }
  char text[1 << 16];
  for (std::size_t pc = 0; pc < sizeof bytes;) {
    const std::ptrdiff_t size =
        quolvert_list(bytes, sizeof bytes, &pc, text, sizeof text);
    if (size < 0) {
      std::fprintf(stderr, "consumer: %s\n",
                   quolvert_strerror(static_cast<int>(size)));
      return 1;
    }
    std::fwrite(text, 1, static_cast<std::size_t>(size), stdout);
  }
}
