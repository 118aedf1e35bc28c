#pragma once

#include "rendered_lines.h"

namespace quolvert::detail {

// The lines of the built-in list. The build renders them into constant
// tables, so that nothing is made at start; a build for a small download
// (QUOLVERT_TABLES_AT_START) renders them at first use instead.
const LineTables& BuiltInLines();

}  // namespace quolvert::detail
