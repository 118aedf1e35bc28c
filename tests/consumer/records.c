/* A debugger's view of a few bytes on every chip, written against the
   header alone in C99: each instruction's address, bytes, cycles, flow and
   target beside its text, from quolvert_decode; then the same records from
   quolvert_decode_list and the same text from quolvert_list_chip, a few at
   a time, checked to agree. Prints records.out. */
#include <quolvert/quolvert.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Bank 0's last bytes and bank 1's first, at origin $07FA: bytes that
   differ from chip to chip, a call whose bit 11 the bank gives, a
   conditional jump whose target wraps into the bank's first page, the
   page reads, and a last instruction whose second byte was not loaded. */
static const uint8_t image[] = {0x22, 0xE5, 0x14, 0x35, 0x96, 0x40, 0xA3, 0x86,
                                0x12, 0x08, 0x93, 0xB3, 0xE3, 0xF5, 0x80, 0x23};
#define ORIGIN 0x07FAu
#define MOST 32

static const char* const flows[] = {"next",   "jump", "branch",   "call",
                                    "return", "reti", "indirect", "data"};

static int fail(const char* what, int code) {
  fprintf(stderr, "records: %s: %s\n", what, quolvert_strerror(code));
  return 1;
}

/* Every byte: the record has no padding, and its text is 0 after the NUL. */
static int same(const quolvert_insn* a, const quolvert_insn* b) {
  return memcmp(a, b, sizeof *a) == 0;
}

/* One line: address, bytes, cycles (none for data), the text, the
   mnemonic, the operands and the target's operand, the flow and what the
   record adds. */
static void show(const quolvert_insn* in) {
  char bytes[8], cycles[4] = "-";
  if (in->size == 2)
    sprintf(bytes, "%02X %02X", in->bytes[0], in->bytes[1]);
  else
    sprintf(bytes, "%02X", in->bytes[0]);
  if (in->flow != QUOLVERT_FLOW_DATA) sprintf(cycles, "%u", in->cycles);
  printf("%04X  %-5s  %s  %-13s  %.*s|%s|%.*s|%s", in->address, bytes, cycles,
         in->text, (int)in->mnemonic_length, in->text,
         in->text + in->operands_at, (int)in->target_length,
         in->text + in->target_at, in->flow < 8 ? flows[in->flow] : "?");
  if (in->flow == QUOLVERT_FLOW_JUMP || in->flow == QUOLVERT_FLOW_CALL ||
      in->flow == QUOLVERT_FLOW_BRANCH || in->flow == QUOLVERT_FLOW_INDIRECT)
    printf(" to %04X", in->target);
  if (in->flags & QUOLVERT_INSN_BANKED) printf(" in the selected bank");
  if (in->flags & QUOLVERT_INSN_READS_PAGE) printf(" reads %04X", in->target);
  if (in->bank >= 0) printf(" selects bank %d", in->bank);
  printf("\n");
}

/* Lists the image on chip; 0, or 1 after a message. */
static int list(quolvert_chip chip) {
  quolvert_insn walked[MOST], fetched[3];
  char text[MOST * QUOLVERT_LINE_SIZE], expected[MOST * QUOLVERT_LINE_SIZE];
  char part[40];
  uint16_t entries[3];
  size_t pc, count = 0, i, at = 0, length = 0;
  ptrdiff_t n;
  int size, entry_count;

  entry_count = quolvert_chip_entries(chip, entries, 3);
  if (entry_count < 0) return fail("quolvert_chip_entries", entry_count);
  printf("%s, entered at", quolvert_chip_name(chip));
  for (i = 0; i < (size_t)entry_count && i < 3; ++i) printf(" %u", entries[i]);
  printf(":\n");

  for (pc = 0; pc < sizeof image; pc += (size_t)size) {
    size =
        quolvert_decode(chip, image, sizeof image, pc, ORIGIN, &walked[count]);
    if (size < 0) return fail("quolvert_decode", size);
    show(&walked[count]);
    length += (size_t)sprintf(expected + length, "%s\n", walked[count].text);
    ++count;
  }

  /* Three records a call, and the text in a buffer of two lines or so. */
  for (pc = 0; pc < sizeof image;) {
    n = quolvert_decode_list(chip, image, sizeof image, ORIGIN, &pc, fetched,
                             3);
    if (n <= 0) return fail("quolvert_decode_list", (int)n);
    for (i = 0; i < (size_t)n; ++i)
      if (at >= count || !same(&fetched[i], &walked[at++])) {
        fprintf(stderr, "records: record %u differs\n", (unsigned)at);
        return 1;
      }
  }
  for (pc = 0, length = 0; pc < sizeof image;) {
    n = quolvert_list_chip(chip, image, sizeof image, ORIGIN, &pc, part,
                           sizeof part);
    if (n <= 0) return fail("quolvert_list_chip", (int)n);
    memcpy(text + length, part, (size_t)n);
    length += (size_t)n;
  }
  if (at != count || length != strlen(expected) ||
      memcmp(text, expected, length) != 0) {
    fprintf(stderr, "records: the listing differs from the records\n");
    return 1;
  }
  printf("%u records, as the listing has them\n", (unsigned)count);
  return 0;
}

int main(void) {
  quolvert_insn insn;
  int chip, code;
  for (chip = 0; chip < QUOLVERT_CHIP_COUNT; ++chip)
    if (list((quolvert_chip)chip) != 0) return 1;
  /* The first value past the chips names none. */
  code = quolvert_decode((quolvert_chip)QUOLVERT_CHIP_COUNT, image,
                         sizeof image, 0, ORIGIN, &insn);
  printf("chip %d: %s\n", QUOLVERT_CHIP_COUNT, quolvert_strerror(code));
  return code == QUOLVERT_E_CHIP ? 0 : 1;
}
