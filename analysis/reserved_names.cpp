#include "reserved_names.h"

#include <quolvert/quolvert.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "isa/instruction_set.h"
#include "print/characters.h"
#include "print/printer.h"

// The chips' words are gathered as the core is compiled, from the
// instruction table's formats, mnemonics and operands, into one table with
// the directives, each once: nothing is made at run time, and no list of
// them is written by hand.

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

// A word in lower case, NUL-padded; no line is as long.
struct Word {
  char text[16];
};

constexpr bool Less(const Word& a, const Word& b) {
  for (std::size_t i = 0; i < sizeof a.text; ++i)
    if (a.text[i] != b.text[i]) return a.text[i] < b.text[i];
  return false;
}

// Calls take(word, length) for each word that a row of the instruction
// table prints, on whichever chip has it: each run of letters and digits
// that starts with a letter, in its format with each field's escape
// written as the printer writes it. A bit, register or port field (jb%B,
// %R, %P) takes each value its bits hold; an address or data field is a
// number whatever its value, and is written as 0.
template <class Take>
constexpr void ForEachWord(Take take) {
  for (const OpRow& row : InstructionSet) {
    if (row.chips == 0) continue;
    const char* format = row.def.format;
    for (const char* p = format; *p != '\0';) {
      // A run of the format's characters that print letters or digits.
      const char* run = p;
      char named = 0;
      while (*p != '\0' && (IsLetterOrDigit(*p) || *p == '%')) {
        if (*p == '%') {
          ++p;
          if (*p == 'B' || *p == 'R' || *p == 'P') named = *p;
        }
        ++p;
      }
      if (p == run) {
        ++p;
        continue;
      }
      unsigned bits = 0;
      if (named != 0)
        for (const char* c = row.def.parseString; *c != '\0'; ++c)
          bits += *c == FieldOfEscape(named) ? 1 : 0;
      for (unsigned value = 0; value < (1u << bits); ++value) {
        char line[32] = {};
        char* end = line;
        for (const char* c = run; c < p; ++c)
          if (*c == '%') {
            ++c;
            end = AppendOperand(end, *c, *c == named ? value : 0);
          } else {
            *end++ = *c;
          }
        for (const char* q = line; q < end;) {
          const char* word = q;
          while (q < end && IsLetterOrDigit(*q)) ++q;
          if (q == word)
            ++q;
          else if (IsLetter(*word))
            take(word, static_cast<std::size_t>(q - word));
        }
      }
    }
  }
}

// Calls take(word, length) for each chip's word and each directive.
template <class Take>
constexpr void ForEachReserved(Take take) {
  ForEachWord(take);
  for (const std::string_view directive : Directives)
    take(directive.data(), directive.size());
}

constexpr std::size_t CountWords() {
  std::size_t count = 0;
  ForEachReserved([&](const char*, std::size_t) { ++count; });
  return count;
}

// Every word, sorted, repeats and all.
template <std::size_t N>
constexpr std::array<Word, N> SortedWords() {
  std::array<Word, N> words{};
  std::size_t n = 0;
  ForEachReserved([&](const char* word, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) words[n].text[i] = Lower(word[i]);
    ++n;
  });
  std::sort(words.begin(), words.end(), Less);
  return words;
}
constexpr auto AllWords = SortedWords<CountWords()>();

// The distinct words, in order, each with its NUL after it: packed, since
// the page's module carries them too.
constexpr std::size_t PackedSize() {
  std::size_t size = 0;
  for (std::size_t i = 0; i < AllWords.size(); ++i)
    if (i == 0 || Less(AllWords[i - 1], AllWords[i]))
      size += std::string_view(AllWords[i].text).size() + 1;
  return size;
}
constexpr std::array<char, PackedSize()> PackedWords() {
  std::array<char, PackedSize()> packed{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < AllWords.size(); ++i)
    if (i == 0 || Less(AllWords[i - 1], AllWords[i])) {
      for (const char* c = AllWords[i].text; *c != '\0'; ++c) packed[n++] = *c;
      ++n;  // its NUL
    }
  return packed;
}
constexpr auto Reserved = PackedWords();
// A line has at most 13 characters, and no directive is longer, so every
// word fits with its NUL.
static_assert(QUOLVERT_LINE_SIZE <= sizeof(Word::text));

}  // namespace

bool IsReserved(std::string_view name) {
  Word key{};
  if (name.size() >= sizeof key.text) return false;
  for (std::size_t i = 0; i < name.size(); ++i) key.text[i] = Lower(name[i]);
  const std::string_view lower(key.text, name.size());
  for (const char* word = Reserved.data();
       word < Reserved.data() + Reserved.size();) {
    const std::string_view reserved(word);
    if (reserved == lower) return true;
    word += reserved.size() + 1;
  }
  return false;
}

}  // namespace quolvert::detail::control
