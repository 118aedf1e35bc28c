#include "control_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "label_names.h"
#include "print/characters.h"
#include "reserved_names.h"
#include "text_lines.h"

// The parse: the lines in order, each read against the ones before it as
// it comes, so that a warning is about the line that gives it and the
// first fault found is the first in the file. A first pass counts each
// kind of directive, so that the control is one block of the size that
// they can take; the checks across lines use a bit for each address and a
// table of the names, and the data ranges wait in the file's order until
// the last has its bytes, all of which go with the parse.

namespace quolvert::detail::control {

namespace {

// What a line's first column makes of it.
enum class Kind {
  None,  // no directive: empty, a blank or a ';' first
  Entry,
  Data,
  Unused,
  Label,
  Symbol,
  Bank,
  Comment,
  EndComment,
  Passed,
  Unknown
};

// The directives by their letters, in either case, as d48 reads them: the
// one place that sorts the letters, for the room that the count makes and
// for the parse that fills it.
constexpr struct {
  std::string_view letters;
  Kind kind;
} Directives[] = {
    {"c", Kind::Entry},
    {FormatLetters, Kind::Data},
    {"i", Kind::Unused},
    {"l", Kind::Label},
    {"srxy", Kind::Symbol},
    {"m", Kind::Bank},
    {"#", Kind::Comment},
    {"!", Kind::EndComment},
    // The rest of d48's, which do nothing that an analysis or its listing
    // can take.
    {"dnopz", Kind::Passed},
};

// Each character's kind as a line's first, from Directives.
constexpr std::array<Kind, 256> KindsByFirst = [] {
  std::array<Kind, 256> kinds{};
  for (unsigned c = 0; c < 256; ++c) {
    const char first = static_cast<char>(c);
    kinds[c] = IsBlank(first) || first == ';' ? Kind::None : Kind::Unknown;
    for (const auto& directive : Directives)
      for (const char letter : directive.letters)
        if (letter == Lower(first)) kinds[c] = directive.kind;
  }
  return kinds;
}();

constexpr Kind KindOf(const char* begin, const char* end) {
  return begin == end ? Kind::None
                      : KindsByFirst[static_cast<unsigned char>(*begin)];
}

// A bit for each of the 64 Ki addresses.
struct AddressSet {
  std::uint64_t* words;  // 1024 of them

