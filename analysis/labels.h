#pragma once

#include "analysis.h"

// The labels: those a control's names and address words make before the
// trace, and all of them with their references after it.

namespace quolvert::detail::analysis {

// The labels that a control's names and address words make.
void MarkNames(quolvert_analysis& a);

// The labels and their cross-references, counted and then placed; false
// where their memory cannot be had.
bool Label(quolvert_analysis& a);

}  // namespace quolvert::detail::analysis
