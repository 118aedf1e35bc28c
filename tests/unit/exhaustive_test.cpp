/*
 * Sweeps every pair of first and second byte at five positions and compares two disassembly calls,
 * Dasm8039 and quolvert_disassemble, with text worked out separately from OpDefs. ReferenceList
 * turns the definitions into Reference entries, the test assigns each first byte its entry or
 * none, and Text or DbText then supplies the expected line. Dasm8039 reads the image through the
 * globals codebuf and codelen, which are set again for each position, while quolvert_disassemble
 * is handed the same image directly.
 */
#include <gtest/gtest.h>
#include <quolvert/dasm8039.h>
#include <quolvert/quolvert.h>

#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "isa/program_list.h"
#include "test_support.h"

namespace {

using namespace quolvert::detail;

// A second, deliberately plain reading of the instruction list, so that the
// sweep below checks the core against the list itself rather than against
// the core's own decoding.
struct Reference {
  // Most significant bit first; Length and the matching rely on eight characters for each
  // instruction byte.
  std::string bits;  // the parse string without its blanks
  std::string format;

  unsigned Length() const { return bits.size() > 8 ? 2 : 1; }

  // Letters accept either bit value, so "0110000r" matches 0x60 and 0x61.
  bool MatchesFirstByte(unsigned first) const {
    for (int i = 0; i < 8; ++i) {
      const unsigned bit = (first >> (7 - i)) & 1u;
      if ((bits[i] == '0' && bit == 1) || (bits[i] == '1' && bit == 0))
        return false;
    }
    return true;
  }

  // Bits under the same letter form one number even when other bits part them: for
  // "aaa10100aaaaaaaa" with 0xF4 0xFF, a collects 111 and then 11111111, which is 0x7FF. The array
  // is indexed by the letter itself.
  std::string Text(unsigned first, unsigned second, std::int32_t pc) const {
    const unsigned word = Length() == 2 ? first << 8 | second : first;
    const int width = int(Length()) * 8;
    int field['z' + 1] = {};
    for (int i = 0; i < width; ++i)
      if (bits[i] != '0' && bits[i] != '1')
        field[int(bits[i])] =
            field[int(bits[i])] * 2 + int((word >> (width - 1 - i)) & 1u);
    std::ostringstream out;
    // Uppercase, base and fill stay set on the stream, so each numeric case names its base again.
    // The width lasts for one number only, which is why %X prints 5 without leading zeros.
    out << std::uppercase;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') {
        out << format[i];
        continue;
      }
      // Steps onto the escape letter, so the loop's own increment then passes it.
      switch (format[++i]) {
        case 'A':
          out << '$' << std::hex << std::setw(4) << std::setfill('0')
              << field[int{'a'}];
          break;
        case 'J':
          out << '$' << std::hex << std::setw(4) << std::setfill('0')
              << ((pc & 0xF00) | field[int{'a'}]);
          break;
        case 'B':
          out << std::dec << field[int{'b'}];
          break;
        case 'D':
          out << std::dec << field[int{'d'}];
          break;
        case 'X':
          out << std::hex << field[int{'d'}];
          break;
        case 'R':
          out << 'r' << std::dec << field[int{'r'}];
          break;
        case 'P':
          out << 'p' << std::dec << field[int{'p'}] + 4;
          break;
        default:
          ADD_FAILURE() << "unknown escape in " << format;
      }
    }
    return out.str();
  }
};

std::vector<Reference> ReferenceList() {
  std::vector<Reference> list;
  for (const OpDef& def : OpDefs) {
    // The end marker has null pointers, from which no string may be built, so the loop must stop
    // before using it.
    if (def.parseString == nullptr) break;
    Reference entry{"", def.format};
    for (const char* c = def.parseString; *c != '\0'; ++c)
      if (*c != ' ') entry.bits += *c;
    list.push_back(entry);
  }
  return list;
}