  static std::uint64_t Mask(unsigned word, unsigned first, unsigned last) {
    const unsigned from = word == first >> 6 ? first & 63 : 0;
    const unsigned to = word == last >> 6 ? last & 63 : 63;
    return (~std::uint64_t{0} >> (63 - to)) & (~std::uint64_t{0} << from);
  }
  bool Has(unsigned address) const {
    return (words[address >> 6] >> (address & 63) & 1) != 0;
  }
  void Add(unsigned address) {
    words[address >> 6] |= std::uint64_t{1} << (address & 63);
  }
  bool Any(unsigned first, unsigned last) const {
    for (unsigned w = first >> 6; w <= last >> 6; ++w)
      if ((words[w] & Mask(w, first, last)) != 0) return true;
    return false;
  }
  void AddAll(unsigned first, unsigned last) {
    for (unsigned w = first >> 6; w <= last >> 6; ++w)
      words[w] |= Mask(w, first, last);
  }
};
constexpr std::size_t AddressWords = 0x10000 / 64;

struct Counts {
  std::size_t entries = 0, ranges = 0, unused = 0, labels = 0, symbols = 0,
              lines = 0, ends = 0, banks = 0, directives = 0;
  std::size_t text = 0;   // the names' and comments' bytes, NULs included
  std::size_t given = 0;  // the file's, an LF a line
};

// The pieces that ranges read in file order leave when each later one
// wins, byte by byte, and each entry takes its byte: each cuts at most
// one piece in two, and each piece of words may lose a half word at
// either end. Entries alone leave none.
constexpr std::size_t PiecesOf(std::size_t ranges, std::size_t entries) {
  return ranges == 0 ? 0 : 3 * (2 * (ranges + entries) + 1);
}

// The warnings that a line may give at most: all but the rest are lost.
constexpr std::size_t WarningsALine = 2;

Counts Count(const char* text, std::size_t size) {
  Counts counts;
  std::size_t line;
  ForEachLine(text, size, line, [&](const char* begin, const char* end) {
    counts.given += static_cast<std::size_t>(end - begin) + 1;
    const Kind kind = KindOf(begin, end);
    if (kind == Kind::None) return 0;
    ++counts.directives;
    const std::size_t bytes = static_cast<std::size_t>(end - begin) + 1;
    switch (kind) {
      case Kind::Entry:
        ++counts.entries;
        break;
      case Kind::Data:
        ++counts.ranges;
        break;
      case Kind::Unused:
        ++counts.unused;
        break;
      case Kind::Bank:
        ++counts.banks;
        break;
      case Kind::Label:
        // The name, and its spelling as a label with a suffix.
        ++counts.labels;
        counts.text += bytes + QUOLVERT_CONTROL_NAME_MAX + 1;
        break;
      case Kind::Symbol:
        ++counts.symbols;
        counts.text += bytes + QUOLVERT_CONTROL_NAME_MAX + 1;
        break;
      case Kind::Comment:
        ++counts.lines;
        counts.text += bytes;
        break;
      case Kind::EndComment:
        // Room to join it to the comment before it at its address.
        ++counts.ends;
        counts.text += bytes + QUOLVERT_CONTROL_TEXT_MAX + 1;
        break;
      case Kind::None:
      case Kind::Passed:
      case Kind::Unknown:
        break;
    }
    return 0;
  });
  return counts;
}

// The control's block: the object, then its arrays, then the names' and
// comments' text and the user's lines, each part aligned for what it
// holds; last the room for the warnings, of which the block keeps only
// those the parse gave.
struct Layout {
  std::size_t labels, symbols, lines, ends, named, ranges, unused, banks,
      entries, text, given, warnings, size;
};

constexpr std::size_t AlignUp(std::size_t n, std::size_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

Layout LayoutOf(const Counts& c) {
  Layout l{};
  l.labels = AlignUp(sizeof(quolvert_control), alignof(Label));
  l.symbols = AlignUp(l.labels + c.labels * sizeof(Label), alignof(Symbol));
  l.lines = AlignUp(l.symbols + c.symbols * sizeof(Symbol), alignof(Comment));
  l.ends = l.lines + c.lines * sizeof(Comment);
  l.named = AlignUp(l.ends + c.ends * sizeof(Comment), alignof(LineAddresses));
  l.ranges =
      AlignUp(l.named + c.directives * sizeof(LineAddresses), alignof(Range));
  l.unused = l.ranges + PiecesOf(c.ranges, c.entries) * sizeof(Range);
  l.banks = AlignUp(l.unused + c.unused * sizeof(Range), alignof(Bank));
  l.entries = AlignUp(l.banks + c.banks * sizeof(Bank), alignof(std::uint16_t));
  l.text = l.entries + c.entries * sizeof(std::uint16_t);
  l.given = l.text + c.text;
  l.warnings = AlignUp(l.given + c.given, alignof(Warning));
  l.size = l.warnings + WarningsALine * c.directives * sizeof(Warning);
  return l;
}

// Names as an open-addressed table of the kept names, compared in any
// case: twice as many slots as there are names, so it never fills.
struct NameTable {
  const char** slots;
  std::size_t mask;

  static std::size_t Hash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : name)
      hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash);
  }
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
  }
  bool Has(std::string_view name) const {
    for (std::size_t slot = Hash(name) & mask; slots[slot] != nullptr;
         slot = (slot + 1) & mask)
      if (Same(slots[slot], name)) return true;
    return false;
  }
  // Adds kept, a NUL-terminated name that the table does not have.
  void Add(const char* kept) {
    std::size_t slot = Hash(kept) & mask;
    while (slots[slot] != nullptr) slot = (slot + 1) & mask;
    slots[slot] = kept;
  }
};

// How a field came out: a number, none there, or one past FFFF.
enum class Field { Number, Missing, Past };

struct Parser {
  quolvert_control& c;
  char* text;  // where the next name or comment goes
  AddressSet data, entries, labels, banks;
  NameTable names, spellings;
  Range* given;  // the data ranges in the file's order
  // The end comments by address, open-addressed: index plus 1, in twice
  // as many slots as there are ! lines.
  std::uint32_t* endSlots;
  std::size_t endMask;

  std::uint32_t& EndSlot(unsigned address) {
    std::size_t slot = (address * 2654435761u) & endMask;
    while (endSlots[slot] != 0 && c.ends[endSlots[slot] - 1].address != address)
      slot = (slot + 1) & endMask;
    return endSlots[slot];
  }
  std::size_t givenCount = 0;
  std::size_t line = 0;  // the line's number
  std::size_t lineWarnings = 0;
  bool inFound = false;
  char* own = nullptr;  // where the next of the user's own lines goes
  std::size_t ownLines = 0;

  // The addresses of the line, as it reads alone.
  void Names(unsigned first, unsigned last) {
    c.named[c.namedCount++] = {static_cast<std::uint32_t>(ownLines - 1),
                               static_cast<std::uint16_t>(first),
                               static_cast<std::uint16_t>(last)};
  }

