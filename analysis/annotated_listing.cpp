/*
 * Writes as many whole rows as fit into the caller's buffer and leaves the cursor at the next one,
 * so that repeated calls yield the whole listing.
 */
#include <cstring>

#include "analysis.h"

// The annotated listing's text: its rows, each line with its newline.

namespace quolvert::detail::analysis {

std::ptrdiff_t Annotate(const quolvert_analysis& a, std::size_t& cursor,
                        char* text, std::size_t textSize) {
  std::size_t written = 0;
  const std::size_t count = CountRows(a);
  quolvert_row row;
  for (; cursor < count; ++cursor) {
    FillRow(a, cursor, row);
    // The 1 is for the newline; no terminating NUL is written.
    if (std::size_t{row.length} + 1 > textSize - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    std::memcpy(text + written, row.text, row.length);
    written += row.length;
    text[written++] = '\n';
  }
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace quolvert::detail::analysis
