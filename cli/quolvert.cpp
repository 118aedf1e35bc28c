#include <fcntl.h>
#include <quolvert/quolvert.h>
#include <sys/mman.h>
#include <unistd.h>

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

int WriteFailed() {
  std::fprintf(stderr, "Couldn't write to standard output: %s\n",
               std::strerror(errno));
  return 1;
}

// Writes all of text, as fwrite does; false with errno where a write fails.
// read(2) and write(2) rather than stdio: its buffers, copies and look-ups
// cost a small ROM's run a twentieth of its time, and the listing comes in
// whole buffers anyway.
bool WriteAll(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, text, size);
    if (written < 0) return false;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads up to size bytes, as fread does: fewer only at the end of the file
// or where a read fails, which failed tells, with errno.
std::size_t ReadAll(int file, std::uint8_t* bytes, std::size_t size,
                    bool& failed) {
  std::size_t done = 0;
  failed = false;
  while (done < size) {
    const ssize_t got = read(file, bytes + done, size - done);
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Asks for huge pages for a large stretch: filling it then takes one page
// fault per 2 MiB instead of one per 4 KiB, which saves about a seventh of
// the run. Only a hint; where it is not taken nothing changes.
void PreferHugePages(std::uint8_t* bytes, std::size_t size) {
  constexpr std::uintptr_t Huge = std::uintptr_t{1} << 21;
  if (size < 2 * Huge) return;
  // madvise takes whole pages; the 4 KiB pages at either end keep theirs.
  const auto first =
      (reinterpret_cast<std::uintptr_t>(bytes) + 4095) & ~std::uintptr_t{4095};
  const auto end =
      (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~std::uintptr_t{4095};
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Reads the stretch of len bytes into bytes and prints its listing;
// returns the exit status.
int List(int file, const char* path, std::uint8_t* bytes, std::uint32_t len) {
  bool failed = false;
  if (ReadAll(file, bytes, len, failed) != len) {
    const char* reason =
        failed ? std::strerror(errno) : "unexpected end of file";
    std::fprintf(stderr, "Couldn't read %u bytes from %s: %s\n", len, path,
                 reason);
    return 1;
  }
  // Small enough to stay in a core's L2 cache between the listing's stores
  // and the kernel's reading them (1 MiB cost large stretches a twentieth
  // more), large enough that the writes are few.
  static char text[256 << 10];
  for (std::size_t pc = 0; pc < len;) {
    const std::ptrdiff_t size =
        quolvert_list(bytes, len, &pc, text, sizeof text);
    if (size < 0) {
      std::fprintf(stderr, "Couldn't disassemble: %s\n",
                   quolvert_strerror(static_cast<int>(size)));
      return 1;
    }
    if (!WriteAll(text, static_cast<std::size_t>(size))) return WriteFailed();
  }
  return 0;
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

  // Without blocking, so that a named pipe with no writer fails its seek at
  // once, as one with a writer does, instead of waiting for one in open(2).
  const int file = open(path, O_RDONLY | O_NONBLOCK);
  if (file < 0) {
    std::fprintf(stderr, "Couldn't open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  if (lseek(file, offset, SEEK_SET) < 0) {
    std::fprintf(stderr, "Couldn't seek to %u in %s: %s\n",
                 static_cast<std::uint32_t>(offset), path,
                 std::strerror(errno));
    return 1;
  }
  // A stretch the size of a real ROM, an empty one too, needs no allocation:
  // setting up the allocator costs a 2 KiB ROM's run a fortieth of its time.
  static std::uint8_t romSized[1 << 16];
  auto* bytes = len <= sizeof romSized
                    ? romSized
                    : static_cast<std::uint8_t*>(std::malloc(len));
  if (bytes == nullptr) {
    std::fprintf(stderr, "Couldn't malloc %u bytes: %s\n", len,
                 std::strerror(errno));
    return 1;
  }
  PreferHugePages(bytes, len);
  const int status = List(file, path, bytes, len);
  if (bytes != romSized) std::free(bytes);
  return status;
}
