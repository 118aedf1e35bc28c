#ifndef QUOLVERT_QUOLVERT_H
#define QUOLVERT_QUOLVERT_H

/* The quolvert disassembler core for the Intel 8039 and the MCS-48 family,
   as a C API that every language can call: bytes and a position in, text,
   records and code-flow analysis out. It keeps no state and needs no
   set-up, so any number of threads may call it at once, on the same bytes
   or on others. Functions return a length or count, or a negative
   QUOLVERT_E_ code; none prints or exits. Everything declared here is part
   of ABI 4: structs keep their layout, and enums their values, within
   major version 4. */

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QUOLVERT_API __attribute__((visibility("default")))
#else
#define QUOLVERT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUOLVERT_VERSION_MAJOR 4
#define QUOLVERT_VERSION_MINOR 1
#define QUOLVERT_VERSION_PATCH 0

/* The line size that always suffices: the longest line, 13 characters, and
   its NUL (quolvert_disassemble) or its newline (quolvert_list). */
#define QUOLVERT_LINE_SIZE 14

enum {
  QUOLVERT_E_NULL = -1,   /* a pointer argument is null */
  QUOLVERT_E_RANGE = -2,  /* pc is not below size */
  QUOLVERT_E_SPACE = -3,  /* the line does not fit in the caller's buffer */
  QUOLVERT_E_CHIP = -4,   /* the chip is not one of quolvert_chip */
  QUOLVERT_E_MEMORY = -5, /* the analysis could not allocate its memory */
  QUOLVERT_E_HINT = -6,   /* a hint names an address range backwards */
  /* -7 to -39: the faults of a line of a control file or Intel HEX. */
  QUOLVERT_E_VALUE = -40,   /* an argument is none of the values it takes */
  QUOLVERT_E_NUMBER = -41,  /* a text is no number as quolvert reads one */
  QUOLVERT_E_OVERFLOW = -42 /* a number is past what 64 bits hold */
};

/* Writes the instruction at bytes[pc] as one NUL-terminated line into line,
   which holds line_size characters, and returns the instruction's length, 1
   or 2. The text is what the quolvert program prints at that position when
   it lists those size bytes: position 0 is address 0, a jump stays in the
   256-byte page of its first byte, and the second byte of an instruction at
   the end is the byte at (pc + 1) modulo 64 KiB where that was loaded, else
   0. No byte outside bytes[0..size) is read. bytes may be NULL when size is
   0, which gives QUOLVERT_E_RANGE. On an error nothing is written past
   line_size, and line, where it has room, holds an empty line. */
QUOLVERT_API int quolvert_disassemble(const uint8_t* bytes, size_t size,
                                      size_t pc, char* line, size_t line_size);

/* Lists the instructions from position *pc on into text, each line with its
   newline and without a NUL, as many whole lines as fit in text_size
   characters, and moves *pc to the position of the next instruction.
   Returns the number of characters written: 0 once *pc is at or past size,
   which is when the stretch is done. Starting at *pc = 0 and calling until
   then lists the stretch exactly as the quolvert program prints it. A
   buffer of 64 KiB or more lists at full speed; one smaller than the next
   line, which QUOLVERT_LINE_SIZE always holds, gives QUOLVERT_E_SPACE.
   bytes may be NULL when size is 0, which lists as nothing. On every error
   *pc is left as it was. */
QUOLVERT_API ptrdiff_t quolvert_list(const uint8_t* bytes, size_t size,
                                     size_t* pc, char* text, size_t text_size);

/* ---- Chips ---------------------------------------------------------- */

/* The chip whose instruction list decodes the bytes.
   QUOLVERT_CHIP_8048: the 8048 family: 8035, 8039, 8040, 8048, 8049, 8050
     and their EPROM forms (8748, 8749). The program's list. Two memory
     banks: sel mb0/sel mb1 choose bit 11 of jmp and call.
   QUOLVERT_CHIP_UPI41: the UPI-41A/42 peripheral controllers (8041A, 8042,
     8741A, 8742), such as the PC keyboard controller: the data bus buffer
     (in a,dbb, out dbb,a, mov sts,a, jobf, jnibf, en dma, en flags), no
     external memory or bus, no memory banks.
   QUOLVERT_CHIP_8021: the 8021, a 1 KiB single-chip part with port 0 and
     no interrupts, banks, flags or bit tests.
   QUOLVERT_CHIP_8022: the 8022, the 8021 with interrupts, the timer's
     jumps and its A/D converter (rad, sel an0, sel an1, reti). */
typedef enum quolvert_chip
#ifdef __cplusplus
    /* Every int is a value of it in C++ too, as in C, so that an unknown
       chip reaches the library as QUOLVERT_E_CHIP rather than as undefined
       behaviour that lets a compiler drop the check. */
    : int
#endif
{ QUOLVERT_CHIP_8048 = 0,
  QUOLVERT_CHIP_UPI41 = 1,
  QUOLVERT_CHIP_8021 = 2,
  QUOLVERT_CHIP_8022 = 3 } quolvert_chip;

/* How many chips there are: every value from 0 below it is one. */
#define QUOLVERT_CHIP_COUNT 4

/* The chip's short name, "8048", "upi41", "8021" or "8022"; NULL for a
   value that names no chip. */
QUOLVERT_API const char* quolvert_chip_name(quolvert_chip chip);

/* The chip's entry points, in this order: 0 (reset), then 3 (external
   interrupt, or input buffer full on the UPI-41) and 7 (timer) where it
   has them; the 8021 has only 0. Writes the first count of them to entries
   (which may be NULL when count is 0) and returns how many the chip has,
   or QUOLVERT_E_CHIP. */
QUOLVERT_API int quolvert_chip_entries(quolvert_chip chip, uint16_t* entries,
                                       size_t count);

/* ---- Instruction records ------------------------------------------- */

