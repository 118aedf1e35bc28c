// The limit for quolvert's output: a program that only copies lines rendered
// into a table at start, one per first byte, or per first and second byte
// where there is a second. It loads the stretch as quolvert does and writes
// exactly the same bytes, with no branch per line but the loop's own.
#include <quolvert/dasm8039.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A line and its newline; the last byte holds the line's size.
struct Rendered {
  char text[16];
};

struct First {
  std::uint32_t offset;  // of its lines in the table
  std::uint8_t secondMask;
  std::uint8_t length;
  // Where the page digit of a jump stands, else 15, which the next line
  // overwrites.
  std::uint8_t pageDigit;
};

First firsts[256];
std::vector<Rendered> table;

unsigned RenderAt(std::uint8_t* image, std::int32_t pc, std::uint8_t first,
                  std::uint8_t second, Rendered& out) {
  image[pc] = first;
  image[pc + 1] = second;
  char line[256];
  const unsigned length = Dasm8039(line, pc);
  const std::size_t size = std::strlen(line);
  std::memcpy(out.text, line, size);
  out.text[size] = '\n';
  out.text[15] = static_cast<char>(size + 1);
  return length;
}

void RenderTable() {
  static std::uint8_t image[0x102];
  codebuf = image;
  codelen = sizeof image;
  for (int first = 0; first < 256; ++first) {
    First& f = firsts[first];
    Rendered atZero = {}, nextPage = {};
    f.length = static_cast<std::uint8_t>(
        RenderAt(image, 0, std::uint8_t(first), 0, atZero));
    RenderAt(image, 0x100, std::uint8_t(first), 0, nextPage);
    f.pageDigit = 15;
    for (std::uint8_t i = 0; i < 15; ++i)
      if (nextPage.text[i] != atZero.text[i]) f.pageDigit = i;
    f.offset = static_cast<std::uint32_t>(table.size());
    f.secondMask = f.length == 2 ? 0xFF : 0;
    table.resize(table.size() + f.secondMask + 1u);
    for (unsigned second = 0; second <= f.secondMask; ++second)
      RenderAt(image, 0, std::uint8_t(first), std::uint8_t(second),
               table[f.offset + second]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const long offset = std::atol(argv[2]);
  const std::size_t len = std::strtoul(argv[3], nullptr, 10);
  std::FILE* file = std::fopen(argv[1], "rb");
  // One byte more, for the second byte of a last two-byte instruction: the
  // 64 KiB wrap's byte where that was loaded, else 0.
  std::vector<std::uint8_t> bytes(len + 1);
  if (file == nullptr || std::fseek(file, offset, SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, len, file) != len)
    return 1;
  if ((len & 0xFFFF) < len) bytes[len] = bytes[len & 0xFFFF];
  RenderTable();

  static constexpr char Hex[] = "0123456789ABCDEF";
  static char block[1 << 20];
  std::size_t used = 0;
  for (std::size_t pc = 0; pc < len;) {
    if (sizeof block - used < 16) {
      std::fwrite(block, 1, used, stdout);
      used = 0;
    }
    const First& f = firsts[bytes[pc]];
    const char* line = table[f.offset + (bytes[pc + 1] & f.secondMask)].text;
    std::memcpy(block + used, line, sizeof(Rendered));
    block[used + f.pageDigit] = Hex[(pc >> 8) & 0xF];
    used += static_cast<unsigned char>(line[15]);
    pc += f.length;
  }
  std::fwrite(block, 1, used, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
