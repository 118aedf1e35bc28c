// quolvert's output with nothing but the listing left to pay for: the input
// is mapped rather than read into a buffer, and the lines go out through
// write(2) from one reused buffer. It takes quolvert's three arguments and
// writes the same bytes for any stretch that loads, but checks nothing, so
// it is a yardstick and no program to use.
#include <fcntl.h>
#include <quolvert/quolvert.h>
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
  const auto* bytes = static_cast<const std::uint8_t*>(mapped) + skip;

  static char out[1 << 20];
  for (std::size_t pc = 0; pc < len;) {
    const std::ptrdiff_t size = quolvert_list(bytes, len, &pc, out, sizeof out);
    if (size < 0 || !WriteAll(out, static_cast<std::size_t>(size))) return 1;
  }
  return 0;
}