/* What an instruction does to the flow of control. */
enum {
  QUOLVERT_FLOW_NEXT = 0,             /* falls through to the next one */
  QUOLVERT_FLOW_JUMP = 1,             /* jmp: always goes to target */
  QUOLVERT_FLOW_BRANCH = 2,           /* conditional jump: target or next */
  QUOLVERT_FLOW_CALL = 3,             /* call: target, then the next one */
  QUOLVERT_FLOW_RETURN = 4,           /* ret */
  QUOLVERT_FLOW_RETURN_INTERRUPT = 5, /* retr, reti */
  QUOLVERT_FLOW_INDIRECT = 6,         /* jmpp @a: through the page target */
  QUOLVERT_FLOW_DATA = 7              /* .db: a byte that begins nothing */
};

/* Flags of a record. */
enum {
  /* jmp/call on a chip with memory banks: target holds the 11-bit field,
     and bit 11 comes from the bank that sel mb0/sel mb1 selected last,
     which only the path that reaches the instruction tells. */
  QUOLVERT_INSN_BANKED = 1,
  /* movp/movp3: target holds the page whose byte at A it reads. */
  QUOLVERT_INSN_READS_PAGE = 2
};

/* One instruction, as quolvert_decode fills it. Fixed layout: 32 bytes,
   aligned as a uint16_t, with no padding inside. Addresses are 16-bit: the
   chip's program counter counts in its low 11 bits, and bit 11 and above
   change only through a jump or call, so the byte after $07FF is $0000 of
   the same bank; the address that follows an instruction, and the targets
   below, follow that rule. Positions in the bytes and the text are
   unchanged by it. */
typedef struct quolvert_insn {
  /* origin + position, modulo 64 KiB. */
  uint16_t address;
  /* Where it goes or what it reads, by flow: JUMP and CALL, the address in
     the bank of its own address (bit 11 of address), where it goes unless
     sel mb0/sel mb1 selected the other bank (QUOLVERT_INSN_BANKED says
     that it may have: only the path that reaches it tells); BRANCH, the
     full address in the page of the byte after the instruction, where the
     chip's program counter stands when it jumps (bytes 96 40 at $01FF go
     to $0240, while the text keeps the page of the first byte, $0140);
     INDIRECT, the page whose byte at A it jumps through, by the same rule;
     with QUOLVERT_INSN_READS_PAGE, the page that it reads. 0 where there is
     none. */
  uint16_t target;
  /* 1 or 2. */
  uint8_t size;
  /* The instruction's bytes; a second byte past the end of the bytes reads
     as the listing reads it: the byte at (pc + 1) modulo 64 KiB where that
     was loaded, else 0. bytes[1] is 0 for a one-byte instruction. */
  uint8_t bytes[2];
  /* Machine cycles, as the chip's instruction summary gives them. */
  uint8_t cycles;
  /* A QUOLVERT_FLOW_ value. */
  uint8_t flow;
  /* QUOLVERT_INSN_ bits. */
  uint8_t flags;
  /* 0 or 1 for sel mb0/sel mb1, else -1. */
  int8_t bank;
  /* Where the parts of text stand: the mnemonic, such as "jmp", "jb3" or
     ".db", is its first mnemonic_length characters; the operands, such as
     "a,#$3F" or "0x06", run from operands_at to its end (operands_at is
     length where there are none); the target's operand, such as "$0123",
     is target_length characters from target_at, and target_length is 0
     where the text shows no target. */
  uint8_t mnemonic_length;
  uint8_t operands_at;
  uint8_t target_at;
  uint8_t target_length;
  /* The length of text. */
  uint8_t length;
  /* The whole line, NUL-terminated, as the listing prints it at this
     address, at most 13 characters: for QUOLVERT_CHIP_8048 at origin 0,
     exactly quolvert_disassemble's. A conditional jump's page digit is
     that of its first byte's address. The characters after the NUL are
     0. */
  char text[16];
} quolvert_insn;

/* Decodes the instruction at bytes[pc] for chip, with position 0 at
   address origin (taken modulo 64 KiB), into *insn, and returns its size,
   1 or 2, or a negative QUOLVERT_E_ code: QUOLVERT_E_CHIP, QUOLVERT_E_NULL,
   or QUOLVERT_E_RANGE where pc is not below size (bytes may then be NULL).
   No byte outside bytes[0..size) is read. On an error *insn is left as it
   was. */
QUOLVERT_API int quolvert_decode(quolvert_chip chip, const uint8_t* bytes,
                                 size_t size, size_t pc, uint32_t origin,
                                 quolvert_insn* insn);

/* Decodes the instructions from position *pc on into insns, at most count
   of them, and moves *pc to the position of the next instruction. Returns
   the number of records written: 0 once *pc is at or past size, which is
   when the stretch is done. Starting at *pc = 0 and calling until then
   gives one record for every line that quolvert_list_chip lists. A
   negative QUOLVERT_E_ code leaves *pc as it was; a count of 0 with *pc
   below size is QUOLVERT_E_SPACE. */
QUOLVERT_API ptrdiff_t quolvert_decode_list(quolvert_chip chip,
                                            const uint8_t* bytes, size_t size,
                                            uint32_t origin, size_t* pc,
                                            quolvert_insn* insns, size_t count);

/* quolvert_list for any chip and origin: the same lines as the records'
   text, each with its newline. QUOLVERT_CHIP_8048 at origin 0 lists
   exactly as quolvert_list. */
QUOLVERT_API ptrdiff_t quolvert_list_chip(quolvert_chip chip,
                                          const uint8_t* bytes, size_t size,
                                          uint32_t origin, size_t* pc,
                                          char* text, size_t text_size);

/* ---- Code-flow analysis -------------------------------------------- */

/* The result of one analysis: opaque, made by quolvert_analyze, freed by
   quolvert_analysis_free, read by the calls below from any number of
   threads at once. It keeps its own copy of the bytes. */
typedef struct quolvert_analysis quolvert_analysis;

/* What the caller knows beyond the chip's vectors. Addresses are as the
   chip sees them (origin + position); one outside the bytes is ignored. */
typedef struct quolvert_hints {
  const uint32_t* entries; /* addresses where code starts */
  size_t entry_count;
  const uint32_t (*data)[2]; /* [first, last] address ranges of data */
  size_t data_count;
} quolvert_hints;

