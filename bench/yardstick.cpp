// quolvert's output with nothing but the listing left to pay for: the input
// is mapped rather than read into a buffer, and the lines go out through
// write(2) from one reused buffer. It takes quolvert's three arguments and
// writes the same bytes for any stretch that loads, but checks nothing, so
// it is a yardstick and no program to use.
#include <fcntl.h>
#include <quolvert/dasm8039.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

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
  if (argc != 4) return 1;
  const long offset = std::atol(argv[2]);
  const auto len = static_cast<std::uint32_t>(std::atol(argv[3]));
  const int file = open(argv[1], O_RDONLY);
  if (file < 0 || offset < 0) return 1;
  if (len == 0) return 0;
  // The mapping starts on a page; the stretch starts where offset falls.
  const long page = sysconf(_SC_PAGESIZE);
  const long skip = offset % page;
  void* mapped = mmap(nullptr, std::size_t(skip) + len, PROT_READ,
                      MAP_PRIVATE | MAP_POPULATE, file, offset - skip);
  if (mapped == MAP_FAILED) return 1;
  codebuf = static_cast<const std::uint8_t*>(mapped) + skip;
  codelen = len;
  InitDasm8039();

  static char out[1 << 20];
  std::size_t used = 0;
  bool inSecond = false;
  for (std::uint64_t at = 0; at < codelen; at += BlockSize) {
    if (sizeof out - used < BlockListSize) {
      if (!WriteAll(out, used)) return 1;
      used = 0;
    }
    const auto pc = static_cast<std::uint32_t>(at);
    used += ListStarts8039(out + used, pc, FindStarts8039(pc, inSecond));
  }
  return WriteAll(out, used) ? 0 : 1;
}
