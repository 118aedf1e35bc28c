#include "control_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "label_names.h"
#include "reserved_names.h"
#include "text_lines.h"

// The parse: the lines in order, each checked against the ones before it
// as it comes, so that the first fault found is the first in the file. A
// first pass counts each kind of directive, so that the control is one
// block of its exact size; the checks across lines use a bit for each
// address and a table of the names, which go with the parse.

namespace quolvert::detail::control {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  const char lower = Lower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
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
  std::size_t entries = 0, ranges = 0, labels = 0, lines = 0, ends = 0;
  std::size_t text = 0;  // the names' and comments' bytes, NULs included
};

Counts Count(const char* text, std::size_t size) {
  Counts counts;
  std::size_t line;
  ForEachLine(text, size, line, [&](const char* begin, const char* end) {
    if (begin == end) return 0;
    switch (Lower(*begin)) {
      case 'c':
        ++counts.entries;
        break;
      case 'b':
      case 't':
      case 'w':
      case 'a':
        ++counts.ranges;
        break;
      case 'l':
        ++counts.labels;
        counts.text += static_cast<std::size_t>(end - begin) + 1;
        break;
      case '#':
        ++counts.lines;
        counts.text += static_cast<std::size_t>(end - begin) + 1;
        break;
      case '!':
        ++counts.ends;
        counts.text += static_cast<std::size_t>(end - begin) + 1;
        break;
      default:
        break;
    }
    return 0;
  });
  return counts;
}

// The control's block: the object, then its arrays, then the names' and
// comments' text, each part aligned for what it holds.
struct Layout {
  std::size_t labels, lines, ends, ranges, entries, text, size;
};

constexpr std::size_t AlignUp(std::size_t n, std::size_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}

Layout LayoutOf(const Counts& c) {
  Layout l{};
  l.labels = AlignUp(sizeof(quolvert_control), alignof(Label));
  l.lines = AlignUp(l.labels + c.labels * sizeof(Label), alignof(Comment));
  l.ends = l.lines + c.lines * sizeof(Comment);
  l.ranges = AlignUp(l.ends + c.ends * sizeof(Comment), alignof(Range));
  l.entries =
      AlignUp(l.ranges + c.ranges * sizeof(Range), alignof(std::uint16_t));
  l.text = l.entries + c.entries * sizeof(std::uint16_t);
  l.size = l.text + c.text;
  return l;
}

// Names as an open-addressed table of label numbers plus 1, compared in
// any case: twice as many slots as there are l lines, so it never fills.
struct NameTable {
  std::uint32_t* slots;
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
  // Adds label index of name unless a label of labels has it already.
  bool Add(const Label* labels, std::size_t index, std::string_view name) {
    for (std::size_t slot = Hash(name) & mask;; slot = (slot + 1) & mask) {
      if (slots[slot] == 0) {
        slots[slot] = static_cast<std::uint32_t>(index + 1);
        return true;
      }
      const Label& other = labels[slots[slot] - 1];
      if (Same({other.name, other.length}, name)) return false;
    }
  }
};

struct Parser {
  quolvert_control& c;
  char* text;  // where the next name or comment goes
  AddressSet data, entries, labels, ends;
  NameTable names;

