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
  Require(ListByBlocks() == walked, "the block listing prints the same text");
  return 0;
}
