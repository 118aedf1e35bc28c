// The tests' reader as a command, for tests outside GoogleTest (the page's
// browser test): reads an annotated listing and writes the bytes it
// assembles to, from its first .org, to standard output.
//
// Usage: reassemble LISTING [CHIP]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "listing_reader.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "Usage: reassemble LISTING [CHIP]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    std::fprintf(stderr, "reassemble: Couldn't read %s\n", argv[1]);
    return 1;
  }
  const int chip = argc == 3 ? std::atoi(argv[2]) : QUOLVERT_CHIP_8048;
  const ReadBack read =
      ReadListing(static_cast<quolvert_chip>(chip), text.str());
  if (!read.error.empty()) {
    std::fprintf(stderr, "reassemble: %s: %s\n", argv[1], read.error.c_str());
    return 1;
  }
  if (std::fwrite(read.bytes.data(), 1, read.bytes.size(), stdout) !=
          read.bytes.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "reassemble: Couldn't write to standard output\n");
    return 1;
  }
  return 0;
}