  static const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    return p;
  }

  void Warn(int code) {
    if (lineWarnings == WarningsALine) return;
    for (std::size_t i = c.warningCount - lineWarnings; i < c.warningCount; ++i)
      if (c.warnings[i].code == code) return;
    c.warnings[c.warningCount++] = {static_cast<std::uint32_t>(line), code};
    ++lineWarnings;
  }

  // The number at p, past blanks: an optional 0x before a digit, then the
  // longest run of hexadecimal digits, as d48 reads it. p is left after
  // the digits, or at the field where there are none.
  static Field Number(const char*& p, const char* end, unsigned& value) {
    p = SkipBlanks(p, end);
    const char* digits = p;
    if (end - p >= 3 && p[0] == '0' && Lower(p[1]) == 'x' &&
        HexDigitValue(p[2]) >= 0)
      digits = p + 2;
    const char* q = digits;
    value = 0;
    for (int digit; q < end && (digit = HexDigitValue(*q)) >= 0; ++q)
      value = std::min(value * 16 + static_cast<unsigned>(digit), 0x10000u);
    if (q == digits) return Field::Missing;
    p = q;
    return value > 0xFFFF ? Field::Past : Field::Number;
  }

  // An address field: false where the line is passed over. A missing one
  // reads as 0, and one that runs into any but the characters of stops
  // is its digits, with warnings.
  bool Address(const char*& p, const char* end, std::string_view stops,
               unsigned& address) {
    switch (Number(p, end, address)) {
      case Field::Past:
        Warn(QUOLVERT_W_NUMBER);
        return false;
      case Field::Missing:
        Warn(QUOLVERT_W_NO_ADDRESS);
        address = 0;
        return true;
      case Field::Number:
        break;
    }
    if (p < end && !IsBlank(*p) && stops.find(*p) == std::string_view::npos)
      Warn(QUOLVERT_W_LOOSE);
    return true;
  }

  // What may follow the last field: blanks, and a comment; words after
  // it are passed over.
  void Rest(const char* p, const char* end) {
    p = SkipBlanks(p, end);
    if (p < end && *p != ';') Warn(QUOLVERT_W_EXTRA);
  }

  // A range's second field, after '-', '+' or, as d48 reads it, any one
  // character and a number, into last; false where the line is passed
  // over.
  bool SecondField(const char*& p, const char* end, unsigned first,
                   unsigned& last, bool& given) {
    given = false;
    const char* q = SkipBlanks(p, end);
    if (q == end || *q == ';' || HexDigitValue(*q) >= 0) return true;
    const bool dash = *q == '-' || *q == '+';
    const bool count = *q == '+';
    const char* r = q + 1;
    unsigned value;
    switch (Number(r, end, value)) {
      case Field::Past:
        Warn(QUOLVERT_W_NUMBER);
        return false;
      case Field::Missing:
        // "2-" is 2 alone; "2h" a loose address with a word after it.
        if (dash) {
          p = r;
          Warn(QUOLVERT_W_NO_ADDRESS);
        }
        return true;
      case Field::Number:
        break;
    }
    p = r;
    if (!dash) Warn(QUOLVERT_W_LOOSE);
    if (p < end && !IsBlank(*p) && *p != ';') Warn(QUOLVERT_W_LOOSE);
    if (count && value == 0) {
      Warn(QUOLVERT_W_BACKWARDS);
      return true;
    }
    last = count ? first + value - 1 : value;
    if (last > 0xFFFF) {
      Warn(QUOLVERT_W_NUMBER);
      return false;
    }
    given = true;
    return true;
  }

  int Entry(const char* p, const char* end) {
    unsigned address, last;
    bool range;
    if (!Address(p, end, "-+;", address)) return 0;
    // A range is code from its first byte, where the trace starts.
    if (!SecondField(p, end, address, last, range)) return 0;
    Rest(p, end);
    Names(address, address);
    if (!entries.Has(address)) {
      entries.Add(address);
      c.entries[c.entryCount++] = static_cast<std::uint16_t>(address);
    }
    return 0;
  }

  int Data(char letter, const char* p, const char* end) {
    unsigned first, last;
    bool range;
    if (!Address(p, end, "-+;", first)) return 0;
    const bool words = letter == 'w' || letter == 'a';
    last = first + (words ? 1 : 0);
    if (!SecondField(p, end, first, last, range)) return 0;
    Rest(p, end);
    if (range && last < first) {
      Warn(QUOLVERT_W_BACKWARDS);
      last = first + (words ? 1 : 0);
    }
    if (words && (last - first) % 2 == 0) {
      // As d48 reads it: w takes a byte more and a one less.
      Warn(QUOLVERT_W_WORDS);
      if (letter == 'w' && last < 0xFFFF)
        ++last;
      else if (last == first)
        return 0;
      else
        --last;
    }
    if (last > 0xFFFF) {
      Warn(QUOLVERT_W_WORDS);
      return 0;
    }
    Names(first, last);
    const Range read{static_cast<std::uint16_t>(first),
                     static_cast<std::uint16_t>(last), Format::Bytes};
    if (letter == 'i') {
      c.unused[c.unusedCount++] = read;
      return 0;
    }
    if (data.Any(first, last)) Warn(QUOLVERT_W_OVERLAP);
    data.AddAll(first, last);
    given[givenCount] = read;
    given[givenCount++].format =
        static_cast<Format>(std::strchr(FormatLetters, letter) - FormatLetters);
    return 0;
  }

  // Whether an assembler takes name as a label of address.
  static bool IsLabel(std::string_view name, unsigned address) {
    if (name.size() > QUOLVERT_CONTROL_NAME_MAX || IsDigit(name[0]))
      return false;
    for (const char ch : name)
      if (!IsLetter(ch) && !IsDigit(ch) && ch != '_') return false;
    return !IsReserved(name) && !IsOthersOwnName(name, address);
  }

  // The name field at p, which runs to a blank, as d48 reads it; empty
  // where there is none.
  std::string_view NameField(const char*& p, const char* end) {
    p = SkipBlanks(p, end);
    const char* from = p;
    while (p < end && !IsBlank(*p)) ++p;
    return {from, static_cast<std::size_t>(p - from)};
  }

  // A label that every assembler takes for name, unique among those so
  // far and no other given name: its characters but letters, digits and
  // '_' as '_', after a '_' where it starts with a digit, at most 32, and
  // a '_' and a number after it where it is still no label or not unique.
  const char* Spell(std::string_view name, unsigned address) {
    if (IsLabel(name, address) && !spellings.Has(name)) return nullptr;
    char base[QUOLVERT_CONTROL_NAME_MAX + 1];
    std::size_t length = 0;
    if (IsDigit(name[0])) base[length++] = '_';
    for (std::size_t i = 0;
         i < name.size() && length < QUOLVERT_CONTROL_NAME_MAX; ++i)
      base[length++] = IsLetter(name[i]) || IsDigit(name[i]) ? name[i] : '_';
    std::string_view candidate(base, length);
    char numbered[QUOLVERT_CONTROL_NAME_MAX + 1];
    for (unsigned n = 2; !IsLabel(candidate, address) ||
                         spellings.Has(candidate) || names.Has(candidate);
         ++n) {
      char suffix[12];
      std::size_t digits = 0;
      for (unsigned v = n; v != 0; v /= 10)
        suffix[digits++] = static_cast<char>('0' + v % 10);
      const std::size_t keep =
          std::min(length, QUOLVERT_CONTROL_NAME_MAX - 1 - digits);
      std::memcpy(numbered, base, keep);
      numbered[keep] = '_';
      for (std::size_t i = 0; i < digits; ++i)
        numbered[keep + 1 + i] = suffix[digits - 1 - i];
      candidate = {numbered, keep + 1 + digits};
    }
    return Keep(candidate);
  }

  int Name(const char* p, const char* end) {
    unsigned address;
    if (!Address(p, end, ";", address)) return 0;
    const std::string_view name = NameField(p, end);
    if (name.size() > LabelNameMax) return QUOLVERT_E_CONTROL_TEXT;
    Rest(p, end);
    if (name.empty()) {
      Warn(QUOLVERT_W_NAME);
      return 0;
    }
    Names(address, address);
    if (labels.Has(address) || names.Has(name)) {
      Warn(QUOLVERT_W_TWICE);
      return 0;
    }
    const char* kept = Keep(name);
    const char* spelled = Spell(name, address);
    if (spelled == nullptr) spelled = kept;
    c.labels[c.labelCount++] = {kept, static_cast<std::uint16_t>(address),
                                static_cast<std::uint8_t>(name.size()),
                                static_cast<std::uint8_t>(std::strlen(spelled)),
                                spelled};
    names.Add(kept);
    spellings.Add(spelled);
    labels.Add(address);
    return 0;
  }

  // A symbol's name is kept as given and spelled as a label's, which no
  // address has as its own.
  int SymbolLine(char letter, const char* p, const char* end) {
    unsigned value;
    if (!Address(p, end, ";", value)) return 0;
    const std::string_view name = NameField(p, end);
    if (name.size() > QUOLVERT_CONTROL_TEXT_MAX) return QUOLVERT_E_CONTROL_TEXT;
    Rest(p, end);
    if (name.empty() || name.size() > LabelNameMax) {
      Warn(QUOLVERT_W_NAME);
      return 0;
    }
    if (letter == 'x' || letter == 'y') Names(value, value);
    if (names.Has(name)) {
      Warn(QUOLVERT_W_TWICE);
      return 0;
    }
    const char* kept = Keep(name);
    const char* spelled = Spell(name, 0x10000);
    if (spelled == nullptr) spelled = kept;
    c.symbols[c.symbolCount++] = {
        kept,
        static_cast<std::uint16_t>(value),
        static_cast<std::uint8_t>(name.size()),
        letter,
        static_cast<std::uint8_t>(std::strlen(spelled)),
        spelled};
    names.Add(kept);
    spellings.Add(spelled);
    return 0;
  }

  int BankLine(const char* p, const char* end) {
    unsigned bank, address;
    if (!Address(p, end, "", bank)) return 0;
    if (!Address(p, end, ";", address)) return 0;
    Rest(p, end);
    if (bank > 1) {
      Warn(QUOLVERT_W_BANK);
      return 0;
    }
    Names(address, address);
    if (banks.Has(address)) {
      Warn(QUOLVERT_W_TWICE);
      return 0;
    }
    banks.Add(address);
    c.banks[c.bankCount++] = {static_cast<std::uint16_t>(address),
                              static_cast<std::uint8_t>(bank)};
    return 0;
  }

  int Note(bool atEnd, const char* p, const char* end) {
    unsigned address;
    switch (Number(p, end, address)) {
      case Field::Past:
        Warn(QUOLVERT_W_NUMBER);
        return 0;
      case Field::Missing:
        Warn(QUOLVERT_W_NO_ADDRESS);
        address = 0;
        break;
      case Field::Number:
        // The text starts after the one blank that may end the address,
        // so that a comment keeps its own indent, or at the character
        // that ends it otherwise.
        if (p < end && IsBlank(*p))
          ++p;
        else if (p < end)
          Warn(QUOLVERT_W_LOOSE);
        break;
    }
    while (end > p && IsBlank(end[-1])) --end;
    const std::string_view text(p, static_cast<std::size_t>(end - p));
    if (text.size() > QUOLVERT_CONTROL_TEXT_MAX) return QUOLVERT_E_CONTROL_TEXT;
    Names(address, address);
    std::uint32_t* endAt = atEnd ? &EndSlot(address) : nullptr;
    if (endAt != nullptr && *endAt != 0)
      return text.empty() ? 0 : Join(c.ends[*endAt - 1], text);
    const Comment comment{Keep(text), static_cast<std::uint16_t>(address),
                          static_cast<std::uint16_t>(text.size())};
    if (atEnd) {
      c.ends[c.endCount++] = comment;
      *endAt = static_cast<std::uint32_t>(c.endCount);
    } else {
      c.lines[c.lineCount++] = comment;
    }
    return 0;
  }

  // Joins text to the end comment of its address, as d48 lists several.
  int Join(Comment& comment, std::string_view more) {
    if (comment.length == 0) {
      comment.text = Keep(more);
      comment.length = static_cast<std::uint16_t>(more.size());
      return 0;
    }
    const std::size_t length = comment.length + 2 + more.size();
    if (length > QUOLVERT_CONTROL_TEXT_MAX) {
      Warn(QUOLVERT_W_JOINED);
      return 0;
    }
    char* joined = text;
    std::memcpy(joined, comment.text, comment.length);
    std::memcpy(joined + comment.length, "; ", 2);
    std::memcpy(joined + comment.length + 2, more.data(), more.size());
    joined[length] = '\0';
    text += length + 1;
    comment.text = joined;
    comment.length = static_cast<std::uint16_t>(length);
    return 0;
  }

  // A copy of s and a NUL in the control's text.
  const char* Keep(std::string_view s) {
    char* kept = text;
    if (!s.empty()) std::memcpy(text, s.data(), s.size());
    text[s.size()] = '\0';
    text += s.size() + 1;
    return kept;
  }

  // A line of the file: the user's own, kept as given and read, or one of
  // what quolvert found, passed over.
  int FileLine(const char* begin, const char* end) {
    const std::string_view whole(begin, static_cast<std::size_t>(end - begin));
    if (inFound) {
      inFound = whole != FoundEnds;
      ++c.foundLines;
      return 0;
    }
    if (whole == FoundBegins) {
      if (c.foundLines == 0) c.foundAfter = ownLines;
      inFound = true;
      ++c.foundLines;
      return 0;
    }
    ++ownLines;
    if (!whole.empty()) std::memcpy(own, begin, whole.size());
    own += whole.size();
    *own++ = '\n';
    return Line(begin, end);
  }

  int Line(const char* begin, const char* end) {
    lineWarnings = 0;
    if (static_cast<std::size_t>(end - begin) > QUOLVERT_CONTROL_LINE_MAX)
      return QUOLVERT_E_CONTROL_LINE;
    for (const char* p = begin; p < end; ++p)
      if (IsControlCharacter(*p)) return QUOLVERT_E_CONTROL_TEXT;
    // Only the first column counts.
    const Kind kind = KindOf(begin, end);
    if (kind == Kind::None) return 0;
    const char letter = Lower(*begin);
    // The rest of the first word spells the directive out.
    const char* p = begin;
    while (p < end && !IsBlank(*p)) ++p;
    switch (kind) {
      case Kind::Entry:
        return Entry(p, end);
      case Kind::Data:
      case Kind::Unused:
        return Data(letter, p, end);
      case Kind::Label:
        return Name(p, end);
      case Kind::Symbol:
        return SymbolLine(letter, p, end);
      case Kind::Bank:
        return BankLine(p, end);
      case Kind::Comment:
      case Kind::EndComment:
        return Note(kind == Kind::EndComment, p, end);
      case Kind::Passed:
        Warn(QUOLVERT_W_PASSED);
        break;
      case Kind::Unknown:
        Warn(QUOLVERT_W_UNKNOWN);
        break;
      case Kind::None:
        break;
    }
    return 0;
  }
};

