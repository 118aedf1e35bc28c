// Pairs of library calls over one 64 KiB random image, timed in process:
// the records of every instruction against the program's listing of the
// same bytes, and each chip's listing against the 8048's. The two calls of
// a pair run one after the other, in turns first; each prints one line:
//   NAME MEDIAN_SECONDS_A MEDIAN_SECONDS_B MEDIAN_RATIO_A_TO_B
// Usage: pairs [PAIRS]  (2001)
#include <quolvert/quolvert.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr std::size_t Size = 64 << 10;

const std::vector<std::uint8_t>& Image() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> image(Size);
    std::mt19937 random(8039);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    return image;
  }();
  return bytes;
}

// Room for every record and every line of the image: each call does the
// whole stretch at once, as a caller in another language would.
std::vector<quolvert_insn> records(Size);
std::vector<char> text(Size* QUOLVERT_LINE_SIZE);

void Fail(const char* what) {
  std::fprintf(stderr, "pairs: %s failed\n", what);
  std::exit(1);
}

void Records() {
  std::size_t pc = 0;
  if (quolvert_decode_list(QUOLVERT_CHIP_8048, Image().data(), Size, 0, &pc,
                           records.data(), records.size()) <= 0 ||
      pc < Size)
    Fail("quolvert_decode_list");
}

void List() {
  std::size_t pc = 0;
  if (quolvert_list(Image().data(), Size, &pc, text.data(), text.size()) <= 0 ||
      pc < Size)
    Fail("quolvert_list");
}

void ListChip(quolvert_chip chip) {
  std::size_t pc = 0;
  if (quolvert_list_chip(chip, Image().data(), Size, 0, &pc, text.data(),
                         text.size()) <= 0 ||
      pc < Size)
    Fail("quolvert_list_chip");
}

double Seconds(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2,
                   values.end());
  return values[values.size() / 2];
}

void Compare(const char* name, const std::function<void()>& a,
             const std::function<void()>& b, int pairs) {
  // Both once before, so that neither pays for the first touch of the
  // tables and the buffers.
  a();
  b();
  std::vector<double> timesA, timesB, ratios;
  for (int turn = 0; turn < pairs; ++turn) {
    double ta, tb;
    if (turn % 2 == 0) {
      ta = Seconds(a);
      tb = Seconds(b);
    } else {
      tb = Seconds(b);
      ta = Seconds(a);
    }
    timesA.push_back(ta);
    timesB.push_back(tb);
    ratios.push_back(ta / tb);
  }
  std::printf("%s %.9f %.9f %.6f\n", name, Median(timesA), Median(timesB),
              Median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 2001;
  if (pairs < 1) return 1;
  Compare("records", Records, List, pairs);
  const auto listOf = [](quolvert_chip chip) {
    return [chip] { ListChip(chip); };
  };
  for (const quolvert_chip chip :
       {QUOLVERT_CHIP_UPI41, QUOLVERT_CHIP_8021, QUOLVERT_CHIP_8022})
    Compare(quolvert_chip_name(chip), listOf(chip), listOf(QUOLVERT_CHIP_8048),
            pairs);
  return 0;
}
