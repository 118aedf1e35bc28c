/*
 * Checks the arguments of the C calls, passes the text on to the control and HEX parsers and
 * copies what they return into the caller's records or pointers. Outputs are cleared before the
 * parsers run, so that a failed call leaves no stale result behind. A parsed control or HEX image
 * is a malloc block that the caller owns and gives back through the matching free call here. The
 * calls that list or write directives keep their place in the caller's cursor.
 */
#include <quolvert/quolvert.h>

#include <cstdlib>
#include <cstring>

#include "control_file.h"
#include "control_writer.h"
#include "intel_hex.h"

// The C API's calls that read a user's files, control files and Intel
// HEX: their checks over the parsers.

namespace {

using namespace quolvert::detail;

// An empty text may come as a null pointer, which the parsers never see.
const char* TextOf(const char* text) { return text == nullptr ? "" : text; }

}  // namespace

extern "C" {

int quolvert_control_parse(const char* text, size_t size,
                           quolvert_control** result, size_t* line) {
  // Cleared before the first check, so that an early return leaves no old line number.
  if (line != nullptr) *line = 0;
  if (result == nullptr) return QUOLVERT_E_NULL;
  *result = nullptr;
  if (text == nullptr && size > 0) return QUOLVERT_E_NULL;
  if (size > QUOLVERT_CONTROL_SIZE_MAX) return QUOLVERT_E_CONTROL_SIZE;
  std::size_t at = 0;
  const int code = control::Parse(TextOf(text), size, *result, at);
  if (line != nullptr) *line = at;
  return code;
}

void quolvert_control_free(quolvert_control* control) { std::free(control); }

// Returns how many warnings there are from first on, not how many it wrote: of 5 warnings, first 2
// and count 2 fill two records and return 3. A null out with count 0 thus only asks for the
// number.
ptrdiff_t quolvert_control_warnings(const quolvert_control* control,
                                    size_t first, quolvert_warning* out,
                                    size_t count) {
  if (control == nullptr || (out == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  const auto warnings = control::ViewOf(*control).warnings;
  if (first >= warnings.size()) return 0;
  const std::size_t left = warnings.size() - first;
  for (std::size_t i = 0; i < count && i < left; ++i) {
    out[i] = {};
    out[i].line = warnings[first + i].line;
    out[i].code = warnings[first + i].code;
  }
  return static_cast<ptrdiff_t>(left);
}

ptrdiff_t quolvert_control_directives(const quolvert_control* control,
                                      size_t* cursor, quolvert_directive* out,
                                      size_t count) {
  if (control == nullptr || cursor == nullptr || (out == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  std::size_t written = 0;
  // The cursor moves only past an item that was copied, so the next call goes on where a full out
  // stopped this one.
  for (control::Item item;
       written < count && control::ItemAt(*control, *cursor, item); ++*cursor) {
    quolvert_directive& d = out[written++];
    d = {};
    d.first = item.first;
    d.last = item.last;
    d.letter = item.letter;
    d.length = static_cast<uint16_t>(item.text.size());
    // An empty text's data may be null, which memcpy must not get even for no bytes.
    if (!item.text.empty())
      std::memcpy(d.text, item.text.data(), item.text.size());
  }
  return static_cast<ptrdiff_t>(written);
}

ptrdiff_t quolvert_control_write(const quolvert_directive* directives,
                                 size_t count, size_t* cursor, char* text,
                                 size_t text_size) {
  if (cursor == nullptr || text == nullptr ||
      (directives == nullptr && count > 0))
    return QUOLVERT_E_NULL;
  return control::Write(directives, count, *cursor, text, text_size);
}

int quolvert_ihex_parse(const char* text, size_t size, uint8_t** bytes,
                        size_t* count, uint32_t* origin, size_t* line) {
  int warning = 0;
  std::size_t at = 0;
  const int code =
      quolvert_ihex_read(text, size, bytes, count, origin, line, &warning, &at);
  // A code of 0 means that the read found bytes, count and origin not null, so they can be written
  // below.
  if (code != 0 || warning == 0) return code;
  // This call has no room for the warning: it keeps the end record's fault.
  quolvert_free(*bytes);
  *bytes = nullptr;
  *count = 0;
  *origin = 0;
  if (line != nullptr) *line = at;
  return QUOLVERT_E_HEX_END;
}

int quolvert_ihex_read(const char* text, size_t size, uint8_t** bytes,
                       size_t* count, uint32_t* origin, size_t* line,
                       int* warning, size_t* warning_line) {
  if (line != nullptr) *line = 0;
  if (warning != nullptr) *warning = 0;
  if (warning_line != nullptr) *warning_line = 0;
  if (bytes == nullptr || count == nullptr || origin == nullptr)
    return QUOLVERT_E_NULL;
  *bytes = nullptr;
  *count = 0;
  *origin = 0;
  if (text == nullptr && size > 0) return QUOLVERT_E_NULL;
  hex::Image image;
  std::size_t at = 0, unended = 0;
  const int code = hex::Parse(TextOf(text), size, image, at, unended);
  // Set on failure too, since the caller needs the number of the faulty line.
  if (line != nullptr) *line = at;
  if (code != 0) return code;
  if (unended != 0) {
    if (warning != nullptr) *warning = QUOLVERT_W_HEX_END;
    if (warning_line != nullptr) *warning_line = unended;
  }
  *bytes = image.bytes;
  *count = image.count;
  *origin = image.origin;
  return 0;
}

void quolvert_free(void* memory) { std::free(memory); }

}  // extern "C"