// The data ranges as the file leaves them, each later one winning byte by
// byte, an entry's byte code whatever range holds it, into c's ranges in
// the order of their bytes: 0, or QUOLVERT_E_MEMORY. The tables it takes
// cover the addresses from the lowest range's first to the highest's
// last.
int Resolve(quolvert_control& c, const Range* given, std::size_t count) {
  if (count == 0) return 0;
  std::uint32_t low = 0xFFFF, high = 0;
  for (std::size_t i = 0; i < count; ++i) {
    low = std::min<std::uint32_t>(low, given[i].first);
    high = std::max<std::uint32_t>(high, given[i].last);
  }
  const std::size_t span = high - low + 1;
  // Each byte's range, its index plus 1, 0 for none or an entry's; and the
  // next byte from each that no later range took, as a union-find.
  auto* owner = static_cast<std::uint32_t*>(
      std::malloc((2 * span + 1) * sizeof(std::uint32_t)));
  if (owner == nullptr) return QUOLVERT_E_MEMORY;
  std::uint32_t* next = owner + span;
  for (std::uint32_t a = 0; a < span; ++a) owner[a] = 0;
  for (std::uint32_t a = 0; a <= span; ++a) next[a] = a;
  const auto free = [&](std::uint32_t a) {
    while (next[a] != a) {
      next[a] = next[next[a]];
      a = next[a];
    }
    return a;
  };
  for (std::size_t i = 0; i < c.entryCount; ++i)
    if (c.entries[i] >= low && c.entries[i] <= high)
      next[c.entries[i] - low] = c.entries[i] - low + 1u;
  for (std::size_t i = count; i-- > 0;)
    for (std::uint32_t a = free(given[i].first - low); a <= given[i].last - low;
         a = free(a + 1)) {
      owner[a] = static_cast<std::uint32_t>(i + 1);
      next[a] = a + 1;
    }
  // Bytes that meet are one range, whichever ranges they were of.
  const auto add = [&](std::uint32_t first, std::uint32_t last, Format f) {
    Range* before = c.rangeCount > 0 ? &c.ranges[c.rangeCount - 1] : nullptr;
    if (before != nullptr && f == Format::Bytes &&
        before->format == Format::Bytes && before->last + 1u == first) {
      before->last = static_cast<std::uint16_t>(last);
      return;
    }
    c.ranges[c.rangeCount++] = {static_cast<std::uint16_t>(first),
                                static_cast<std::uint16_t>(last), f};
  };
  for (std::uint32_t at = 0; at < span;) {
    const std::uint32_t of = owner[at];
    std::uint32_t end = at;
    while (end + 1 < span && owner[end + 1] == of) ++end;
    if (of != 0) {
      const Range& range = given[of - 1];
      std::uint32_t first = low + at;
      const std::uint32_t last = low + end;
      if (range.format == Format::Words || range.format == Format::Addresses) {
        // Whole words from the range's first byte; a half word a byte.
        if ((first - range.first) % 2 != 0) {
          add(first, first, Format::Bytes);
          ++first;
        }
        if (first <= last && (last - first) % 2 == 0) {
          if (first < last) add(first, last - 1, range.format);
          add(last, last, Format::Bytes);
        } else if (first <= last) {
          add(first, last, range.format);
        }
      } else {
        add(first, last, range.format);
      }
    }
    at = end + 1;
  }
  std::free(owner);
  return 0;
}

