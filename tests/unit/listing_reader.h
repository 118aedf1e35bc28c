#pragma once

#include <quolvert/quolvert.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A small assembler for the annotated listing's syntax, and nothing more,
// so that a test can hold a listing to the bytes it came from: labels in
// column 0 ending in ':', .org, .db rows of $XX bytes, .dw rows of words
// (low byte first), .end, past which nothing is read, ';' comments and a chip's instructions as the flat
// listing prints them, with a label's name or a $XXXX address as the
// target, and "X & $Y" or "X >> N" where X is one, or one less or plus
// "- $N" or "+ $N", also after '#' for an immediate byte. An assembler's rules,
// not the analysis's: jmp and call take the low 11 bits of their target,
// which must lie in the first 4 KiB, or be a label past them taken
// "& $FFF"; a conditional jump takes the low 8, and its target must lie in
// the page where the program counter stands after it. A first look
// gathers the labels' names and two passes follow, so that a label may be
// used before it is defined. A name of L and four hexadecimal digits, the
// listing's own, must be its own address; any other name is a name.
//
// Fixtures may use .org more than once, forward only (modulo 64 KiB, so
// that .org $0000 goes on where the addresses wrap): the bytes between are
// fill, where a byte follows. A .org that no byte follows, as those before
// the names that the listing defines at its end, writes nothing: its
// labels name values, which operands use ("#state"), before or after.

struct ReadBack {
  std::string error;  // empty where the text read cleanly
  std::uint32_t origin = 0;
  std::vector<std::uint8_t> bytes;
  // The positions of the lines that are instructions, not .db.
  std::vector<std::size_t> starts;
};

ReadBack ReadListing(quolvert_chip chip, std::string_view text,
                     std::uint8_t fill = 0);
