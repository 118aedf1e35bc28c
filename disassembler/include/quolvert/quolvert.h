#ifndef QUOLVERT_QUOLVERT_H
#define QUOLVERT_QUOLVERT_H

/* The quolvert disassembler core for the Intel 8039 (MCS-48), as a C API
   that every language can call: bytes and a position in, text and a length
   out. It keeps no state and needs no set-up, so any number of threads may
   call it at once, on the same bytes or on others. Functions return a
   length or count, or a negative QUOLVERT_E_ code; none prints or exits. */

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

#define QUOLVERT_VERSION_MAJOR 3
#define QUOLVERT_VERSION_MINOR 0
#define QUOLVERT_VERSION_PATCH 0

/* The line size that always suffices: the longest line, 13 characters, and
   its NUL (quolvert_disassemble) or its newline (quolvert_list). */
#define QUOLVERT_LINE_SIZE 14

enum {
  QUOLVERT_E_NULL = -1,  /* a pointer argument is null */
  QUOLVERT_E_RANGE = -2, /* pc is not below size */
  QUOLVERT_E_SPACE = -3  /* the line does not fit in the caller's buffer */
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

/* A fixed English text for a QUOLVERT_E_ code, never null. */
QUOLVERT_API const char* quolvert_strerror(int code);

/* The library's version, "MAJOR.MINOR.PATCH", which may be newer than the
   header's QUOLVERT_VERSION_ macros. */
QUOLVERT_API const char* quolvert_version(void);

#ifdef __cplusplus
}
#endif

#endif