// Sorts count items of size bytes by the address at offset in each, and
// keeps the order of items of one address: a counting pass for each of the
// address's two bytes, through temp, which has room for the items, and
// back.
void SortByAddress(void* items, std::size_t count, std::size_t size,
                   std::size_t offset, unsigned char* temp) {
  auto* from = static_cast<unsigned char*>(items);
  unsigned char* to = temp;
  for (unsigned shift = 0; shift < 16; shift += 8) {
    const auto digit = [&](std::size_t i) {
      std::uint16_t address;
      std::memcpy(&address, from + i * size + offset, sizeof address);
      return static_cast<unsigned>(address >> shift & 0xFF);
    };
    std::size_t starts[257] = {};
    for (std::size_t i = 0; i < count; ++i) ++starts[digit(i) + 1];
    for (unsigned d = 0; d < 256; ++d) starts[d + 1] += starts[d];
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(to + starts[digit(i)]++ * size, from + i * size, size);
    std::swap(from, to);
  }
}

// The room that sorting the largest kind takes.
std::size_t SortRoom(const Counts& c) {
  return std::max({c.entries * sizeof(std::uint16_t), c.unused * sizeof(Range),
                   c.labels * sizeof(Label), c.symbols * sizeof(Symbol),
                   c.lines * sizeof(Comment), c.ends * sizeof(Comment),
                   c.banks * sizeof(Bank)});
}