/* What a byte is, as the trace found it. */
enum {
  QUOLVERT_BYTE_DATA = 0,    /* not reached as code */
  QUOLVERT_BYTE_CODE = 1,    /* the first byte of a reached instruction */
  QUOLVERT_BYTE_OPERAND = 2, /* the second byte of one */
  QUOLVERT_BYTE_CONFLICT = 3 /* both: instructions that overlap */
};

/* Kinds of a label, as bits: how its address is reached. */
enum {
  QUOLVERT_LABEL_RESET = 1,      /* the reset vector, 0 */
  QUOLVERT_LABEL_INTERRUPT = 2,  /* the external (or input buffer) one, 3 */
  QUOLVERT_LABEL_TIMER = 4,      /* the timer's, 7 */
  QUOLVERT_LABEL_CALL = 8,       /* the target of a call */
  QUOLVERT_LABEL_JUMP = 16,      /* the target of a jmp */
  QUOLVERT_LABEL_BRANCH = 32,    /* the target of a conditional jump */
  QUOLVERT_LABEL_HINT = 64,      /* an entry that the caller gave */
  QUOLVERT_LABEL_NAMED = 128,    /* a name that a control file gave */
  QUOLVERT_LABEL_WORD = 256,     /* the value of a word that a control file
                                    gave as an address (a) */
  QUOLVERT_LABEL_TABLE = 512,    /* the first byte of a table that the trace
                                    found: a jump table's entries, or the
                                    bytes that a movp or movp3 reads; or an
                                    entry that a state kept in RAM picks */
  QUOLVERT_LABEL_INDIRECT = 1024 /* the target of a jump table's entry */
};

/* A label: a reached address inside the bytes. */
typedef struct quolvert_label {
  size_t pc;          /* its position in the bytes */
  uint16_t address;   /* origin + pc, modulo 64 KiB */
  uint16_t kinds;     /* QUOLVERT_LABEL_ bits */
  uint32_t ref_count; /* how many instructions reach it */
} quolvert_label;

/* A page that the code reads or jumps through, found where it is used. */
enum {
  QUOLVERT_TABLE_JUMP = 1, /* jmpp @a jumps through it: targets unknown,
                              unless with QUOLVERT_TABLE_FOUND */
  QUOLVERT_TABLE_READ = 2, /* movp/movp3 reads it: a likely table */
  /* Besides JUMP or READ: the trace found from how the code sets A which
     bytes of the page it uses, the table's, which start at a
     QUOLVERT_LABEL_TABLE label: for jmpp its entries, whose targets it
     traced, and for movp/movp3 the bytes it can read. */
  QUOLVERT_TABLE_FOUND = 4
};
typedef struct quolvert_table {
  size_t pc;     /* the position of the jmpp, movp or movp3 */
  uint16_t page; /* the address of the page's first byte */
  uint16_t kind; /* QUOLVERT_TABLE_ */
} quolvert_table;

/* Traces the code in bytes[0..size) for chip, with position 0 at address
   origin, from the chip's vectors (quolvert_chip_entries) and the hints'
   entries, and stores what it found in a new *result: 0, or a negative
   QUOLVERT_E_ code and *result NULL. See doc/analysis.md for what it
   follows and what it does not guess. bytes may be NULL when size is 0. */
QUOLVERT_API int quolvert_analyze(quolvert_chip chip, const uint8_t* bytes,
                                  size_t size, uint32_t origin,
                                  const quolvert_hints* hints,
                                  quolvert_analysis** result);

/* Frees an analysis; NULL is allowed. */
QUOLVERT_API void quolvert_analysis_free(quolvert_analysis* analysis);

/* The size of the bytes analysed. */
QUOLVERT_API size_t quolvert_analysis_size(const quolvert_analysis* analysis);

/* What the byte at pc is: a QUOLVERT_BYTE_ value, or QUOLVERT_E_NULL or
   QUOLVERT_E_RANGE. */
QUOLVERT_API int quolvert_analysis_kind(const quolvert_analysis* analysis,
                                        size_t pc);

/* With which memory banks the instruction at pc was reached: bit 0 for
   bank 0, bit 1 for bank 1 (3 for both), 0 where no instruction starts
   there; or QUOLVERT_E_NULL or QUOLVERT_E_RANGE. */
QUOLVERT_API int quolvert_analysis_banks(const quolvert_analysis* analysis,
                                         size_t pc);

/* The labels in the order of their positions. */
QUOLVERT_API size_t
quolvert_analysis_label_count(const quolvert_analysis* analysis);
/* Fills *label with label index: 0, or QUOLVERT_E_NULL or
   QUOLVERT_E_RANGE. */
QUOLVERT_API int quolvert_analysis_label(const quolvert_analysis* analysis,
                                         size_t index, quolvert_label* label);
/* Writes label index's name as the annotated listing writes it, the one
   that a control file gave or else its own, "L" and its address in four
   hexadecimal digits ("L0043"), NUL-terminated, into name if size holds
   it. Returns its length without the NUL, at most
   QUOLVERT_CONTROL_NAME_MAX; QUOLVERT_E_SPACE where it does not fit (name
   then holds an empty string if size is not 0), QUOLVERT_E_NULL or
   QUOLVERT_E_RANGE. */
QUOLVERT_API ptrdiff_t quolvert_analysis_label_name(
    const quolvert_analysis* analysis, size_t index, char* name, size_t size);
/* The index of the label whose name (quolvert_analysis_label_name) is
   name[0..length), in any case, as a control file's names are the same in
   any case: QUOLVERT_E_RANGE where no label has it, QUOLVERT_E_NULL for a
   null analysis or a null name with a length. */
QUOLVERT_API ptrdiff_t quolvert_analysis_find_label(
    const quolvert_analysis* analysis, const char* name, size_t length);
/* Writes the own name of a label at address, the one that it has where no
   control file names it: "L" and the address in four hexadecimal digits,
   NUL-terminated, into name if size holds it. Returns its length, 5, or
   QUOLVERT_E_SPACE (name then holds an empty string if size is not 0) or
   QUOLVERT_E_NULL. */
QUOLVERT_API ptrdiff_t quolvert_label_own_name(uint16_t address, char* name,
                                               size_t size);
