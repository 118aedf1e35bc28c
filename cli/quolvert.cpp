#include <quolvert/dasm8039.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void Write(const char* text, std::size_t size) {
  if (std::fwrite(text, 1, size, stdout) != size) WriteFailed();
}

constexpr std::size_t LineBufferSize = 256;
static_assert(LineBufferSize >= LineCopySize);

// strlen for a line in the output block, sixteen bytes at a time: the
// block always holds a full line buffer from the line's start, so whole
// words can be read, and a line of up to 15 characters needs no branch on
// its length. A call to strlen per line costs as much as the disassembly.
std::size_t LineLength(const char* line) {
  if constexpr (std::endian::native != std::endian::little) {
    return std::strlen(line);
  } else {
    constexpr std::uint64_t ones = 0x0101010101010101;
    // The lowest set bit marks the first zero byte.
    const auto zeros = [](std::uint64_t word) {
      return (word - ones) & ~word & (ones << 7);
    };
    for (std::size_t n = 0;; n += 16) {
      std::uint64_t words[2];
      std::memcpy(words, line + n, sizeof words);
      const std::uint64_t low = zeros(words[0]), high = zeros(words[1]);
      if ((low | high) == 0) continue;
      // countr_zero(0) is 64, so the high word counts only when the low
      // one has no zero byte; a mask rather than a branch picks it.
      const std::uint64_t highCounts = std::uint64_t{0} - (low == 0);
      const std::size_t bit = static_cast<std::size_t>(
          std::countr_zero(low) + (std::countr_zero(high) & highCounts));
      return n + bit / 8;
    }
  }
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

  static char block[1 << 20];
  std::size_t used = 0;
  // Wider than a position, so that a last two-byte instruction at the very
  // top of a 4 GiB stretch cannot wrap the count back to 0.
  for (std::uint64_t pc = 0; pc < codelen;) {
    // Each line is written straight into the output block, which always
    // has room for a full line buffer there.
    if (sizeof block - used < LineBufferSize) {
      Write(block, used);
      used = 0;
    }
    char* line = block + used;
    pc += Dasm8039(line, static_cast<std::int32_t>(pc));
    used += LineLength(line);
    block[used++] = '\n';
  }
  Write(block, used);
  if (std::fflush(stdout) == EOF) WriteFailed();
  return 0;
}
