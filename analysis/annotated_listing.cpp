#include "analysis.h"
#include "print/whole_lines.h"

// The annotated listing's text: its rows, each line with its newline.

namespace quolvert::detail::analysis {

std::ptrdiff_t Annotate(const quolvert_analysis& a, std::size_t& cursor,
                        char* text, std::size_t textSize) {
  const std::size_t count = CountRows(a);
  quolvert_row row;
  // A row's text and its newline.
  return WriteWholeLines<QUOLVERT_ROW_TEXT_SIZE>(
      text, textSize,
      [&](TextWriter& out, std::size_t) {
        if (cursor >= count) return 0;
        FillRow(a, cursor, row);
        out.Put({row.text, row.length});
        out.Put('\n');
        return 1;
      },
      [&] { ++cursor; });
}

}  // namespace quolvert::detail::analysis
