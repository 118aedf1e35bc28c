#include <quolvert/quolvert.h>

#include <cstdint>
#include <cstdlib>

#include "print/characters.h"

// Numbers as quolvert reads them: the program's offset and length as atoi
// reads them, and the addresses and counts of the front ends' options and
// fields.

extern "C" {

int32_t quolvert_program_number(const char* text) {
  if (text == nullptr) return 0;
  // strtol as atoi would be on a 64-bit long, with the overflow that atoi
  // leaves undefined cut to that range; long long is 64 bits everywhere,
  // the module's 32-bit WebAssembly too.
  return static_cast<int32_t>(
      static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
}

int quolvert_parse_number(const char* text, size_t size, unsigned radix,
                          uint64_t* value) {
  if (value == nullptr || (text == nullptr && size > 0)) return QUOLVERT_E_NULL;
  if (radix != 10 && radix != 16) return QUOLVERT_E_VALUE;
  size_t at = 0;
  if (size >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    at = 2;
  } else if (size >= 1 && text[0] == '$') {
    radix = 16;
    at = 1;
  }
  if (at == size) return QUOLVERT_E_NUMBER;
  uint64_t number = 0;
  bool overflow = false;
  for (; at < size; ++at) {
    const int digit = quolvert::detail::HexDigitValue(text[at]);
    if (digit < 0 || digit >= static_cast<int>(radix)) return QUOLVERT_E_NUMBER;
    overflow = overflow ||
               number > (UINT64_MAX - static_cast<uint64_t>(digit)) / radix;
    number = number * radix + static_cast<uint64_t>(digit);
  }
  if (overflow) return QUOLVERT_E_OVERFLOW;
  *value = number;
  return 0;
}

}  // extern "C"
