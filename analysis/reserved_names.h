#pragma once

#include <cstddef>
#include <string_view>

// The names that an assembler reads as something other than a label.

namespace quolvert::detail::control {

// The words that the chips' lists print, mnemonics and operands alike
// (jb3, movp3, r7, psw, p4, dbb, tcnti, ...), and the assemblers'
// directive names; made for one parse and freed with it, so that the
// core keeps no state.
class ReservedNames {
 public:
  ReservedNames() = default;
  ReservedNames(const ReservedNames&) = delete;
  ReservedNames& operator=(const ReservedNames&) = delete;
  ~ReservedNames();

  // Gathers the chips' words: 0 or QUOLVERT_E_MEMORY.
  int Make();
  // Whether name, in any case, is one of them; after Make.
  bool Has(std::string_view name) const;

  struct Word {
    char text[16];  // lower case, NUL-padded
  };

 private:
  Word* words_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace quolvert::detail::control