  static const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    return p;
  }

  // The address at p, which may start with 0x, and which ends at a blank,
  // the line's end or one of stops. A field missing is a malformed line;
  // one that is there is a number, or a bad one.
  static int Address(const char*& p, const char* end, std::string_view stops,
                     unsigned& address) {
    if (p == end || *p == ';') return QUOLVERT_E_CONTROL;
    if (end - p >= 2 && p[0] == '0' && Lower(p[1]) == 'x') p += 2;
    const char* digits = p;
    unsigned value = 0;
    for (int digit; p < end && (digit = HexValue(*p)) >= 0; ++p)
      value = std::min(value * 16 + static_cast<unsigned>(digit), 0x10000u);
    if (p == digits || value > 0xFFFF) return QUOLVERT_E_CONTROL_NUMBER;
    if (p < end && !IsBlank(*p) && stops.find(*p) == std::string_view::npos)
      return QUOLVERT_E_CONTROL_NUMBER;
    address = value;
    return 0;
  }

  // What may follow the last field: blanks, and a comment.
  static int Rest(const char* p, const char* end) {
    p = SkipBlanks(p, end);
    return p == end || *p == ';' ? 0 : QUOLVERT_E_CONTROL;
  }

  int Entry(const char* p, const char* end) {
    unsigned address;
    if (const int code = Address(p, end, "-;", address); code != 0) return code;
    p = SkipBlanks(p, end);
    // d48 reads c with a range as code to disassemble, which the trace
    // does not take: it starts at an entry and goes where the code goes.
    if (p < end && *p == '-') return QUOLVERT_E_CONTROL_UNSUPPORTED;
    if (const int code = Rest(p, end); code != 0) return code;
    if (entries.Has(address)) return QUOLVERT_E_CONTROL_TWICE;
    if (data.Has(address)) return QUOLVERT_E_CONTROL_OVERLAP;
    entries.Add(address);
    c.entries[c.entryCount++] = static_cast<std::uint16_t>(address);
    return 0;
  }

  int Data(Format format, const char* p, const char* end) {
    unsigned first, last;
    if (const int code = Address(p, end, "-;", first); code != 0) return code;
    p = SkipBlanks(p, end);
    const bool words = format == Format::Words || format == Format::Addresses;
    if (p < end && *p == '-') {
      p = SkipBlanks(p + 1, end);
      if (const int code = Address(p, end, ";", last); code != 0) return code;
    } else {
      // A lone address is the byte at it, or the word, as d48 reads it.
      last = first + (words ? 1 : 0);
    }
    if (const int code = Rest(p, end); code != 0) return code;
    if (last < first) return QUOLVERT_E_CONTROL_RANGE;
    if (words && ((last - first) % 2 == 0 || last > 0xFFFF))
      return QUOLVERT_E_CONTROL_WORDS;
    if (data.Any(first, last) || entries.Any(first, last))
      return QUOLVERT_E_CONTROL_OVERLAP;
    data.AddAll(first, last);
    c.ranges[c.rangeCount++] = {static_cast<std::uint16_t>(first),
                                static_cast<std::uint16_t>(last), format};
    return 0;
  }

  int Name(const char* p, const char* end) {
    unsigned address;
    if (const int code = Address(p, end, ";", address); code != 0) return code;
    p = SkipBlanks(p, end);
    // The name runs to a blank, as d48 reads it, so that a ';' inside it
    // is a bad name rather than a comment that d48 would take as name.
    const char* from = p;
    while (p < end && !IsBlank(*p)) ++p;
    if (p == from || *from == ';') return QUOLVERT_E_CONTROL;
    if (const int code = Rest(p, end); code != 0) return code;
    const std::string_view name(from, static_cast<std::size_t>(p - from));
    if (name.size() > QUOLVERT_CONTROL_NAME_MAX || IsDigit(name[0]))
      return QUOLVERT_E_CONTROL_NAME;
    for (const char ch : name)
      if (!IsLetter(ch) && !IsDigit(ch) && ch != '_')
        return QUOLVERT_E_CONTROL_NAME;
    if (IsReserved(name) || IsOthersOwnName(name, address))
      return QUOLVERT_E_CONTROL_RESERVED;
    if (labels.Has(address)) return QUOLVERT_E_CONTROL_TWICE;
    Label& label = c.labels[c.labelCount];
    label = {Keep(name), static_cast<std::uint16_t>(address),
             static_cast<std::uint8_t>(name.size())};
    if (!names.Add(c.labels, c.labelCount, name))
      return QUOLVERT_E_CONTROL_TWICE;
    labels.Add(address);
    ++c.labelCount;
    return 0;
  }

  int Note(bool atEnd, const char* p, const char* end) {
    unsigned address;
    if (const int code = Address(p, end, "", address); code != 0) return code;
    // The text starts after the one blank that ends the address, so that
    // a comment keeps its own indent.
    if (p < end) ++p;
    while (end > p && IsBlank(end[-1])) --end;
    const std::string_view text(p, static_cast<std::size_t>(end - p));
    if (text.size() > QUOLVERT_CONTROL_TEXT_MAX) return QUOLVERT_E_CONTROL_TEXT;
    for (const char ch : text)
      if (ch != '\t' && (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F))
        return QUOLVERT_E_CONTROL_TEXT;
    if (atEnd && ends.Has(address)) return QUOLVERT_E_CONTROL_TWICE;
    const Comment comment{Keep(text), static_cast<std::uint16_t>(address),
                          static_cast<std::uint16_t>(text.size())};
    if (atEnd) {
      ends.Add(address);
      c.ends[c.endCount++] = comment;
    } else {
      c.lines[c.lineCount++] = comment;
    }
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

  int Line(const char* begin, const char* end) {
    if (SkipBlanks(begin, end) == end) return 0;
    const char letter = Lower(*begin);
    switch (letter) {
      case ';':
        return 0;
      case 'c':
      case 'b':
      case 't':
      case 'w':
      case 'a':
      case 'l':
      case '#':
      case '!':
        break;
      // The rest of d48's: d; i, bytes left out; m, code in bank 1; n, no
      // label; o, an offset; p, a line of the user's; r, s, x and y, names
      // of registers, symbols and operands; z, cycle counts.
      case 'd':
      case 'i':
      case 'm':
      case 'n':
      case 'o':
      case 'p':
      case 'r':
      case 's':
      case 'x':
      case 'y':
      case 'z':
        return QUOLVERT_E_CONTROL_UNSUPPORTED;
      default:
        // A blank too: a directive starts in the first column.
        return IsBlank(letter) ? QUOLVERT_E_CONTROL
                               : QUOLVERT_E_CONTROL_UNKNOWN;
    }
    // Only the first character counts; the rest of its word spells it out.
    const char* p = begin + 1;
    for (; p < end && !IsBlank(*p); ++p)
      if (!IsLetter(*p)) return QUOLVERT_E_CONTROL;
    p = SkipBlanks(p, end);
    switch (letter) {
      case 'c':
        return Entry(p, end);
      case 'l':
        return Name(p, end);
      case '#':
      case '!':
        return Note(letter == '!', p, end);
      default:
        return Data(static_cast<Format>(std::strchr(FormatLetters, letter) -
                                        FormatLetters),
                    p, end);
    }
  }
};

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
  return std::max({c.entries * sizeof(std::uint16_t), c.ranges * sizeof(Range),
                   c.labels * sizeof(Label), c.lines * sizeof(Comment),
                   c.ends * sizeof(Comment)});
}

