#include <quolvert/dasm8039.h>

#include <cstdint>
#include <cstdio>

// The consumers' bytes through the one-instruction interface, one line per
// instruction; the whole stretch again from the C API that it stands on.
int main() {
  static const std::uint8_t bytes[] = {0x04, 0x23, 0x96, 0x40,
                                       0x01, 0xB8, 0x05, 0x23};
  codebuf = bytes;
  codelen = sizeof bytes;
  InitDasm8039();
  char line[LineCopySize];
  for (std::uint32_t pc = 0; pc < codelen;) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    std::puts(line);
  }
  char text[1 << 16];
  for (std::size_t pc = 0; pc < sizeof bytes;) {
    const std::ptrdiff_t size =
        quolvert_list(bytes, sizeof bytes, &pc, text, sizeof text);
    if (size < 0) return 1;
    std::fwrite(text, 1, static_cast<std::size_t>(size), stdout);
  }
}
