#include <quolvert/quolvert.h>

#include <cstring>
#include <string_view>

#include "built_in_lines.h"
#include "listing.h"

namespace {

using namespace quolvert::detail;

#define QUOLVERT_TEXT(x) #x
#define QUOLVERT_NUMBER(x) QUOLVERT_TEXT(x)
constexpr char Version[] =
    QUOLVERT_NUMBER(QUOLVERT_VERSION_MAJOR) "." QUOLVERT_NUMBER(
        QUOLVERT_VERSION_MINOR) "." QUOLVERT_NUMBER(QUOLVERT_VERSION_PATCH);
#undef QUOLVERT_NUMBER
#undef QUOLVERT_TEXT
// The header's version is the project's.
static_assert(std::string_view(Version) == QUOLVERT_PROJECT_VERSION);

// The empty line that an error leaves where there is room for it.
int Fail(int code, char* line, std::size_t lineSize) {
  if (line != nullptr && lineSize > 0) line[0] = '\0';
  return code;
}

}  // namespace

extern "C" {

int quolvert_disassemble(const uint8_t* bytes, size_t size, size_t pc,
                         char* line, size_t line_size) {
  if (bytes == nullptr || line == nullptr)
    return Fail(QUOLVERT_E_NULL, line, line_size);
  if (pc >= size) return Fail(QUOLVERT_E_RANGE, line, line_size);
  const LineTables& tables = BuiltInLines();
  char text[SlotSize];
  const std::size_t textSize = CopyLineAt(tables, bytes, size, pc, text) - 1;
  if (textSize >= line_size) return Fail(QUOLVERT_E_SPACE, line, line_size);
  std::memcpy(line, text, textSize);
  line[textSize] = '\0';
  return static_cast<int>(LengthAt(tables, bytes, pc));
}

ptrdiff_t quolvert_list(const uint8_t* bytes, size_t size, size_t* pc,
                        char* text, size_t text_size) {
  if (bytes == nullptr || pc == nullptr || text == nullptr)
    return QUOLVERT_E_NULL;
  return ListStretch(BuiltInLines(), bytes, size, *pc, text, text_size);
}

const char* quolvert_strerror(int code) {
  switch (code) {
    case QUOLVERT_E_NULL:
      return "a pointer argument is null";
    case QUOLVERT_E_RANGE:
      return "the position is not below the size";
    case QUOLVERT_E_SPACE:
      return "the buffer is too small for the line";
    default:
      return code >= 0 ? "no error" : "unknown error code";
  }
}

const char* quolvert_version(void) { return Version; }

}  // extern "C"
