#pragma once

#include <string_view>

// The names that an assembler reads as something other than a label.

namespace quolvert::detail::control {

// Whether name, in any case, is a word that a chip's lines print, a
// mnemonic, register or operand (jb3, movp3, r7, psw, p4, dbb, tcnti,
// ...), or an assembler's directive.
bool IsReserved(std::string_view name);

}  // namespace quolvert::detail::control