void Sort(quolvert_control& c, unsigned char* temp) {
  SortByAddress(c.entries, c.entryCount, sizeof *c.entries, 0, temp);
  SortByAddress(c.ranges, c.rangeCount, sizeof *c.ranges,
                offsetof(Range, first), temp);
  SortByAddress(c.labels, c.labelCount, sizeof *c.labels,
                offsetof(Label, address), temp);
  SortByAddress(c.lines, c.lineCount, sizeof *c.lines,
                offsetof(Comment, address), temp);
  SortByAddress(c.ends, c.endCount, sizeof *c.ends, offsetof(Comment, address),
                temp);
}

}  // namespace

int Parse(const char* text, std::size_t size, quolvert_control*& result,
          std::size_t& line) {
  result = nullptr;
  line = 0;
  // Every count is at most one a line, and the block some 32 bytes a line.
  if (size > SIZE_MAX / 64) return QUOLVERT_E_MEMORY;
  const Counts counts = Count(text, size);
  const Layout layout = LayoutOf(counts);
  auto* block = static_cast<unsigned char*>(std::malloc(layout.size));
  std::size_t slots = 2;
  while (slots < 2 * counts.labels) slots *= 2;
  // The bits of the addresses, the names' table, and room to sort.
  const std::size_t nameWords = (slots * sizeof(std::uint32_t) + 7) / 8;
  auto* scratch = static_cast<std::uint64_t*>(
      std::calloc(4 * AddressWords + nameWords + (SortRoom(counts) + 7) / 8,
                  sizeof(std::uint64_t)));
  if (block == nullptr || scratch == nullptr) {
    std::free(block);
    std::free(scratch);
    return QUOLVERT_E_MEMORY;
  }
  auto* c = new (block) quolvert_control{};
  c->blockSize = layout.size;
  c->labels = reinterpret_cast<Label*>(block + layout.labels);
  c->lines = reinterpret_cast<Comment*>(block + layout.lines);
  c->ends = reinterpret_cast<Comment*>(block + layout.ends);
  c->ranges = reinterpret_cast<Range*>(block + layout.ranges);
  c->entries = reinterpret_cast<std::uint16_t*>(block + layout.entries);
  int code;
  {
    Parser parser{*c,
                  reinterpret_cast<char*>(block + layout.text),
                  {scratch},
                  {scratch + AddressWords},
                  {scratch + 2 * AddressWords},
                  {scratch + 3 * AddressWords},
                  {reinterpret_cast<std::uint32_t*>(scratch + 4 * AddressWords),
                   slots - 1}};
    code =
        ForEachLine(text, size, line, [&](const char* begin, const char* end) {
          return parser.Line(begin, end);
        });
  }
  if (code == 0)
    Sort(*c, reinterpret_cast<unsigned char*>(scratch + 4 * AddressWords +
                                              nameWords));
  std::free(scratch);
  if (code != 0) {
    if (code == QUOLVERT_E_MEMORY) line = 0;
    std::free(block);
    return code;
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
    item = {FormatLetters[static_cast<int>(range.format)], range.first,
            range.last, {}};
  } else if ((k -= view.ranges.size()) < view.labels.size()) {
    const Label& label = view.labels[k];
    item = {'l', label.address, label.address, {label.name, label.length}};
  } else if ((k -= view.labels.size()) < view.lines.size()) {
    const Comment& comment = view.lines[k];
    item = {'#', comment.address, comment.address,
            {comment.text, comment.length}};
  } else if ((k -= view.lines.size()) < view.ends.size()) {
    const Comment& comment = view.ends[k];
    item = {'!', comment.address, comment.address,
            {comment.text, comment.length}};
  } else {
    return false;
  }
  return true;
}

quolvert_control* Copy(const quolvert_control& from) {
  auto* block = static_cast<unsigned char*>(std::malloc(from.blockSize));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &from, from.blockSize);
  const auto* base = reinterpret_cast<const unsigned char*>(&from);
  // Every pointer of it points into its block: the same offset into the
  // copy's.
  const auto moved = [&](auto* pointer) {
    return reinterpret_cast<decltype(pointer)>(
        block + (reinterpret_cast<const unsigned char*>(pointer) - base));
  };
  auto* c = reinterpret_cast<quolvert_control*>(block);
  c->entries = moved(from.entries);
  c->ranges = moved(from.ranges);
  c->labels = moved(from.labels);
  c->lines = moved(from.lines);
  c->ends = moved(from.ends);
  for (std::size_t i = 0; i < c->labelCount; ++i)
    c->labels[i].name = moved(from.labels[i].name);
  for (std::size_t i = 0; i < c->lineCount; ++i)
    c->lines[i].text = moved(from.lines[i].text);
  for (std::size_t i = 0; i < c->endCount; ++i)
    c->ends[i].text = moved(from.ends[i].text);
  return c;
}

}  // namespace quolvert::detail::control
