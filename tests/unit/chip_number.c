#include <quolvert/quolvert.h>

/* quolvert_analyze with the chip as any int. C converts a number that names
   no chip to the enum as the C API's callers do; C++ may not, so the tests
   and the fuzzer pass such chips through here. */
int AnalyzeChipNumber(int chip, const uint8_t* bytes, size_t size,
                      uint32_t origin, const quolvert_hints* hints,
                      quolvert_analysis** result) {
  return quolvert_analyze((quolvert_chip)chip, bytes, size, origin, hints,
                          result);
}