/* The positions of the instructions that reach label index, in order:
   writes the first count of them to pcs and returns how many there are, or
   a negative QUOLVERT_E_ code. */
QUOLVERT_API ptrdiff_t quolvert_analysis_refs(const quolvert_analysis* analysis,
                                              size_t index, size_t* pcs,
                                              size_t count);

/* The pages that reached jmpp, movp and movp3 instructions use, in the
   order of their positions. */
QUOLVERT_API size_t
quolvert_analysis_table_count(const quolvert_analysis* analysis);
QUOLVERT_API int quolvert_analysis_table(const quolvert_analysis* analysis,
                                         size_t index, quolvert_table* table);

/* ---- The annotated listing, as rows ------------------------------- */

/* The annotated listing is a row a line: the .org line, each listed
   instruction, data, comment lines, and the .end line. A row carries its line's
   text and, as spans of it, what a program needs to show it: the label it
   defines, where its target's operand stands and the position it goes
   to, its comment, and the places the comment names. The listing's text
   is the rows' texts, each with a newline; a front end lays out nothing
   of its own. */

/* What a row is. */
enum {
  QUOLVERT_ROW_ORG = 0,     /* ".org $XXXX": the first row, where the
                               addresses wrap past $FFFF, and before each
                               SYMBOL row, where its pc is the size */
  QUOLVERT_ROW_CODE = 1,    /* a listed instruction */
  QUOLVERT_ROW_DATA = 2,    /* bytes that no listed instruction holds */
  QUOLVERT_ROW_NOTE = 3,    /* a comment line on what begins inside the
                               instruction above */
  QUOLVERT_ROW_COMMENT = 4, /* a comment line that a control file gave
                               (#), before the row of its address */
  QUOLVERT_ROW_END = 5,     /* ".end": the last row; its pc is the size */
  QUOLVERT_ROW_SYMBOL = 6   /* "name:", after the bytes, before .end: a
                               name that a control file gave (s, x, y) and
                               an operand uses, as a label at the value of
                               the .org before it; its pc is the size */
};

/* How a data row writes its bytes. */
enum {
  QUOLVERT_FORMAT_BYTES = 0,     /* .db, a number a byte */
  QUOLVERT_FORMAT_TEXT = 1,      /* .db, with the text shown in the comment */
  QUOLVERT_FORMAT_WORDS = 2,     /* .dw, a word of two bytes, low first */
  QUOLVERT_FORMAT_ADDRESSES = 3, /* .dw, each word an address, as its label */
  QUOLVERT_FORMAT_ENTRIES = 4    /* .db, a jump table's entries, each the low
                                    byte of its target's label ("L0123 &
                                    $FF") */
};

/* What a span of a row's text is. */
enum {
  QUOLVERT_SPAN_LABEL = 1,   /* the label the row defines, without its ':';
                                pc is the row's */
  QUOLVERT_SPAN_TARGET = 2,  /* the operand that names where the instruction
                                goes; pc is that position */
  QUOLVERT_SPAN_COMMENT = 3, /* the comment, from its ';' to the end */
  QUOLVERT_SPAN_WHERE = 4,   /* in the comment, the address and the bytes of
                                the row */
  QUOLVERT_SPAN_REF = 5,     /* in the comment, a place that the comment
                                names, such as an instruction that reaches
                                the row's label; pc is its position */
  QUOLVERT_SPAN_REMARK = 6,  /* a comment's text that a control file gave:
                                a comment row's, or one at a line's end */
  QUOLVERT_SPAN_SYMBOL = 7   /* a name that a control file gave a value (s,
                                x, y): an immediate's, without its '#', or
                                the one that a SYMBOL row defines, without
                                its ':'; pc is 0 */
};

typedef struct quolvert_span {
  size_t pc;         /* see the kinds above; 0 where they name none */
  uint16_t start;    /* where it starts in the row's text */
  uint16_t length;   /* its characters */
  uint16_t kind;     /* a QUOLVERT_SPAN_ value */
  uint16_t reserved; /* 0 */
} quolvert_span;

/* The most characters and spans a row holds. */
#define QUOLVERT_ROW_TEXT_SIZE 512
#define QUOLVERT_ROW_SPANS 16

/* One row. Fixed layout within major version 4, as every struct here;
   quolvert_layout gives it. */
typedef struct quolvert_row {
  size_t pc;           /* the position of its first byte; for .org and
                          comment rows, of the row that follows */
  size_t size;         /* the bytes that it lists: 0 for .org and notes */
  uint16_t address;    /* origin + pc, modulo 64 KiB */
  uint8_t kind;        /* a QUOLVERT_ROW_ value */
  uint8_t banks;       /* CODE: the banks it was reached with, as
                          quolvert_analysis_banks gives them */
  uint8_t format;      /* DATA: a QUOLVERT_FORMAT_ value */
  uint8_t reserved;    /* 0 */
  uint16_t length;     /* the text's characters */
  uint16_t span_count; /* the spans that follow */
  /* CODE: the instruction's record, its target where the trace found it
     going (in the bank of the path that reached it, the first bank with
     which it reaches listed code); its text as quolvert_decode gives it.
     Other rows: zeros. */
  quolvert_insn insn;
  quolvert_span spans[QUOLVERT_ROW_SPANS]; /* in the order they start */
  char text[QUOLVERT_ROW_TEXT_SIZE];       /* NUL-terminated, with no newline;
                                              where its comment's notes pass
                                              the room, it ends after the
                                              last whole one in "..." */
} quolvert_row;

/* How many rows the annotated listing has. 0 for a NULL analysis. */
QUOLVERT_API size_t quolvert_row_count(const quolvert_analysis* analysis);

/* Fills rows with the rows from index first on, at most count of them,
   and returns how many it filled: 0 once first is at or past the count.
   QUOLVERT_E_NULL for a NULL analysis, or rows NULL with count > 0. */
QUOLVERT_API ptrdiff_t quolvert_rows(const quolvert_analysis* analysis,
                                     size_t first, quolvert_row* rows,
                                     size_t count);

