/*
 * Composes one message line of the command-line program into the caller's buffer. The arguments
 * are checked by kind, the parts go through a TextWriter, and all kinds but the usage line end in
 * a colon and the reason.
 */
#include <quolvert/quolvert.h>

#include <cstddef>

#include "print/text_writer.h"

// The quolvert program's messages, which every front end that takes a file,
// an offset and a length gives as it does.

extern "C" {

ptrdiff_t quolvert_message(int kind, const char* name, uint32_t number,
                           const char* reason, char* text, size_t size) {
  // Relies on these two being the lowest and highest kinds; a kind added outside them would be
  // refused.
  if (kind < QUOLVERT_MESSAGE_USAGE || kind > QUOLVERT_MESSAGE_DISASSEMBLE)
    return QUOLVERT_E_VALUE;
  if (text == nullptr && size > 0) return QUOLVERT_E_NULL;
  // Only these three texts contain the name; for the others it may be null.
  const bool named = kind == QUOLVERT_MESSAGE_OPEN ||
                     kind == QUOLVERT_MESSAGE_SEEK ||
                     kind == QUOLVERT_MESSAGE_READ;
  if (named && name == nullptr) return QUOLVERT_E_NULL;
  // A read can come up short without any system error, so this kind alone has a reason of its own.
  if (kind == QUOLVERT_MESSAGE_READ && reason == nullptr)
    reason = "unexpected end of file";
  if (kind != QUOLVERT_MESSAGE_USAGE && reason == nullptr)
    return QUOLVERT_E_NULL;
  // Its parts are written where the whole line and its NUL fit.
  quolvert::detail::TextWriter line(text, size > 0 ? size - 1 : 0);
  switch (kind) {
    case QUOLVERT_MESSAGE_USAGE:
      line.Put("Usage: quolvert <filename> <offset> <len>");
      break;
    case QUOLVERT_MESSAGE_OPEN:
      line.Put("Couldn't open ");
      line.Put(name);
      break;
    case QUOLVERT_MESSAGE_SEEK:
      line.Put("Couldn't seek to ");
      line.Decimal(number);
      line.Put(" in ");
      line.Put(name);
      break;
    case QUOLVERT_MESSAGE_MALLOC:
      line.Put("Couldn't malloc ");
      line.Decimal(number);
      line.Put(" bytes");
      break;
    case QUOLVERT_MESSAGE_READ:
      line.Put("Couldn't read ");
      line.Decimal(number);
      line.Put(" bytes from ");
      line.Put(name);
      break;
    case QUOLVERT_MESSAGE_WRITE:
      line.Put("Couldn't write to standard output");
      break;
    // After the range check, this is QUOLVERT_MESSAGE_DISASSEMBLE.
    default:
      line.Put("Couldn't disassemble");
      break;
  }
  if (kind != QUOLVERT_MESSAGE_USAGE) {
    line.Put(": ");
    line.Put(reason);
  }
  line.Put("\n");
  if (line.Length() < size)
    text[line.Length()] = '\0';
  else if (size > 0)
    text[0] = '\0';
  // The length counts the newline but not the NUL. A result of size or more means that the message
  // did not fit: 40 characters need a size of 41.
  return static_cast<ptrdiff_t>(line.Length());
}

}  // extern "C"
