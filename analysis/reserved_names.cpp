#include "reserved_names.h"

#include <quolvert/quolvert.h>

#include <cstdlib>
#include <cstring>

#include "isa/chips.h"
#include "print/printer.h"

namespace quolvert::detail::control {

namespace {

// The directives of the assemblers that take the annotated listing
// (asm48, asmx, uz80as), which a name in the first column could be read
// as, with or without their '.'.
constexpr std::string_view Directives[] = {
    "block",   "byte",  "db",  "defb",  "defm", "defs", "defw", "ds",
    "dw",      "else",  "end", "endif", "endm", "equ",  "fill", "if",
    "include", "macro", "org", "set",   "text", "word",
};

constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsLetterOrDigit(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}

// A chip's list, by the C API's number: the one place that reaches into
// the decoder for it.
const ChipList& ListOfChip(int chip) { return ChipOf(chip)->list; }

// Calls take(context, word, length) for each word in the line of each
// first byte that begins an instruction, on every chip: each run of
// letters and digits that starts with a letter, as the one printer writes
// it. With its second byte 0, a line's numbers are all digits ($0000,
// #$0). A plain callback, so that the printer is built in once.
void ForEachWord(void (*take)(void*, const char*, std::size_t), void* context) {
  for (int chip = 0; chip < QUOLVERT_CHIP_COUNT; ++chip) {
    const ChipList& list = ListOfChip(chip);
    for (unsigned first = 0; first < 256; ++first) {
      if (list.firstBytes[first].row == 0) continue;
      char line[32];
      const char* end =
          Print(Decode(list, static_cast<std::uint8_t>(first), 0, 0), line);
      for (const char* p = line; p < end;) {
        const char* word = p;
        while (p < end && IsLetterOrDigit(*p)) ++p;
        if (p == word)
          ++p;
        else if (IsLetter(*word))
          take(context, word, static_cast<std::size_t>(p - word));
      }
    }
  }
}

int ByText(const void* a, const void* b) {
  return std::memcmp(a, b, sizeof(ReservedNames::Word));
}

}  // namespace

ReservedNames::~ReservedNames() { std::free(words_); }

int ReservedNames::Make() {
  std::size_t count = 0;
  ForEachWord([](void* counted, const char*,
                 std::size_t) { ++*static_cast<std::size_t*>(counted); },
              &count);
  words_ = static_cast<Word*>(std::calloc(count, sizeof(Word)));
  if (words_ == nullptr) return QUOLVERT_E_MEMORY;
  ForEachWord(
      [](void* self, const char* word, std::size_t length) {
        auto& names = *static_cast<ReservedNames*>(self);
        Word& w = names.words_[names.count_++];
        for (std::size_t i = 0; i < length && i + 1 < sizeof w.text; ++i)
          w.text[i] = Lower(word[i]);
      },
      this);
  std::qsort(words_, count_, sizeof(Word), ByText);
  std::size_t unique = 0;
  for (std::size_t i = 0; i < count_; ++i)
    if (unique == 0 || ByText(&words_[unique - 1], &words_[i]) != 0)
      words_[unique++] = words_[i];
  count_ = unique;
  return 0;
}

bool ReservedNames::Has(std::string_view name) const {
  Word key{};
  if (name.size() >= sizeof key.text) return false;
  for (std::size_t i = 0; i < name.size(); ++i) key.text[i] = Lower(name[i]);
  const std::string_view lower(key.text, name.size());
  for (const std::string_view directive : Directives)
    if (lower == directive) return true;
  return std::bsearch(&key, words_, count_, sizeof(Word), ByText) != nullptr;
}

}  // namespace quolvert::detail::control