void Sort(quolvert_control& c, unsigned char* temp) {
  SortByAddress(c.entries, c.entryCount, sizeof *c.entries, 0, temp);
  SortByAddress(c.unused, c.unusedCount, sizeof *c.unused,
                offsetof(Range, first), temp);
  SortByAddress(c.labels, c.labelCount, sizeof *c.labels,
                offsetof(Label, address), temp);
  SortByAddress(c.symbols, c.symbolCount, sizeof *c.symbols,
                offsetof(Symbol, value), temp);
  SortByAddress(c.lines, c.lineCount, sizeof *c.lines,
                offsetof(Comment, address), temp);
  SortByAddress(c.ends, c.endCount, sizeof *c.ends, offsetof(Comment, address),
                temp);
  SortByAddress(c.banks, c.bankCount, sizeof *c.banks, offsetof(Bank, address),
                temp);
}

// The parse's scratch, in 64-bit words: the bits of the addresses, the
// end comments' table, the names' table, the data ranges in the file's
// order, and room to sort.
struct Scratch {
  std::size_t ends, names, spellings, given, sort, size;
};

Scratch ScratchOf(const Counts& c, std::size_t slots, std::size_t endSlots) {
  const auto words = [](std::size_t bytes) { return (bytes + 7) / 8; };
  Scratch s{};
  s.ends = 4 * AddressWords;
  s.names = s.ends + words(endSlots * sizeof(std::uint32_t));
  s.spellings = s.names + words(slots * sizeof(const char*));
  s.given = s.spellings + words(slots * sizeof(const char*));
  s.sort = s.given + words(c.ranges * sizeof(Range));
  s.size = s.sort + words(SortRoom(c));
  return s;
}

