#pragma once

#include "isa/chips.h"
#include "rendered_lines.h"

// Each chip's rendered lines, by its number.

namespace quolvert::detail {

// The tables of chip, one of ChipOf's.
const LineTables& LinesOf(const Chip& chip);

// The 8048's alone: what the program's listing reads, which a program that
// lists no other chip links without the other chips' tables.
const LineTables& Lines8048();

}  // namespace quolvert::detail
