#include <cstring>

#include "analysis.h"
#include "control_writer.h"
#include "label_names.h"
#include "print/whole_lines.h"

// What an analysis found as a control file, in d48's directives: first the
// user's own lines, exactly as given, then, between two comment lines that
// d48 passes over and that quolvert reads as found, not given, what the
// trace found, for d48 to list code and data where the analysis has them:
// each run of listed code as a range of c, since d48 leaves out runs of 00
// and FF that it is not told are code; each run of the rest as a range in
// its format; and the label of every row that the user named not. Read
// back, only the user's lines count, so the file gives the same analysis,
// and a line added to it acts as on the user's own control. The cursor is
// a part of the file in its top bits, and where in it to go on below them.

namespace quolvert::detail::analysis {

namespace {

enum Part : std::size_t { Given, Begins, Runs, Labels, Ends, Done };
constexpr unsigned PartShift = 28;
constexpr std::size_t InPart = (std::size_t{1} << PartShift) - 1;

// The positions that addresses name, where the file can say anything.
std::size_t Named(const quolvert_analysis& a) {
  return a.reach < 0x10000 ? a.reach : 0x10000;
}

// The letter's format of a range of count bytes of format: words only
// whole; a jump table's entries as bytes.
control::Format RangeFormat(unsigned format, std::size_t count) {
  if (format == QUOLVERT_FORMAT_ENTRIES) return control::Format::Bytes;
  const auto as = static_cast<control::Format>(format);
  const bool words =
      as == control::Format::Words || as == control::Format::Addresses;
  return words && count % 2 != 0 ? control::Format::Bytes : as;
}

// The next line of the file from part and at, and where the one after it
// starts; false at the file's end. A line of the user's longer than cut
// comes in pieces of cut characters.
bool NextLine(const quolvert_analysis& a, Part& part, std::size_t& at,
              TextWriter& out, std::size_t cut) {
  const std::size_t named = Named(a);
  for (;;) {
    switch (part) {
      case Given:
        if (a.given != nullptr && at < a.given->givenSize) {
          const char* from = a.given->givenText + at;
          const auto* newline = static_cast<const char*>(
              std::memchr(from, '\n', a.given->givenSize - at));
          std::size_t length = static_cast<std::size_t>(newline - from) + 1;
          if (length > cut) length = cut;
          out.Put({from, length});
          at += length;
          return true;
        }
        break;
      case Begins:
      case Ends:
        if (at == 0) {
          out.Put(part == Begins ? control::FoundBegins : control::FoundEnds);
          out.Put('\n');
          at = 1;
          return true;
        }
        break;
      case Runs:
        if (at < named) {
          std::size_t stop = at + 1;
          const auto inRun = [&](std::size_t pc) {
            return pc < named && AddressOf(a.origin, pc) != 0;
          };
          if (IsCode(a, at)) {
            while (inRun(stop) && IsCode(a, stop)) ++stop;
            control::WriteCode(out, AddressOf(a.origin, at),
                               AddressOf(a.origin, stop - 1));
          } else {
            // The data rows from at that are written alike, as one range.
            std::size_t count = 0;
            const unsigned format = DataRowAt(a, at, count);
            stop = at + count;
            while (inRun(stop) && !IsCode(a, stop)) {
              std::size_t more = 0;
              if (DataRowAt(a, stop, more) != format) break;
              stop += more;
            }
            stop = stop < named ? stop : named;
            control::WriteRange(
                out, {AddressOf(a.origin, at), AddressOf(a.origin, stop - 1),
                      RangeFormat(format, stop - at)});
          }
          at = stop;
          return true;
        }
        break;
      case Labels:
        for (; at < named; ++at) {
          const unsigned address = AddressOf(a.origin, at);
          if (a.labelKinds[at] == 0 || !BeginsRow(a, at) ||
              NameOf(a, address) != nullptr)
            continue;
          ++at;
          char own[OwnNameLength];
          AppendOwnName(own, address);
          control::WriteNamed(out, 'l', address, {own, OwnNameLength});
          return true;
        }
        break;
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
  Part part{};
  std::size_t at = 0;
  return WriteWholeLines<QUOLVERT_CONTROL_LINE_MAX + 1>(
      text, textSize,
      [&](TextWriter& out, std::size_t cut) {
        part = static_cast<Part>(cursor >> PartShift);
        at = cursor & InPart;
        return part <= Done && NextLine(a, part, at, out, cut) ? 1 : 0;
      },
      [&] { cursor = static_cast<std::size_t>(part) << PartShift | at; });
}

}  // namespace quolvert::detail::analysis