// Moves every pointer of c, which point into the block that stood at
// from, to the same offset into the block that c heads now.
void Relocate(quolvert_control& c, std::uintptr_t from) {
  const auto to = reinterpret_cast<std::uintptr_t>(&c);
  const auto move = [&](auto*& pointer) {
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
        reinterpret_cast<std::uintptr_t>(pointer) - from + to);
  };
  move(c.entries);
  move(c.ranges);
  move(c.labels);
  move(c.lines);
  move(c.ends);
  move(c.unused);
  move(c.banks);
  move(c.symbols);
  move(c.warnings);
  move(c.named);
  move(c.givenText);
  for (std::size_t i = 0; i < c.labelCount; ++i) {
    move(c.labels[i].name);
    move(c.labels[i].spelled);
  }
  for (std::size_t i = 0; i < c.lineCount; ++i) move(c.lines[i].text);
  for (std::size_t i = 0; i < c.endCount; ++i) move(c.ends[i].text);
  for (std::size_t i = 0; i < c.symbolCount; ++i) {
    move(c.symbols[i].name);
    move(c.symbols[i].spelled);
  }
}

}  // namespace

int Parse(const char* text, std::size_t size, quolvert_control*& result,
          std::size_t& line) {
  result = nullptr;
  line = 0;
  const Counts counts = Count(text, size);
  const Layout layout = LayoutOf(counts);
  std::size_t slots = 2, endSlots = 2;
  while (slots < 2 * (counts.labels + counts.symbols)) slots *= 2;
  while (endSlots < 2 * counts.ends) endSlots *= 2;
  const Scratch room = ScratchOf(counts, slots, endSlots);
  auto* block = static_cast<unsigned char*>(std::malloc(layout.size));
  auto* scratch = static_cast<std::uint64_t*>(
      std::calloc(room.size, sizeof(std::uint64_t)));
  if (block == nullptr || scratch == nullptr) {
    std::free(block);
    std::free(scratch);
    return QUOLVERT_E_MEMORY;
  }
  auto* c = new (block) quolvert_control{};
  c->blockSize = layout.size;
  c->labels = reinterpret_cast<Label*>(block + layout.labels);
  c->symbols = reinterpret_cast<Symbol*>(block + layout.symbols);
  c->lines = reinterpret_cast<Comment*>(block + layout.lines);
  c->ends = reinterpret_cast<Comment*>(block + layout.ends);
  c->warnings = reinterpret_cast<Warning*>(block + layout.warnings);
  c->named = reinterpret_cast<LineAddresses*>(block + layout.named);
  c->ranges = reinterpret_cast<Range*>(block + layout.ranges);
  c->unused = reinterpret_cast<Range*>(block + layout.unused);
  c->banks = reinterpret_cast<Bank*>(block + layout.banks);
  c->entries = reinterpret_cast<std::uint16_t*>(block + layout.entries);
  auto* given = reinterpret_cast<Range*>(scratch + room.given);
  int code;
  std::size_t givenCount = 0;
  {
    Parser parser{
        *c,
        reinterpret_cast<char*>(block + layout.text),
        {scratch},
        {scratch + AddressWords},
        {scratch + 2 * AddressWords},
        {scratch + 3 * AddressWords},
        {reinterpret_cast<const char**>(scratch + room.names), slots - 1},
        {reinterpret_cast<const char**>(scratch + room.spellings), slots - 1},
        given,
        reinterpret_cast<std::uint32_t*>(scratch + room.ends),
        endSlots - 1};
    parser.own = reinterpret_cast<char*>(block + layout.given);
    c->givenText = parser.own;
    code =
        ForEachLine(text, size, line, [&](const char* begin, const char* end) {
          parser.line = line;
          return parser.FileLine(begin, end);
        });
    givenCount = parser.givenCount;
    c->givenSize = static_cast<std::size_t>(parser.own - c->givenText);
  }
  if (code == 0) {
    Sort(*c, reinterpret_cast<unsigned char*>(scratch + room.sort));
    code = Resolve(*c, given, givenCount);
  }
  std::free(scratch);
  if (code != 0) {
    if (code == QUOLVERT_E_MEMORY) line = 0;
    std::free(block);
    return code;
  }
  // The block keeps the room of the warnings given, none of the rest.
  const std::size_t used = layout.warnings + c->warningCount * sizeof(Warning);
  const auto before = reinterpret_cast<std::uintptr_t>(block);
  if (void* tight = std::realloc(block, used); tight != nullptr) {
    c = static_cast<quolvert_control*>(tight);
    c->blockSize = used;
    if (reinterpret_cast<std::uintptr_t>(tight) != before) Relocate(*c, before);
  }
  line = 0;
  result = c;
  return 0;
}

