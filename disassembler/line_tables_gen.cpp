// Renders the built-in list's lines and writes them as a C++ source of
// constant tables, which the library compiles: nothing is rendered at start.
// Fails, and the build with it, where a line of the list could not be
// copied or would be longer than the longest line the C API promises.
// Usage: line_tables_gen OUTPUT.cpp

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rendered_lines.h"

namespace {

using namespace quolvert::detail;

bool Fail(const char* what, unsigned op) {
  std::fprintf(stderr, "line_tables_gen: first byte %02X %s\n", op, what);
  return false;
}

// Each line is known to hold at most LongestLine characters and its newline,
// and the slot's last byte is 0, so the slot is a string literal.
bool Check(const RenderedLines& rendered) {
  if (!rendered.uncopyable.empty())
    return Fail("cannot be printed as a copy of a rendered line",
                rendered.uncopyable.front());
  for (unsigned op = 0; op < 256; ++op) {
    const FirstByteLines& lines = rendered.lines[op];
    if (rendered.slots[op].text[SlotSize - 1] != '\0')
      return Fail("leaves text in the last byte of its slot", op);
    for (unsigned second = 0; second <= lines.secondMask; ++second)
      if (LineSize(lines, std::uint8_t(second)) > LongestLine + 1)
        return Fail("prints a line longer than the longest allowed", op);
  }
  return true;
}

void WriteSlot(std::FILE* out, const LineSlot& slot) {
  std::fputs("{\"", out);
  for (std::size_t i = 0; i + 1 < SlotSize; ++i) {
    const auto c = static_cast<unsigned char>(slot.text[i]);
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\' && c != '?')
      std::fputc(c, out);
    else
      std::fprintf(out, "\\%03o", c);
  }
  std::fputs("\"}", out);
}

void Write(std::FILE* out, const RenderedLines& rendered) {
  std::fputs(
      "// Made by line_tables_gen from the instruction list; not to be "
      "edited.\n#include \"built_in_lines.h\"\n\n"
      "namespace quolvert::detail {\n\nnamespace {\n\n"
      "constexpr FirstByteLines Lines[256] = {\n",
      out);
  for (const FirstByteLines& l : rendered.lines)
    std::fprintf(out, "    {%u, %u, %u, %u, %u, %u, %u},\n", l.end,
                 l.secondMask, l.length, l.size, l.narrowUpTo, l.digitAt,
                 l.endAt);
  std::fprintf(out, "};\n\nconstexpr LineSlot Slots[%zu] = {\n",
               rendered.slots.size());
  for (const LineSlot& slot : rendered.slots) {
    std::fputs("    ", out);
    WriteSlot(out, slot);
    std::fputs(",\n", out);
  }
  // An end fills its four bytes without a NUL, so it is written as four
  // characters.
  std::fprintf(out, "};\n\nconstexpr LineEnd Ends[%zu] = {\n",
               rendered.ends.size());
  for (const LineEnd& end : rendered.ends) {
    std::fputs("    {{", out);
    for (const char c : end.text) std::fprintf(out, "%d,", c);
    std::fputs("}},\n", out);
  }
  std::fputs("};\n\nconstexpr TwoByteTables TwoByte = {\n    {", out);
  for (const std::uint8_t b : rendered.twoByte.twoByte)
    std::fprintf(out, "%u,", b);
  std::fputs("},\n    {", out);
  for (const auto& half : rendered.twoByte.lowNibble) {
    std::fputs("{", out);
    for (const std::uint8_t b : half) std::fprintf(out, "%u,", b);
    std::fputs("},", out);
  }
  std::fputs(
      "}};\n\nconstexpr LineTables Tables = {Lines, Slots, Ends, &TwoByte};\n\n"
      "}  // namespace\n\n"
      "const LineTables& BuiltInLines() { return Tables; }\n\n"
      "}  // namespace quolvert::detail\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: line_tables_gen OUTPUT.cpp\n", stderr);
    return 1;
  }
  const RenderedLines rendered = RenderLines(BuiltInTable);
  if (!Check(rendered)) return 1;
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "line_tables_gen: couldn't open %s: %s\n", argv[1],
                 std::strerror(errno));
    return 1;
  }
  Write(out, rendered);
  // A write that failed before the last flush shows only in the error flag.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) {
    std::fprintf(stderr, "line_tables_gen: couldn't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
