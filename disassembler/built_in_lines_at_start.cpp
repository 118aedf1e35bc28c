/*
 * Renders the built-in table on the first call and keeps it for later ones.
 */
#include "built_in_lines.h"

namespace quolvert::detail {

const LineTables& BuiltInLines() {
  static const RenderedLines rendered = RenderLines(BuiltInTable);
  static const LineTables tables = rendered.View();
  return tables;
}

}  // namespace quolvert::detail
