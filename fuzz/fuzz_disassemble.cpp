#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"

// The input is the loaded stretch, in a heap block of exactly its size so
// that AddressSanitizer sees any read past its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
  if (size != 0) std::memcpy(bytes.get(), data, size);
  const std::string walked = DisassembleChecked(bytes.get(), size);
  Require(ListByWalking(bytes.get(), size) == walked,
          "quolvert_disassemble prints what Dasm8039 prints");
  Require(ListAll(bytes.get(), size) == walked,
          "quolvert_list prints the same text");
  // A buffer that cuts the stretch into many calls changes nothing.
  Require(ListAll(bytes.get(), size, QUOLVERT_LINE_SIZE + size % 50) == walked,
          "quolvert_list resumed prints the same text");
  return 0;
}
