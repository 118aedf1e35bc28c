#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dasm8039.h"

namespace {

// atoi as the host's C library does it, without its undefined overflow.
std::int32_t ToInt32(const char* text) {
  return static_cast<std::int32_t>(std::strtol(text, nullptr, 10));
}

[[noreturn]] void WriteFailed() {
  std::fprintf(stderr, "Couldn't write to standard output: %s\n",
               std::strerror(errno));
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: quolvert <filename> <offset> <len>\n", stderr);
    return 1;
  }
  const char* path = argv[1];
  const std::int32_t offset = ToInt32(argv[2]);
  const std::uint32_t len = static_cast<std::uint32_t>(ToInt32(argv[3]));

  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "Couldn't open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  if (std::fseek(file, offset, SEEK_SET) < 0) {
    std::fprintf(stderr, "Couldn't seek to %u in %s: %s\n",
                 static_cast<std::uint32_t>(offset), path,
                 std::strerror(errno));
    return 1;
  }
  // malloc(0) may give a null pointer, and an empty stretch is no failure.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(len == 0 ? 1 : len));
  if (bytes == nullptr) {
    std::fprintf(stderr, "Couldn't malloc %u bytes: %s\n", len,
                 std::strerror(errno));
    return 1;
  }
  // Held by codebuf from here on, so that an early exit leaks nothing.
  codebuf = bytes;
  const std::size_t loaded = std::fread(bytes, 1, len, file);
  if (loaded != len) {
    const char* reason =
        std::ferror(file) ? std::strerror(errno) : "unexpected end of file";
    std::fprintf(stderr, "Couldn't read %u bytes from %s: %s\n", len, path,
                 reason);
    return 1;
  }
  codelen = len;
  InitDasm8039();

  static char stdoutBuffer[1 << 16];
  std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
  char line[256];
  // Wider than a position, so that a last two-byte instruction at the very
  // top of a 4 GiB stretch cannot wrap the count back to 0.
  for (std::uint64_t pc = 0; pc < codelen;) {
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    if (std::fputs(line, stdout) == EOF || std::putchar('\n') == EOF)
      WriteFailed();
  }
  if (std::fflush(stdout) == EOF || std::ferror(stdout)) WriteFailed();
  return 0;
}
