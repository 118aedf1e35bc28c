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
  if (line == nullptr) return Fail(QUOLVERT_E_NULL, line, line_size);
  // No position is below a size of 0, whatever bytes points to.
  if (pc >= size) return Fail(QUOLVERT_E_RANGE, line, line_size);
  if (bytes == nullptr) return Fail(QUOLVERT_E_NULL, line, line_size);
  const LineTables& tables = BuiltInLines();
  char text[SlotSize];
  const std::size_t textSize = CopyLineAt(tables, bytes, size, pc, text) - 1;
  if (textSize >= line_size) return Fail(QUOLVERT_E_SPACE, line, line_size);
  // A copy of a known size is a few stores; what it leaves past the NUL is
  // still inside line_size.
  if (line_size >= QUOLVERT_LINE_SIZE)
    std::memcpy(line, text, QUOLVERT_LINE_SIZE);
  else
    std::memcpy(line, text, textSize);
  line[textSize] = '\0';
  return static_cast<int>(LengthAt(tables, bytes, pc));
}

ptrdiff_t quolvert_list(const uint8_t* bytes, size_t size, size_t* pc,
                        char* text, size_t text_size) {
  if (pc == nullptr || text == nullptr) return QUOLVERT_E_NULL;
  // An empty stretch lists as nothing, whatever bytes points to.
  if (size == 0) return 0;
  if (bytes == nullptr) return QUOLVERT_E_NULL;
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
