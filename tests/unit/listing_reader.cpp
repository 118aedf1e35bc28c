#include "listing_reader.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace {

// What a line of text encodes: its length and bytes.
struct Encoding {
  std::uint8_t size;
  std::uint8_t bytes[2];
};

using TextMap = std::unordered_map<std::string, Encoding>;

// Every instruction's text at address 0 with the bytes that print it, found
// by decoding every first byte with every second byte. The texts name
// jmp and call targets by their 11 bits and conditional jumps in page 0, as
// the lines below are looked up.
TextMap BuildTexts(quolvert_chip chip) {
  TextMap texts;
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(first),
                                     static_cast<std::uint8_t>(second)};
      quolvert_insn in;
      if (quolvert_decode(chip, bytes, 2, 0, 0, &in) < 0 ||
          in.flow == QUOLVERT_FLOW_DATA)
        break;
      texts.emplace(in.text, Encoding{in.size, {bytes[0], bytes[1]}});
      if (in.size == 1) break;
    }
  }
  return texts;
}

const TextMap& TextsOf(quolvert_chip chip) {
  static std::array<TextMap, QUOLVERT_CHIP_COUNT> maps;
  static std::array<std::once_flag, QUOLVERT_CHIP_COUNT> built;
  const auto index = static_cast<std::size_t>(chip);
  std::call_once(built[index], [&] { maps[index] = BuildTexts(chip); });
  return maps[index];
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The value of count uppercase hexadecimal digits at text[at], if they are.
std::optional<unsigned> HexAt(std::string_view text, std::size_t at,
                              std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (!IsHex(c)) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
  return text;
}

class Reader {
 public:
  Reader(quolvert_chip chip, std::uint8_t fill)
      : texts_(TextsOf(chip)), fill_(fill) {}

  // One pass over the text; the second also writes the bytes.
  std::string Pass(std::string_view text, bool emit, ReadBack& out) {
    pass2_ = emit;
    started_ = false;
    ended_ = false;
    position_ = 0;
    std::size_t number = 0;
    while (!text.empty() && !ended_) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++number;
      if (std::string why = Line(line, out); !why.empty())
        return "line " + std::to_string(number) + ": " + why + ": " +
               std::string(line);
    }
    return "";
  }

 private:
  unsigned Location() const { return (origin_ + position_) & 0xFFFFu; }

  // The fill that a .org leaves is written with the byte after it, so
  // that a .org that no byte follows (a name's at the end) writes none.
  void Put(std::uint8_t byte, ReadBack& out) {
    if (pass2_) {
      out.bytes.resize(position_, fill_);
      out.bytes.push_back(byte);
    }
    ++position_;
  }

  std::string Line(std::string_view line, ReadBack& out) {
    line = line.substr(0, line.find(';'));
    if (!line.empty() && line.front() != ' ') {
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return "no ':' after a label";
      const std::string_view name = line.substr(0, colon);
      if (!IsName(name)) return "a label is no name";
      // The listing's own names are their addresses.
      const auto value = HexAt(name, 1, 4);
      if (name.size() == 5 && name[0] == 'L' && value && *value != Location())
        return "a label names another address";
      if (!started_) return "a label before .org";
      if (!pass2_ && !labels_.emplace(std::string(name), Location()).second)
        return "a label defined twice";
      line.remove_prefix(colon + 1);
    }
    line = Trimmed(line);
    if (line.empty()) return "";
    if (line.starts_with(".org ")) return Org(line.substr(5), out);
    if (!started_) return "no .org first";
    // As an assembler, it reads no further.
    if (line == ".end") {
      ended_ = true;
      return "";
    }
    if (line.starts_with(".db ")) return Data(line.substr(4), 1, out);
    if (line.starts_with(".dw ")) return Data(line.substr(4), 2, out);
    return Instruction(line, out);
  }

  // A label's name: letters, digits and '_', not first a digit.
  static bool IsName(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
      return false;
    for (const char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  }

  // text with each name of a label in it as $ and its address's four
  // digits (0 before the second pass, where a name may stand before its
  // label), and "$X - $Y", "$X + $Y", then "$X & $Y" and "$X >> N" worked
  // out; or a reason.
  std::optional<std::string> Resolved(std::string_view from,
                                      std::string& why) const {
    std::string text;
    for (std::size_t at = 0; at < from.size();) {
      const bool starts = std::isalpha(static_cast<unsigned char>(from[at])) ||
                          from[at] == '_';
      const bool after = at > 0 && (std::isalnum(static_cast<unsigned char>(
                                        from[at - 1])) ||
                                    from[at - 1] == '_' || from[at - 1] == '$');
      if (!starts || after) {
        text += from[at++];
        continue;
      }
      std::size_t end = at;
      while (end < from.size() &&
             (std::isalnum(static_cast<unsigned char>(from[end])) ||
              from[end] == '_'))
        ++end;
      const std::string name(from.substr(at, end - at));
      const auto found = labels_.find(name);
      if (found != labels_.end()) {
        // Two appends: g++ 12 at -O3 warns falsely on "$" + a temporary.
        text += '$';
        text += Hex4(found->second);
      } else if (!pass2_ && names_.count(name) != 0) {
        text += "$0000";
      } else {
        text += name;
      }
      at = end;
    }
    // The expressions that tables of addresses' parts use.
    for (const char* op : {" - $", " + $", " & $", " >> "}) {
      for (std::size_t at; (at = text.find(op)) != std::string::npos;) {
        if (at < 4) break;
        const auto left = HexAt(text, at - 4, 4);
        const bool masks = op[1] != '>';
        std::size_t rightAt = at + std::string_view(op).size(), rightEnd = rightAt;
        while (rightEnd < text.size() && IsHex(text[rightEnd])) ++rightEnd;
        if (!left || rightEnd == rightAt || (at < 5 || text[at - 5] != '$')) {
          why = "an expression of no address";
          return std::nullopt;
        }
        unsigned right = 0;
        for (std::size_t i = rightAt; i < rightEnd; ++i)
          right = right * (masks ? 16 : 10) +
                  static_cast<unsigned>(text[i] <= '9' ? text[i] - '0'
                                                       : text[i] - 'A' + 10);
        const unsigned value = op[1] == '-'   ? (*left - right) & 0xFFFFu
                               : op[1] == '+' ? (*left + right) & 0xFFFFu
                               : masks        ? *left & right
                                              : *left >> right;
        text = text.substr(0, at - 5) + "$" + Hex4(value) + text.substr(rightEnd);
      }
    }
    return text;
  }

  // The names of every label, from a first look at the text, so that an
  // operand may name one defined further on.
 public:
  void Names(std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (line.empty() || line.front() == ' ' || line.front() == ';') continue;
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos)
        names_.emplace(line.substr(0, colon));
    }
  }

 private:
  std::string Org(std::string_view operand, ReadBack& out) {
    const auto value = HexAt(operand, 1, 4);
    if (operand.size() != 5 || operand[0] != '$' || !value)
      return ".org takes $ and four digits";
    if (!started_) {
      started_ = true;
      origin_ = *value;
      out.origin = *value;
      return "";
    }
    // Forward from where the bytes stand, modulo 64 KiB: .org $0000 where
    // the addresses wrap goes on where they do.
    position_ += (*value - Location()) & 0xFFFFu;
    return "";
  }

  // .db's bytes or .dw's words, each $ and digits or a label's name, with
  // commas between.
  std::string Data(std::string_view operands, unsigned size, ReadBack& out) {
    std::string why;
    const auto text = Resolved(operands, why);
    if (!text) return why;
    std::string_view rest = *text;
    for (;;) {
      std::size_t digits = 0;
      while (1 + digits < rest.size() && IsHex(rest[1 + digits])) ++digits;
      const auto value = HexAt(rest, 1, digits);
      if (rest.empty() || rest[0] != '$' || digits == 0 || digits > 4 || !value)
        return ".db and .dw take $ and digits, separated by commas";
      if (size == 1 && *value > 0xFF) return "a .db byte past $FF";
      Put(static_cast<std::uint8_t>(*value), out);
      if (size == 2) Put(static_cast<std::uint8_t>(*value >> 8), out);
      rest.remove_prefix(1 + digits);
      if (rest.empty()) return "";
      if (rest[0] != ',') return ".db's and .dw's items are separated by commas";
      rest.remove_prefix(1);
    }
  }

  std::string Instruction(std::string_view line, ReadBack& out) {
    // The mnemonic stands as it is; in the operands a name stands for its
    // label's address, and a jmp's or call's label past 4 KiB comes with
    // its 12 bits taken (& $FFF).
    const std::size_t blank = line.find(' ');
    std::string why;
    const auto operands = Resolved(
        blank == std::string_view::npos ? "" : line.substr(blank), why);
    if (!operands) return why;
    std::string text = std::string(line.substr(0, blank)) + *operands;
    // An immediate that a name gave ("#table & $FF") is the byte's own digits.
    if (const std::size_t at = text.find("#$"); at != std::string::npos) {
      const auto value = HexAt(text, at + 2, 4);
      if (value && *value <= 0xFF && (at + 6 == text.size() || !IsHex(text[at + 6]))) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%X", *value);
        text = text.substr(0, at + 2) + digits + text.substr(at + 6);
      }
    }
    const std::string mnemonic = text.substr(0, text.find(' '));
    const unsigned address = Location();
    for (std::size_t at = 0; at + 5 <= text.size(); ++at) {
      if (text[at] != '$' || (at > 0 && text[at - 1] == '#')) continue;
      const auto target = HexAt(text, at + 1, 4);
      if (!target || (at + 5 < text.size() && IsHex(text[at + 5]))) continue;
      unsigned field;
      if (mnemonic == "jmp" || mnemonic == "call") {
        if (*target > 0xFFF) return "a jmp or call past 4 KiB";
        field = *target & 0x7FF;
      } else {
        const unsigned after = (address & 0xF800) | ((address + 2) & 0x7FF);
        if (pass2_ && (*target & 0xFF00) != (after & 0xFF00))
          return "a conditional jump out of its page";
        field = *target & 0xFF;
      }
      text = text.substr(0, at) + "$" + Hex4(field) + text.substr(at + 5);
      break;
    }
    const auto found = texts_.find(text);
    if (found == texts_.end()) return "no instruction of the chip reads so";
    if (pass2_) out.starts.push_back(position_);
    for (std::uint8_t i = 0; i < found->second.size; ++i)
      Put(found->second.bytes[i], out);
    return "";
  }

  const TextMap& texts_;
  std::uint8_t fill_;
  std::map<std::string, unsigned> labels_;
  std::set<std::string, std::less<>> names_;
  bool pass2_ = false;
  bool started_ = false;
  bool ended_ = false;
  unsigned origin_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

ReadBack ReadListing(quolvert_chip chip, std::string_view text,
                     std::uint8_t fill) {
  ReadBack out;
  if (quolvert_chip_name(chip) == nullptr) {
    out.error = "no such chip";
    return out;
  }
  Reader reader(chip, fill);
  reader.Names(text);
  out.error = reader.Pass(text, false, out);
  if (out.error.empty()) out.error = reader.Pass(text, true, out);
  return out;
}
