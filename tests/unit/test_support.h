#pragma once

#include <quolvert/dasm8039.h>
#include <quolvert/quolvert.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

// The 26 first bytes that begin no 8039 instruction, written out rather than
// read from the list, so that a change to the list that adds or loses one
// fails. The man page lists them too, and a test holds it to the program.
inline const std::set<unsigned> UndefinedFirstBytes = {
    0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66,
    0x73, 0x82, 0x87, 0x8B, 0x9B, 0xA2, 0xA6, 0xB7, 0xC0,
    0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3};

// Loads image as the code buffer, which stays valid until the next call.
inline void Load(std::vector<std::uint8_t> image) {
  static std::vector<std::uint8_t> loaded;
  loaded = std::move(image);
  codebuf = loaded.data();
  codelen = static_cast<std::uint32_t>(loaded.size());
}

// Random bytes, the same for the same seed on every run.
inline std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Places bytes at position pc of an otherwise empty buffer that ends right
// after them, and disassembles the instruction there with Dasm8039.
inline std::string DisassembleAt(const std::vector<std::uint8_t>& bytes,
                                 std::int32_t pc, unsigned* length = nullptr) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(pc));
  image.insert(image.end(), bytes.begin(), bytes.end());
  Load(std::move(image));
  char line[256];
  const unsigned n = Dasm8039(line, pc);
  if (length != nullptr) *length = n;
  return line;
}

// The bytes listed by quolvert_list into a buffer of room characters, call
// after call, as the program lists them; empty where a call fails.
inline std::string ListAll(const std::uint8_t* bytes, std::size_t size,
                           std::size_t room = 1 << 16) {
  std::string text;
  std::vector<char> buffer(room);
  for (std::size_t pc = 0; pc < size;) {
    const std::ptrdiff_t n =
        quolvert_list(bytes, size, &pc, buffer.data(), buffer.size());
    if (n <= 0) return "";
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

// The bytes listed one quolvert_disassemble after another, walking the
// lengths it returns.
inline std::string ListByWalking(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t pc = 0; pc < size;) {
    char line[QUOLVERT_LINE_SIZE];
    const int length = quolvert_disassemble(bytes, size, pc, line, sizeof line);
    if (length <= 0) return "";
    text += line;
    text += '\n';
    pc += static_cast<std::size_t>(length);
  }
  return text;
}

// A NUL-terminated field of a record as text, or a mark where it has no
// NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  const std::size_t length = strnlen(field, N);
  return length == N ? "<no NUL>" : std::string(field, length);
}

// A record's parts of its text: the mnemonic, the operands and the target's
// operand, as its offsets say; a mark where they fall outside the text.
inline std::string PartOf(const quolvert_insn& insn, std::size_t at,
                          std::size_t length) {
  const std::string text = FieldText(insn.text);
  if (at > text.size() || length > text.size() - at) return "<outside>";
  return text.substr(at, length);
}
inline std::string MnemonicOf(const quolvert_insn& insn) {
  return PartOf(insn, 0, insn.mnemonic_length);
}
inline std::string OperandsOf(const quolvert_insn& insn) {
  return PartOf(insn, insn.operands_at,
                std::size_t{insn.length} - std::min<std::size_t>(
                                               insn.operands_at, insn.length));
}
inline std::string TargetTextOf(const quolvert_insn& insn) {
  return PartOf(insn, insn.target_at, insn.target_length);
}

// A record's fields, all of them, as one line to compare and to show.
inline std::string Describe(const quolvert_insn& insn) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers,
                "%04X size %u bytes %02X %02X cycles %u flow %u flags %u "
                "bank %d target %04X length %u",
                insn.address, insn.size, insn.bytes[0], insn.bytes[1],
                insn.cycles, insn.flow, insn.flags, insn.bank, insn.target,
                insn.length);
  return numbers + (" '" + MnemonicOf(insn) + "' '" + OperandsOf(insn) +
                    "' target '" + TargetTextOf(insn) + "' text '" +
                    FieldText(insn.text) + "'");
}

// The records from pc on, one quolvert_decode after another, walking the
// sizes it returns; empty where a call fails.
inline std::vector<quolvert_insn> DecodeByWalking(quolvert_chip chip,
                                                  const std::uint8_t* bytes,
                                                  std::size_t size,
                                                  std::uint32_t origin,
                                                  std::size_t pc = 0) {
  std::vector<quolvert_insn> records;
  while (pc < size) {
    quolvert_insn insn;
    const int length = quolvert_decode(chip, bytes, size, pc, origin, &insn);
    if (length != 1 && length != 2) return {};
    records.push_back(insn);
    pc += static_cast<std::size_t>(length);
  }
  return records;
}

// The records from pc on, from quolvert_decode_list at most count a call;
// empty where a call fails, or fills fewer than count before the end.
inline std::vector<quolvert_insn> DecodeAll(
    quolvert_chip chip, const std::uint8_t* bytes, std::size_t size,
    std::uint32_t origin, std::size_t count, std::size_t pc = 0) {
  std::vector<quolvert_insn> records;
  std::vector<quolvert_insn> insns(count);
  while (pc < size) {
    const std::ptrdiff_t n = quolvert_decode_list(chip, bytes, size, origin,
                                                  &pc, insns.data(), count);
    if (n <= 0 || static_cast<std::size_t>(n) > count) return {};
    if (static_cast<std::size_t>(n) < count && pc < size) return {};
    records.insert(records.end(), insns.begin(), insns.begin() + n);
  }
  return records;
}

// Whether two records hold the same: every byte, those after the text's
// NUL (which are 0) too.
inline bool SameRecord(const quolvert_insn& a, const quolvert_insn& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where two lists of records first differ; "" where they do not.
inline std::string FirstDifference(const std::vector<quolvert_insn>& got,
                                   const std::vector<quolvert_insn>& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (!SameRecord(got[i], want[i]))
      return "record " + std::to_string(i) + ": got " + Describe(got[i]) +
             ", want " + Describe(want[i]);
  if (got.size() != want.size())
    return "got " + std::to_string(got.size()) + " records, want " +
           std::to_string(want.size());
  return "";
}

// The records' text, each line with its newline: what the listing of the
// same stretch prints.
inline std::string TextOf(const std::vector<quolvert_insn>& records) {
  std::string text;
  for (const quolvert_insn& insn : records) text += FieldText(insn.text) + '\n';
  return text;
}

// The bytes from pc on as quolvert_list_chip lists them into a buffer of
// room characters, call after call; empty where a call fails.
inline std::string ListChipAll(quolvert_chip chip, const std::uint8_t* bytes,
                               std::size_t size, std::uint32_t origin,
                               std::size_t room, std::size_t pc = 0) {
  std::string text;
  std::vector<char> buffer(room);
  while (pc < size) {
    const std::ptrdiff_t n = quolvert_list_chip(chip, bytes, size, origin, &pc,
                                                buffer.data(), buffer.size());
    if (n <= 0) return "";
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

// Where two listings first differ: the line's number, from 1, and both
// lines; empty where they are the same.
inline std::string FirstDifference(const std::string& got,
                                   const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0, line = 1;
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  const auto lineOf = [&](const std::string& text) {
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from =
        begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return "line " + std::to_string(line) + " (character " + std::to_string(at) +
         "): got '" + lineOf(got) + "', want '" + lineOf(want) + "'" +
         (got.size() != want.size()
              ? " (sizes " + std::to_string(got.size()) + " and " +
                    std::to_string(want.size()) + ")"
              : "");
}

// Death tests see only standard error; the core's table errors go to
// standard output.
inline void StdoutToStderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}
