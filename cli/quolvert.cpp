#include <fcntl.h>
#include <quolvert/quolvert.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Prints the library's text of the message of kind on standard error, and
// gives the exit status of a failure.
int Fail(int kind, const char* name, std::uint32_t number, const char* reason) {
  static char line[4096 + 256];
  const std::ptrdiff_t length =
      quolvert_message(kind, name, number, reason, line, sizeof line);
  if (length < 0) return 1;
  if (static_cast<std::size_t>(length) < sizeof line) {
    std::fprintf(stderr, "%s", line);
    return 1;
  }
  // A name longer than a path may be.
  char* longer = static_cast<char*>(std::malloc(std::size_t(length) + 1));
  if (longer == nullptr) return 1;
  quolvert_message(kind, name, number, reason, longer, std::size_t(length) + 1);
  std::fprintf(stderr, "%s", longer);
  std::free(longer);
  return 1;
}

int WriteFailed() {
  return Fail(QUOLVERT_MESSAGE_WRITE, nullptr, 0, std::strerror(errno));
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

// Reads the stretch of len bytes into bytes and prints its listing;
// returns the exit status.
int List(int file, const char* path, std::uint8_t* bytes, std::uint32_t len) {
  bool failed = false;
  if (ReadAll(file, bytes, len, failed) != len)
    return Fail(QUOLVERT_MESSAGE_READ, path, len,
                failed ? std::strerror(errno) : nullptr);
  // Small enough to stay in a core's L2 cache between the listing's stores
  // and the kernel's reading them (1 MiB cost large stretches a twentieth
  // more), large enough that the writes are few.
  static char text[256 << 10];
  for (std::size_t pc = 0; pc < len;) {
    const std::ptrdiff_t size =
        quolvert_list(bytes, len, &pc, text, sizeof text);
    if (size < 0)
      return Fail(QUOLVERT_MESSAGE_DISASSEMBLE, nullptr, 0,
                  quolvert_strerror(static_cast<int>(size)));
    if (!WriteAll(text, static_cast<std::size_t>(size))) return WriteFailed();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail(QUOLVERT_MESSAGE_USAGE, nullptr, 0, nullptr);
  const char* path = argv[1];
  const std::int32_t offset = quolvert_program_number(argv[2]);
  const auto len = static_cast<std::uint32_t>(quolvert_program_number(argv[3]));

  // Without blocking, so that a named pipe with no writer fails its seek at
  // once, as one with a writer does, instead of waiting for one in open(2).
  const int file = open(path, O_RDONLY | O_NONBLOCK);
  if (file < 0)
    return Fail(QUOLVERT_MESSAGE_OPEN, path, 0, std::strerror(errno));
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  if (lseek(file, offset, SEEK_SET) < 0)
    return Fail(QUOLVERT_MESSAGE_SEEK, path, static_cast<std::uint32_t>(offset),
                std::strerror(errno));
  // A stretch the size of a real ROM, an empty one too, needs no allocation:
  // setting up the allocator costs a 2 KiB ROM's run a fortieth of its time.
  static std::uint8_t romSized[1 << 16];
  auto* bytes = len <= sizeof romSized
                    ? romSized
                    : static_cast<std::uint8_t*>(std::malloc(len));
  if (bytes == nullptr)
    return Fail(QUOLVERT_MESSAGE_MALLOC, nullptr, len, std::strerror(errno));
  const int status = List(file, path, bytes, len);
  if (bytes != romSized) std::free(bytes);
  return status;
}
