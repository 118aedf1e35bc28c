#pragma once

#include "rendered_lines.h"

namespace quolvert::detail {

// The lines of the built-in list, which the build renders into constant
// tables, so that nothing is made at start.
const LineTables& BuiltInLines();

}  // namespace quolvert::detail
