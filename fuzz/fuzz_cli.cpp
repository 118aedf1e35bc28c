// The whole program on hostile arguments and files. The input is
// "OFFSET\nLEN\nFILE CONTENT": the first two lines become the number
// arguments as given, the rest the file. Every input runs the real quolvert
// in a child, because its errors end the process, and the result is checked
// against what the command line promises.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"

// The messages expected below are those of a child built with
// AddressSanitizer, as QUOLVERT_FUZZ builds every target: without it a huge
// len would not meet the allocation limit, and the child would print another
// message, correctly.
#if !__has_feature(address_sanitizer)
#error \
    "fuzz_cli needs quolvert built with AddressSanitizer, as QUOLVERT_FUZZ builds it"
#endif

namespace {

// The child is instrumented too: a finding aborts it, and a huge len fails
// the allocation quickly instead of mapping gigabytes.
constexpr std::uint32_t AllocationLimit = 64u << 20;
char asanOptions[] =
    "ASAN_OPTIONS=abort_on_error=1:allocator_may_return_null=1:"
    "max_allocation_size_mb=64";
char ubsanOptions[] = "UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1";
char* childEnvironment[] = {asanOptions, ubsanOptions, nullptr};

constexpr const char* ScratchFiles[] = {"input.bin", "stdout", "stderr"};

// A plain array, not a string: it must outlive the exit handler below.
char scratchDir[] = "/tmp/fuzz_cli.XXXXXX";

void RemoveScratchDir() {
  for (const char* name : ScratchFiles)
    unlink((std::string(scratchDir) + "/" + name).c_str());
  rmdir(scratchDir);
}

// Made once and removed when the fuzzer exits; a crash leaves it behind
// beside the input libFuzzer keeps.
std::string ScratchPath(const char* name) {
  static const bool made = [] {
    Require(mkdtemp(scratchDir) != nullptr, "scratch folder is made");
    std::atexit(RemoveScratchDir);
    return true;
  }();
  (void)made;
  return std::string(scratchDir) + "/" + name;
}

// Takes text up to the next newline, or all that is left.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest =
      end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

// An argument ends at its first NUL, as the child will see it.
std::string Argument(std::string_view line) {
  return std::string(line.substr(0, line.find('\0')));
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  Require(bool(out.flush()), "input file is written");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The allocation limit makes sanitizers warn before the program's message.
std::string WithoutSanitizerWarnings(const std::string& text) {
  std::istringstream lines(text);
  std::string kept, line;
  while (std::getline(lines, line))
    if (line.rfind("==", 0) != 0 ||
        line.find("WARNING: AddressSanitizer failed to allocate") ==
            std::string::npos)
      kept += line + '\n';
  return kept;
}

template <typename... Values>
std::string Format(const char* format, Values... values) {
  char text[1024];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// atoi as the program reads it.
std::int32_t ToInt32(const std::string& text) {
  return static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string offsetArg = Argument(NextLine(rest));
  const std::string lenArg = Argument(NextLine(rest));
  const std::string_view content = rest;

  const std::string path = ScratchPath(ScratchFiles[0]);
  const std::string outPath = ScratchPath(ScratchFiles[1]);
  const std::string errPath = ScratchPath(ScratchFiles[2]);
  WriteFile(path, content);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char program[] = QUOLVERT_PATH;
  char* argv[] = {program, const_cast<char*>(path.c_str()),
                  const_cast<char*>(offsetArg.c_str()),
                  const_cast<char*>(lenArg.c_str()), nullptr};
  pid_t child = 0;
  Require(posix_spawn(&child, program, &actions, nullptr, argv,
                      childEnvironment) == 0,
          "quolvert starts");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // libFuzzer's timer interrupts the wait once a second.
  pid_t waited = 0;
  do waited = waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);
  Require(waited == child, "quolvert is waited for");
  const std::string out = ReadFile(outPath);
  const std::string err = ReadFile(errPath);
  if (!WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
    std::fprintf(stderr, "quolvert ended with status %d:\n%s", status,
                 err.c_str());
    Require(false, "quolvert exits with status 0 or 1");
  }

  const std::int32_t offset = ToInt32(offsetArg);
  const std::uint32_t len = static_cast<std::uint32_t>(ToInt32(lenArg));
  std::string wantErr;
  if (offset < 0)
    wantErr = Format("Couldn't seek to %u in %s: %s\n",
                     static_cast<std::uint32_t>(offset), path.c_str(),
                     std::strerror(EINVAL));
  else if (len > AllocationLimit)
    wantErr =
        Format("Couldn't malloc %u bytes: %s\n", len, std::strerror(ENOMEM));
  else if (len != 0 && std::uint64_t(offset) + len > content.size())
    wantErr = Format("Couldn't read %u bytes from %s: %s\n", len, path.c_str(),
                     "unexpected end of file");

  if (!wantErr.empty()) {
    Require(WEXITSTATUS(status) == 1, "an error exits with status 1");
    Require(out.empty(), "an error prints nothing on standard output");
    Require(WithoutSanitizerWarnings(err) == wantErr,
            "an error prints its message");
    return 0;
  }
  Require(WEXITSTATUS(status) == 0, "success exits with status 0");
  Require(err.empty(), "success prints nothing on standard error");
  const auto* stretch = reinterpret_cast<const std::uint8_t*>(
      content.data() + (len == 0 ? 0 : offset));
  Require(out == DisassembleChecked(stretch, len),
          "standard output is the disassembly of the stretch");
  return 0;
}