/* The index of the row that lists the byte at pc (a code or data row,
   never a .org or note), or QUOLVERT_E_NULL, or QUOLVERT_E_RANGE where pc
   is not below the size. */
QUOLVERT_API ptrdiff_t quolvert_row_of(const quolvert_analysis* analysis,
                                       size_t pc);

/* Writes the annotated listing, which reassembles to the bytes: the rows'
   texts, each with its newline, as many whole lines as fit in text_size
   characters, and moves *cursor, the index of the next row, on. Start with
   *cursor = 0 and call until it returns 0. Returns the characters written,
   or QUOLVERT_E_SPACE when not even the next line fits
   (QUOLVERT_ROW_TEXT_SIZE always does), or QUOLVERT_E_NULL. */
QUOLVERT_API ptrdiff_t quolvert_annotate(const quolvert_analysis* analysis,
                                         size_t* cursor, char* text,
                                         size_t text_size);

/* ---- The program's messages and numbers ----------------------------- */

/* Every front end that takes a file, an offset and a length, as the
   quolvert program does, reads the numbers and reports a failure as it
   does, from here. */

/* A number as the quolvert program reads its offset and length: as C's
   atoi reads it, leading blanks and a sign taken, up to the first
   character that is no digit, 0 where there is no number; then modulo
   2^32, as a signed 32-bit value. A number too long for 64 bits stands at
   the nearest end of that range first. text must be NUL-terminated; NULL
   reads as 0. */
QUOLVERT_API int32_t quolvert_program_number(const char* text);

/* The program's messages: each one line, with the values in their place. */
enum {
  QUOLVERT_MESSAGE_USAGE = 0,  /* "Usage: quolvert <filename> <offset> <len>" */
  QUOLVERT_MESSAGE_OPEN = 1,   /* "Couldn't open NAME: REASON" */
  QUOLVERT_MESSAGE_SEEK = 2,   /* "Couldn't seek to NUMBER in NAME: REASON" */
  QUOLVERT_MESSAGE_MALLOC = 3, /* "Couldn't malloc NUMBER bytes: REASON" */
  QUOLVERT_MESSAGE_READ = 4,   /* "Couldn't read NUMBER bytes from NAME:
                                  REASON", REASON "unexpected end of file"
                                  where reason is NULL: the file ended */
  QUOLVERT_MESSAGE_WRITE = 5,  /* "Couldn't write to standard output: REASON" */
  QUOLVERT_MESSAGE_DISASSEMBLE = 6 /* "Couldn't disassemble: REASON" */
};

/* Writes the message of kind, with name (the file's), number (an offset or
   a length, printed as an unsigned 32-bit number) and reason (the
   system's text for the error) where it takes them, as one line with its
   newline and a NUL, into text if size holds it. Returns the line's length
   without the NUL, whether or not it fit (where it did not, text holds an
   empty string if size is not 0); QUOLVERT_E_VALUE for a kind that is
   none of them, QUOLVERT_E_NULL for a null name or reason that the
   message takes. */
QUOLVERT_API ptrdiff_t quolvert_message(int kind, const char* name,
                                        uint32_t number, const char* reason,
                                        char* text, size_t size);

/* Reads a number as the front ends' options and fields take an address or
   a count: decimal digits, or hexadecimal ones after 0x, 0X or $; with
   radix 16, bare digits are hexadecimal too. text[0..size) must be the
   number and nothing else. Returns 0 and *value, or QUOLVERT_E_NUMBER for
   any other text, QUOLVERT_E_OVERFLOW for a number past 2^64 - 1,
   QUOLVERT_E_VALUE for a radix other than 10 and 16, QUOLVERT_E_NULL. */
QUOLVERT_API int quolvert_parse_number(const char* text, size_t size,
                                       unsigned radix, uint64_t* value);

/* Writes where count bytes at address stand, as the annotated listing's
   comments and a page's gutter show it: the address in four hexadecimal
   digits, then for bytes two blanks and each byte in two digits, one blank
   between them ("0010  14 20"), NUL-terminated, into text if size holds
   it. Returns its length without the NUL, or QUOLVERT_E_SPACE (text then
   holds an empty string if size is not 0), or QUOLVERT_E_NULL. bytes may
   be NULL when count is 0. */
QUOLVERT_API ptrdiff_t quolvert_where(uint16_t address, const uint8_t* bytes,
                                      size_t count, char* text, size_t size);

/* ---- Layouts -------------------------------------------------------- */

/* The layout of the structs declared here, as text, for a language that
   reads them from memory rather than from this header: for each struct a
   line "struct NAME SIZE", then a line for each of its fields in the order
   of their offsets, "FIELD OFFSET SIZE COUNT KIND": SIZE the bytes of one
   element, COUNT 1 or an array's length, KIND u (unsigned integer), s
   (two's complement), t (characters, NUL-terminated), b (bytes), p (an
   address) or the name of a struct declared before it. Each line ends with
   a newline; the text is NUL-terminated. */
QUOLVERT_API const char* quolvert_layout(void);

/* The values of the enums declared here, as text, for a language that
   reads them from the library rather than from this header: for each enum
   a line "enum PREFIX", such as "enum QUOLVERT_FLOW_", then a line for
   each of its names, "NAME VALUE", such as "QUOLVERT_FLOW_JUMP 1", VALUE
   in decimal with a '-' where it is negative. The enums stand as this
   header declares them, and so do their names. Each line ends with a
   newline; the text is NUL-terminated. */
QUOLVERT_API const char* quolvert_enums(void);

/* ---- Control files and Intel HEX ----------------------------------- */

