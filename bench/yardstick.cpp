// The limit for quolvert's output: a program that only copies lines rendered
// into tables at start, one per first and second byte. It loads the stretch
// as quolvert does and writes exactly the same bytes, without any checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dasm8039.h"

namespace {

struct Rendered {
  char text[16];  // the line and its newline
  std::uint8_t size;
};

Rendered lines[256][256];
std::uint8_t lengths[256];
// Where the page digit of a jump stands in its line, or 0.
std::uint8_t pageDigit[256];

void RenderAt(std::uint8_t* image, std::int32_t pc, std::uint8_t first,
              std::uint8_t second, Rendered& out) {
  image[pc] = first;
  image[pc + 1] = second;
  char line[256];
  lengths[first] = static_cast<std::uint8_t>(Dasm8039(line, pc));
  out.size = static_cast<std::uint8_t>(std::strlen(line) + 1);
  std::memcpy(out.text, line, out.size - 1u);
  out.text[out.size - 1] = '\n';
}

void BuildTables() {
  static std::uint8_t image[0x102];
  codebuf = image;
  codelen = sizeof image;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second)
      RenderAt(image, 0, std::uint8_t(first), std::uint8_t(second),
               lines[first][second]);
    Rendered nextPage;
    RenderAt(image, 0x100, std::uint8_t(first), 0, nextPage);
    for (std::uint8_t i = 0; i < nextPage.size; ++i)
      if (nextPage.text[i] != lines[first][0].text[i]) pageDigit[first] = i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 1;
  const long offset = std::atol(argv[2]);
  const std::size_t len = std::strtoul(argv[3], nullptr, 10);
  std::FILE* file = std::fopen(argv[1], "rb");
  std::vector<std::uint8_t> bytes(len);
  if (file == nullptr || std::fseek(file, offset, SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, len, file) != len)
    return 1;
  BuildTables();

  static constexpr char Hex[] = "0123456789ABCDEF";
  static char block[1 << 20];
  std::size_t used = 0;
  for (std::size_t pc = 0; pc < len;) {
    if (sizeof block - used < 16) {
      std::fwrite(block, 1, used, stdout);
      used = 0;
    }
    const std::uint8_t first = bytes[pc];
    std::uint8_t second = 0;
    if (lengths[first] == 2) {
      if (pc + 1 < len) second = bytes[pc + 1];
      else if (((pc + 1) & 0xFFFF) < len) second = bytes[(pc + 1) & 0xFFFF];
    }
    const Rendered& line = lines[first][second];
    std::memcpy(block + used, line.text, sizeof line.text);
    if (pageDigit[first] != 0) block[used + pageDigit[first]] = Hex[(pc >> 8) & 0xF];
    used += line.size;
    pc += lengths[first];
  }
  std::fwrite(block, 1, used, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
