// quolvert as it would be without the rendered tables: the same arguments,
// the same read of the stretch into a buffer and the same writes, but each
// line decoded and printed by the printer as it is listed. The measure of
// what the tables gain on a whole run; it checks nothing, so it is no
// program to use.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "isa/addressing.h"
#include "isa/chips.h"
#include "print/printer.h"

namespace {

bool WriteAll(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, size);
    if (written <= 0) return false;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quolvert::detail;
  if (argc != 4) return 1;
  const long offset = std::atol(argv[2]);
  const auto len = static_cast<std::uint32_t>(std::atol(argv[3]));
  const int file = open(argv[1], O_RDONLY);
  if (file < 0 || offset < 0 || lseek(file, offset, SEEK_SET) < 0) return 1;
  static std::uint8_t romSized[1 << 16];
  auto* bytes = len <= sizeof romSized
                    ? romSized
                    : static_cast<std::uint8_t*>(std::malloc(len));
  if (bytes == nullptr) return 1;
  for (std::size_t done = 0; done < len;) {
    const ssize_t got = read(file, bytes + done, len - done);
    if (got <= 0) return 1;
    done += static_cast<std::size_t>(got);
  }
  static char text[256 << 10];
  const ChipList& list = Chip8048().list;
  std::size_t used = 0;
  for (std::size_t pc = 0; pc < len;) {
    if (sizeof text - used < 32) {
      if (!WriteAll(text, used)) return 1;
      used = 0;
    }
    const Instruction in = Decode(list, bytes[pc], SecondByte(bytes, len, pc),
                                  AddressOf(0, pc));
    char* end = Print(in, text + used);
    *end++ = '\n';
    used = static_cast<std::size_t>(end - text);
    pc += in.size;
  }
  return WriteAll(text, used) ? 0 : 1;
}