/* A control file holds what a user knows of a program beyond its bytes:
   where code starts, which bytes are data and in what form, names for
   labels, values and registers, and comments. It is the file that d48 (in
   Debian's d52 package) reads as NAME.ctl beside NAME.bin, and quolvert
   reads it as d48 does: one directive a line, of which only the first
   character, in the first column, counts, in either case ("l 0043
   scan_keys" and "Label 0x0043 scan_keys" are the same); the rest of the
   first word spells it out. A line that starts with a blank, a tab or ';'
   is passed over, and so is an empty one:

     c ADDR        code starts at ADDR: an entry for the trace
     c RANGE       code from the range's first byte
     b RANGE       bytes
     t RANGE       text
     w RANGE       16-bit words, listed low byte first (d48 reads them
                   high byte first)
     a RANGE       16-bit words that are addresses, the same way
     i RANGE       bytes that nothing marks as code: data unless the trace
                   reaches them
     m BANK ADDR   the memory bank (0 or 1) of the jmp or call at ADDR
     l ADDR NAME   the name of the label at ADDR
     s VALUE NAME  a name for the value VALUE in immediate operands
     r REG NAME    a name for register REG
     x ADDR NAME   a name for the operand of the instruction at ADDR
     y ADDR NAME   the same, which d48 writes no EQU for
     # ADDR TEXT   a comment line before ADDR's line
     ! ADDR TEXT   a comment at the end of ADDR's line; several at one
                   address are joined with "; ", up to
                   QUOLVERT_CONTROL_TEXT_MAX bytes

   ADDR is the longest run of hexadecimal digits, in either case, after
   blanks and an optional 0x; a RANGE is FIRST-LAST, both included, or
   FIRST+COUNT, with blanks allowed around the '-' or '+'; a lone ADDR is
   the byte at it, and for w and a the word at ADDR and ADDR+1. A NAME
   runs to the first blank. TEXT is the rest of the line after ADDR and
   the one blank that may follow it, trailing blanks dropped. Lines end in
   LF or CR LF. A name of a label that no assembler takes as one (with '?'
   or brackets, over QUOLVERT_CONTROL_NAME_MAX characters, a mnemonic) is
   kept as given; the annotated listing spells it as a label of its own,
   unique, and names it as given in the label's comment.

   Where d48 reads a line in a way the user may not have meant, quolvert
   reads it the same way and keeps a warning (see QUOLVERT_W_ below) with
   the line's number beside the control: an unknown letter, or one of
   d48's that quolvert does not take (d, n, o, p, z), passes the line
   over; an address that runs into other characters ("# 069f: text", "!
   die") is its digits, and the text starts at the next character; a
   missing address is 0; words after the last field are passed over; a
   later range wins over an earlier one byte by byte. Only what is no
   text is an error: a line that holds a control character other than a
   tab, a comment over QUOLVERT_CONTROL_TEXT_MAX bytes or a name over 48,
   a line over QUOLVERT_CONTROL_LINE_MAX bytes or a file over
   QUOLVERT_CONTROL_SIZE_MAX.

   The lines between "; found by quolvert, not given" and "; end of what
   quolvert found" (or the file's end), which quolvert_write_control
   writes, are found, not given: they are passed over, as d48 passes the
   two over. The rest are the user's own, which the control keeps as
   given, each with an LF. */
typedef struct quolvert_control quolvert_control;

#define QUOLVERT_CONTROL_NAME_MAX 32
#define QUOLVERT_CONTROL_TEXT_MAX 128
/* The longest line, its end not counted, and the largest file. */
#define QUOLVERT_CONTROL_LINE_MAX 1024
#define QUOLVERT_CONTROL_SIZE_MAX ((size_t)64 << 20)

/* The faults of a line, of a control file or of Intel HEX: every code from
   QUOLVERT_E_CONTROL down to QUOLVERT_E_LINE_LAST is one, and the call
   that returns it sets *line to the 1-based line of the first fault.
   quolvert_strerror names each; the codes of that range that are not
   named here are kept for more faults of a line. The control file's
   codes from -7 to -16 are no longer returned: what they named is a
   warning now. */
enum {
  /* A directive not in the first column, or whose first word holds more
     than letters; a field missing, or text after the last field. */
  QUOLVERT_E_CONTROL = -7,
  /* A directive that d48 does not know either. */
  QUOLVERT_E_CONTROL_UNKNOWN = -8,
  /* One that d48 knows and quolvert does not honour. */
  QUOLVERT_E_CONTROL_UNSUPPORTED = -9,
  /* An address that is no hexadecimal number from 0 to FFFF. */
  QUOLVERT_E_CONTROL_NUMBER = -10,
  /* A range that ends before it begins. */
  QUOLVERT_E_CONTROL_RANGE = -11,
  /* A w or a range of an odd number of bytes, or a lone word at FFFF. */
  QUOLVERT_E_CONTROL_WORDS = -12,
  /* A data range that shares a byte with an earlier one or holds an entry,
     or an entry inside an earlier data range. */
  QUOLVERT_E_CONTROL_OVERLAP = -13,
  /* A name that is no assembler label: too long, starting with a digit,
     or with a character other than letters, digits and '_'. */
  QUOLVERT_E_CONTROL_NAME = -14,
  /* A name that an assembler reads as something else. */
  QUOLVERT_E_CONTROL_RESERVED = -15,
  /* A second c, l or ! for one address, or a name given to a second
     address. */
  QUOLVERT_E_CONTROL_TWICE = -16,
  /* A line of a control file that holds a control character other than a
     tab, a name over 48 bytes or a comment over QUOLVERT_CONTROL_TEXT_MAX. */
  QUOLVERT_E_CONTROL_TEXT = -17,
  /* A HEX line that does not start with ':' or holds a character that is
     no hexadecimal digit after it. */
  QUOLVERT_E_HEX_CHARACTER = -18,
  /* A HEX record shorter or longer than its count says, or one of type
     01, 02, 03, 04 or 05 whose count is not theirs. */
  QUOLVERT_E_HEX_LENGTH = -19,
  /* A HEX record whose bytes do not add up to 0 modulo 256. */
  QUOLVERT_E_HEX_CHECKSUM = -20,
  /* A HEX record of a type other than 00 to 05. */
  QUOLVERT_E_HEX_TYPE = -21,
  /* A HEX record whose bytes reach past address FFFF. */
  QUOLVERT_E_HEX_ADDRESS = -22,
  /* A HEX record that gives a byte another value than an earlier one. */
  QUOLVERT_E_HEX_TWICE = -23,
  /* A HEX record after the end record, or (quolvert_ihex_parse alone) no
     end record: then *line is the line after the last. */
  QUOLVERT_E_HEX_END = -24,
  /* A line of a control file over QUOLVERT_CONTROL_LINE_MAX bytes. */
  QUOLVERT_E_CONTROL_LINE = -25,
  /* A control file over QUOLVERT_CONTROL_SIZE_MAX bytes; *line is 0. */
  QUOLVERT_E_CONTROL_SIZE = -26,
  QUOLVERT_E_LINE_LAST = -39
};

