#include <cstring>

#include "analysis.h"
#include "control_writer.h"
#include "label_names.h"
#include "print/hex_text.h"

// What an analysis found, as a control file in d48's directives, which d48
// reads to list code where the analysis found code: the entries given,
// every byte that no listed instruction holds as a range in its format but
// the jump tables that the trace found, the bytes given as data that a
// listed instruction holds all the same, every label with its name, and
// the control's comments. The cursor is a part of the file in its top
// bits, and where in it to go on below them.

namespace quolvert::detail::analysis {

namespace {

enum Part : std::size_t { Entries, Ranges, Labels, Lines, Ends, Done };
constexpr unsigned PartShift = 28;
constexpr std::size_t InPart = (std::size_t{1} << PartShift) - 1;

// Whether the file gives pc no range: code, a jump table's entry, which
// the trace finds again from the code that reads it, or an entry given
// where no instruction runs, which a range may not hold.
bool Unranged(const quolvert_analysis& a, std::size_t pc) {
  return IsCode(a, pc) || FormatAt(a, pc) == QUOLVERT_FORMAT_ENTRIES ||
         (pc < a.reach && (a.labelKinds[pc] & QUOLVERT_LABEL_HINT) != 0);
}

// Whether pc was given as data and a listed instruction holds it all the
// same, as its second byte: the range stays, for the paths that it ends.
bool HintInCode(const quolvert_analysis& a, std::size_t pc) {
  return pc < a.reach && (a.state[pc] & DataHint) != 0 && IsCode(a, pc);
}

// The positions that addresses name, where the file can say anything.
std::size_t Named(const quolvert_analysis& a) {
  return a.reach < 0x10000 ? a.reach : 0x10000;
}

// The letter's format of a range of count bytes of format: words only
// whole.
control::Format RangeFormat(unsigned format, std::size_t count) {
  const auto as = static_cast<control::Format>(format);
  const bool words =
      as == control::Format::Words || as == control::Format::Addresses;
  return words && count % 2 != 0 ? control::Format::Bytes : as;
}

// The next line of the file from part and at, and where the one after it
// starts; false at the file's end.
bool NextLine(const quolvert_analysis& a, Part& part, std::size_t& at,
              char* line, char*& end) {
  const std::size_t named = Named(a);
  for (;;) {
    switch (part) {
      case Entries:
        for (; at < named; ++at)
          if ((a.labelKinds[at] & QUOLVERT_LABEL_HINT) != 0) {
            end = control::WriteEntry(line, AddressOf(a.origin, at++));
            return true;
          }
        break;
      case Ranges:
        while (at < named && Unranged(a, at) && !HintInCode(a, at)) ++at;
        if (at < named && HintInCode(a, at)) {
          std::size_t stop = at + 1;
          while (stop < named && HintInCode(a, stop) && AddressOf(a.origin, stop) != 0)
            ++stop;
          end = control::WriteRange(line, {AddressOf(a.origin, at),
                                           AddressOf(a.origin, stop - 1),
                                           control::Format::Bytes});
          at = stop;
          return true;
        }
        if (at < named) {
          // The data rows from at that are written alike, as one range.
          std::size_t count = 0;
          const unsigned format = DataRowAt(a, at, count);
          std::size_t stop = at + count;
          while (stop < named && !Unranged(a, stop) &&
                 AddressOf(a.origin, stop) != 0) {
            std::size_t more = 0;
            if (DataRowAt(a, stop, more) != format) break;
            stop += more;
          }
          stop = stop < named ? stop : named;
          const control::Range range{AddressOf(a.origin, at),
                                     AddressOf(a.origin, stop - 1),
                                     RangeFormat(format, stop - at)};
          end = control::WriteRange(line, range);
          at = stop;
          return true;
        }
        break;
      case Labels:
        for (; at < named; ++at) {
          // A name stays where no label can stand, as a note says.
          const bool given = (a.labelKinds[at] & QUOLVERT_LABEL_NAMED) != 0;
          if (!given && (a.labelKinds[at] == 0 || !BeginsRow(a, at))) continue;
          const unsigned address = AddressOf(a.origin, at++);
          if (const control::Label* name = NameOf(a, address)) {
            end = control::WriteLabel(line, address, {name->name, name->length});
          } else {
            char own[OwnNameLength];
            AppendOwnName(own, address);
            end = control::WriteLabel(line, address, {own, OwnNameLength});
          }
          return true;
        }
        break;
      case Lines:
      case Ends: {
        if (a.given == nullptr) break;
        const control::View given = control::ViewOf(*a.given);
        const auto comments = part == Lines ? given.lines : given.ends;
        if (at < comments.size()) {
          const control::Comment& comment = comments[at++];
          end = control::WriteComment(line, part == Ends, comment.address,
                                      {comment.text, comment.length});
          return true;
        }
        break;
      }
      case Done:
        return false;
    }
    part = static_cast<Part>(part + 1);
    at = 0;
  }
}

}  // namespace

std::ptrdiff_t WriteControl(const quolvert_analysis& a, std::size_t& cursor,
                            char* text, std::size_t textSize) {
  std::size_t written = 0;
  for (;;) {
    auto part = static_cast<Part>(cursor >> PartShift);
    std::size_t at = cursor & InPart;
    char line[control::DirectiveLineMax];
    char* end = line;
    if (part > Done || !NextLine(a, part, at, line, end)) break;
    const auto length = static_cast<std::size_t>(end - line);
    if (length > textSize - written) {
      if (written == 0) return QUOLVERT_E_SPACE;
      break;
    }
    std::memcpy(text + written, line, length);
    written += length;
    cursor = static_cast<std::size_t>(part) << PartShift | at;
  }
  return static_cast<std::ptrdiff_t>(written);
}

}  // namespace quolvert::detail::analysis