bool ItemAt(const quolvert_control& control, std::size_t index, Item& item) {
  const View view = ViewOf(control);
  std::size_t k = index;
  if (k < view.entries.size()) {
    item = {'c', view.entries[k], view.entries[k], {}};
  } else if ((k -= view.entries.size()) < view.ranges.size()) {
    const Range& range = view.ranges[k];
    item = {FormatLetters[static_cast<int>(range.format)],
            range.first,
            range.last,
            {}};
  } else if ((k -= view.ranges.size()) < view.unused.size()) {
    item = {'i', view.unused[k].first, view.unused[k].last, {}};
  } else if ((k -= view.unused.size()) < view.banks.size()) {
    const Bank& bank = view.banks[k];
    item = {'m', bank.address, bank.address, bank.bank != 0 ? "1" : "0"};
  } else if ((k -= view.banks.size()) < view.labels.size()) {
    const Label& label = view.labels[k];
    item = {'l', label.address, label.address, {label.name, label.length}};
  } else if ((k -= view.labels.size()) < view.symbols.size()) {
    const Symbol& symbol = view.symbols[k];
    item = {symbol.letter,
            symbol.value,
            symbol.value,
            {symbol.name, symbol.length}};
  } else if ((k -= view.symbols.size()) < view.lines.size()) {
    const Comment& comment = view.lines[k];
    item = {
        '#', comment.address, comment.address, {comment.text, comment.length}};
  } else if ((k -= view.lines.size()) < view.ends.size()) {
    const Comment& comment = view.ends[k];
    item = {
        '!', comment.address, comment.address, {comment.text, comment.length}};
  } else {
    return false;
  }
  return true;
}

quolvert_control* Copy(const quolvert_control& from) {
  auto* block = static_cast<unsigned char*>(std::malloc(from.blockSize));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &from, from.blockSize);
  auto* c = reinterpret_cast<quolvert_control*>(block);
  Relocate(*c, reinterpret_cast<std::uintptr_t>(&from));
  return c;
}

}  // namespace quolvert::detail::control