/* What a reader did with a line that it took in a way the user may not
   have meant, as a warning beside what it read: quolvert_strerror names
   each, saying what was done. Warnings are positive, so that no call
   returns one as a fault. */
enum {
  QUOLVERT_W_UNKNOWN = 1,    /* no directive has the letter: passed over */
  QUOLVERT_W_PASSED = 2,     /* one of d48's that quolvert does not take */
  QUOLVERT_W_NO_ADDRESS = 3, /* a field missing: read as 0 */
  QUOLVERT_W_LOOSE = 4,      /* an address runs into other characters */
  QUOLVERT_W_EXTRA = 5,      /* words after the last field: passed over */
  QUOLVERT_W_NUMBER = 6,     /* an address past FFFF: line passed over */
  QUOLVERT_W_BACKWARDS = 7,  /* a range backwards: its first byte or word */
  QUOLVERT_W_WORDS = 8,      /* an odd count of bytes in a w or a range */
  QUOLVERT_W_OVERLAP = 9,    /* a range over an earlier one: it wins */
  QUOLVERT_W_TWICE = 10,     /* a second name for an address, or a name
                                for a second address: passed over */
  QUOLVERT_W_NAME = 11,      /* a name missing, or one that no assembler
                                takes as a label: passed over */
  QUOLVERT_W_BANK = 12,      /* a bank that is neither 0 nor 1 */
  QUOLVERT_W_HEX_END = 13,   /* Intel HEX with no end record */
  QUOLVERT_W_OUTSIDE = 14,   /* a directive for an address outside the
                                bytes: kept, and written back */
  QUOLVERT_W_JOINED = 15     /* end comments of one address over
                                QUOLVERT_CONTROL_TEXT_MAX joined: this one
                                is passed over */
};

/* A warning: the 1-based line it is about and its QUOLVERT_W_ code. */
typedef struct quolvert_warning {
  size_t line;
  int code;
} quolvert_warning;

/* Reads the control file in text[0..size), which need not end in a NUL,
   and returns 0 with a new control in *result, to free with
   quolvert_control_free, and the warnings of its lines beside it
   (quolvert_control_warnings). Or it returns a fault of a line (see
   above) with *line set, QUOLVERT_E_CONTROL_SIZE, QUOLVERT_E_MEMORY, or
   QUOLVERT_E_NULL for a null result or a null text with a size; *result
   is then NULL. text may be NULL when size is 0, which is an empty
   control; line may be NULL, and is 0 where no line is at fault. Safe
   from any number of threads. */
QUOLVERT_API int quolvert_control_parse(const char* text, size_t size,
                                        quolvert_control** result,
                                        size_t* line);

/* Writes the control's warnings from index first on into out, up to count
   of them, in the order of their lines, and returns how many there are
   from first on (0 past the last), or QUOLVERT_E_NULL for a null control,
   or a null out with a count. */
QUOLVERT_API ptrdiff_t
quolvert_control_warnings(const quolvert_control* control, size_t first,
                          quolvert_warning* out, size_t count);

/* Frees a control; NULL is allowed. */
QUOLVERT_API void quolvert_control_free(quolvert_control* control);

/* One directive of a control, as the control holds it: what a front end
   that shows or edits a user's work reads, instead of the file's text. */
typedef struct quolvert_directive {
  uint16_t first;   /* its address, a range's first byte, or s, r, x and
                       y's value */
  uint16_t last;    /* a range's last byte, included; first for the rest */
  char letter;      /* 'c', 'b', 't', 'w', 'a', 'i', 'm', 'l', 's', 'r',
                       'x', 'y', '#' or '!' */
  uint8_t reserved; /* 0 */
  uint16_t length;  /* the text's bytes */
  /* l, s, r, x and y: the name as the file gives it; # and !: the
     comment, possibly empty, the ! of one address joined; m: the bank,
     "0" or "1"; the rest: empty. NUL-terminated. */
  char text[QUOLVERT_CONTROL_TEXT_MAX + 1];
} quolvert_directive;

/* Writes the control's directives from *cursor on into out, up to count
   of them, and moves the cursor past them: the entries (c), the data
   ranges (b, t, w, a) as the file leaves them, each later range winning
   byte by byte and an entry's byte taken out, apart and whole words, the
   unused ranges (i) as given, the banks (m), the names (l), the symbols
   (s, r, x, y) by value, the comment lines (#) and the end comments (!),
   each kind by address, the comment lines of one address in the file's
   order. A lone address of b, t or i is a range of one byte, of w or a
   one of a word. Start with *cursor = 0 and call until it returns 0.
   Returns the directives written, or QUOLVERT_E_NULL for a null control
   or cursor, or a null out with a count. */
QUOLVERT_API ptrdiff_t
quolvert_control_directives(const quolvert_control* control, size_t* cursor,
                            quolvert_directive* out, size_t count);

/* Writes directives[*cursor..count) as control-file text that d48 and
   quolvert_control_parse read back as the same records, a line each, in
   their order: "c 0043", "b 0100-01FF" (w and a the same, and i), "m 1
   0123", "l 0043 scan_keys" (s, r, x and y the same), "# 0043 text" and
   "! 0043 text", addresses in four hexadecimal digits. Give the records
   that quolvert_control_directives gives, edited or not: the text that
   they write reads back as them, in the order that call gives, a
   comment's trailing blanks dropped as the parser drops them. Other
   records are written as given, for the parser to read as it reads any
   file, each with its warning: a range over an earlier one wins byte by
   byte, a w or a of an odd count of bytes is read as d48 reads it, a name
   with a blank ends at it, an empty one is none. As many whole lines as
   fit in text_size characters, the cursor moved past them; start with
   *cursor = 0 and call until it returns 0. Returns the characters
   written, QUOLVERT_E_SPACE where not even the next line fits
   (QUOLVERT_CONTROL_TEXT_MAX + 8 always do), a fault with the cursor at
   the first record that writes no line of its own: QUOLVERT_E_CONTROL_TEXT
   for a text that quolvert_control_parse refuses (a control character
   other than a tab, a name over 48 bytes, a length over
   QUOLVERT_CONTROL_TEXT_MAX), QUOLVERT_E_CONTROL for fields that no line
   has (a letter of none of them; last other than first, or before it for
   a range; text where there is none, an m of no bank 0 or 1, a length
   past a NUL), or
   QUOLVERT_E_NULL for a null cursor or text, or null directives with a
   count. Safe from any number of threads. */