std::string DbText(unsigned first) {
  std::ostringstream out;
  out << ".db   0x" << std::hex << std::setw(2) << std::setfill('0') << first;
  return out.str();
}

bool IsPrintable(const std::string& text) {
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

TEST(Exhaustive, EveryByteAndOperandInSeveralPagesDecodesAsTheListSays) {
  const std::vector<Reference> list = ReferenceList();
  ASSERT_EQ(list.size(), 100u);

  // Each first byte's one entry, or none; a second would be a fault.
  std::vector<const Reference*> entryOf(256, nullptr);
  for (unsigned first = 0; first < 256; ++first) {
    for (const Reference& entry : list) {
      if (!entry.MatchesFirstByte(first)) continue;
      EXPECT_EQ(entryOf[first], nullptr)
          << "byte " << first << " matches two entries";
      entryOf[first] = &entry;
    }
  }

  // Page starts, a second byte in the next page, the top of the first
  // 64 KiB, and a position past it.
  const std::int32_t positions[] = {0x000, 0x0FF, 0x5A3, 0xFFFE, 0x1F7FF};
  std::set<unsigned> oneByte, twoByte, db;
  // Caps the reports at 20. Only the inner loop stops, so each first byte is still sorted into its
  // set and the final counts hold.
  int failures = 0;
  testing::internal::CaptureStderr();
  for (const std::int32_t pc : positions) {
    // The image ends right after the second byte, so both instruction bytes are loaded at each
    // position, and at 0xFFFE they are the last two of the first 64 KiB.
    std::vector<std::uint8_t> image(std::size_t(pc) + 2);
    // Points into the vector's own storage, so bytes written below are seen without loading again;
    // the vector must not be resized meanwhile.
    codebuf = image.data();
    codelen = std::uint32_t(image.size());
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256 && failures < 20; ++second) {
        image[std::size_t(pc)] = std::uint8_t(first);
        image[std::size_t(pc) + 1] = std::uint8_t(second);
        char line[256];
        const unsigned length = Dasm8039(line, pc);
        const std::string text = line;
        char apiLine[QUOLVERT_LINE_SIZE];
        const int apiLength =
            quolvert_disassemble(image.data(), image.size(), std::size_t(pc),
                                 apiLine, sizeof apiLine);
        const Reference* entry = entryOf[first];
        const std::string want =
            entry != nullptr ? entry->Text(first, second, pc) : DbText(first);
        const unsigned wantLength = entry != nullptr ? entry->Length() : 1;
        // The API's return value is compared with the instruction's length in bytes, not with the
        // length of the text.
        if (text != want || length != wantLength || apiLine != want ||
            apiLength != int(wantLength) || text.empty() || text.size() > 13 ||
            !IsPrintable(text)) {
          ADD_FAILURE() << "at " << pc << " bytes " << first << ' ' << second
                        << ": got '" << text << "' length " << length
                        << ", want '" << want << "' length " << wantLength;
          ++failures;
        }
        // Checks the page rule on the printed address itself, apart from Reference: at 0x5A3 with
        // second byte 0x40 the line must end in $0540. The last $ is taken because the address
        // closes the line.
        if (entry != nullptr && entry->format.find("%J") != std::string::npos) {
          const unsigned target = unsigned(
              std::stoul(text.substr(text.rfind('$') + 1), nullptr, 16));
          EXPECT_EQ(target & 0xF00u, unsigned(pc) & 0xF00u) << text;
          EXPECT_EQ(target & 0xFFu, second) << text;
        }
      }
      (entryOf[first] == nullptr       ? db
       : entryOf[first]->Length() == 1 ? oneByte
                                       : twoByte)
          .insert(first);
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The sets ignore repeats from the five positions, so the sizes count distinct first bytes: 164
  // and 66, with the undefined ones making up the rest of 256.
  EXPECT_EQ(oneByte.size(), 164u);
  EXPECT_EQ(twoByte.size(), 66u);
  EXPECT_EQ(db, UndefinedFirstBytes);
}

}  // namespace