QUOLVERT_API ptrdiff_t
quolvert_control_write(const quolvert_directive* directives, size_t count,
                       size_t* cursor, char* text, size_t text_size);

/* quolvert_analyze with what a control file gives besides hints: its
   entries are traced from and its data ranges are data, as the hints'
   are; its names replace the labels' own (Lxxxx) in every row, on the
   label, in each operand that goes there and in the comments, and name
   their address a label where nothing reaches it; its comment lines stand
   before their address's row and its end comments end it; its ranges'
   formats write their data rows. A name changes nothing that the trace
   finds; an entry's byte is code whatever data range holds it, the
   hints' too, as in d48; an m gives its jmp or call the bank it names,
   in every path that reaches it. The i directive is data unless the trace
   reaches it, as any byte is; s, r, x and y are read and written back,
   and change nothing in the listing yet. control may be NULL, which is
   quolvert_analyze; the result keeps its own copy of what it takes. */
QUOLVERT_API int quolvert_analyze_control(quolvert_chip chip,
                                          const uint8_t* bytes, size_t size,
                                          uint32_t origin,
                                          const quolvert_hints* hints,
                                          const quolvert_control* control,
                                          quolvert_analysis** result);

/* Writes the analysis as a control file that d48 and
   quolvert_control_parse read: first what the user gave, exactly as given
   (the control's own lines, and a c line for each entry and a b line for
   each data range of the hints), then, between the comment lines "; found
   by quolvert, not given" and "; end of what quolvert found", what the
   trace found: each run of listed code as a c range, each run of the rest
   as a range in its format (b, t, w, a; a jump table's entries as b), and
   the label of each row that the user named not (l LXXXX). d48 passes the
   two comment lines over and lists code and data where the analysis has
   them; quolvert_control_parse passes over them and what is between them,
   so that read back the file gives the same analysis, and a line the user
   adds to it, before or after that part, acts as on the user's own
   control. As many whole lines as fit in text_size characters; a line of
   the user's longer than text_size comes in pieces. Start with *cursor = 0
   and call until it returns 0. Returns the characters written,
   QUOLVERT_E_SPACE where not even the next line fits (256 always do), or
   QUOLVERT_E_NULL. */
/* Writes the analysis's warnings from index first on into out, up to
   count of them, and returns how many there are from first on (0 past the
   last), or QUOLVERT_E_NULL: a QUOLVERT_W_OUTSIDE for each line of what
   was given that names no address of the bytes, which the analysis keeps
   and quolvert_write_control writes back all the same. Lines count as in
   the control file, then one for each entry of the hints, then one for
   each run of bytes that their data ranges cover. */
QUOLVERT_API ptrdiff_t
quolvert_analysis_warnings(const quolvert_analysis* analysis, size_t first,
                           quolvert_warning* out, size_t count);

QUOLVERT_API ptrdiff_t quolvert_write_control(const quolvert_analysis* analysis,
                                              size_t* cursor, char* text,
                                              size_t text_size);

/* Reads the Intel HEX in text[0..size), which need not end in a NUL: data
   records (type 00) up to the end record (01), with the extended segment
   (02) and linear (04) address records, as long as every byte's address
   stays within 64 KiB. Returns 0 and sets *bytes to a new block of *count
   bytes, from the lowest address given, *origin, to the highest, where
   the bytes that no record gives are $FF, as an erased EPROM reads. Free
   the block with quolvert_free; where no record gives a byte, *count and
   *origin are 0 and *bytes is NULL. A byte given twice with the same
   value is taken; the start address records (03, 05) are read and passed
   over, since nothing here starts at them. Blank lines are passed over,
   anywhere; every other line is one record, ':' and pairs of hexadecimal digits
   in either case, and lines end in LF or CR LF. Or it returns a fault of a line
   (see above) with *line set, QUOLVERT_E_MEMORY, or QUOLVERT_E_NULL for a null
   bytes, count or origin or a null text with a size; *bytes is then NULL and
   *count and *origin 0. text may be NULL when size is 0 (no end record, then);
   line may be NULL, and is 0 where no line is at fault. Safe from any number of
   threads. */
QUOLVERT_API int quolvert_ihex_parse(const char* text, size_t size,
                                     uint8_t** bytes, size_t* count,
                                     uint32_t* origin, size_t* line);

/* quolvert_ihex_parse for a file as tools write it: one with no end
   record is read to its end, with the warning QUOLVERT_W_HEX_END and the
   line after the last in *warning and *warning_line; 0 and 0 there where
   nothing warns. warning and warning_line may be NULL. */
QUOLVERT_API int quolvert_ihex_read(const char* text, size_t size,
                                    uint8_t** bytes, size_t* count,
                                    uint32_t* origin, size_t* line,
                                    int* warning, size_t* warning_line);

/* Frees what the library allocated for the caller, such as
   quolvert_ihex_parse's bytes; NULL is allowed. */
QUOLVERT_API void quolvert_free(void* memory);

/* ---- Errors and version -------------------------------------------- */

/* A fixed English text for a QUOLVERT_E_ code or a QUOLVERT_W_ warning,
   never null. */
QUOLVERT_API const char* quolvert_strerror(int code);

/* The library's version, "MAJOR.MINOR.PATCH", which may be newer than the
   header's QUOLVERT_VERSION_ macros. */
QUOLVERT_API const char* quolvert_version(void);

#ifdef __cplusplus
}
#endif

#endif
