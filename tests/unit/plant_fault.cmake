# Writes a copy of the printer into OUT whose hex writer prints the digit
# 15 in lower case, a fault that a reference sharing the core's digits
# could not see. A source that no longer has the text replaced stops the
# build, so the planted fault never silently goes away.
file(READ ${SOURCE}/print/hex_text.h text)
string(REPLACE "HexDigits[] = \"0123456789ABCDEF\""
  "HexDigits[] = \"0123456789ABCDEf\"" planted "${text}")
if(planted STREQUAL text)
  message(FATAL_ERROR "print/hex_text.h no longer spells HexDigits as expected")
endif()
file(WRITE ${OUT}/print/hex_text.h "${planted}")
file(COPY_FILE ${SOURCE}/print/printer.h ${OUT}/print/printer.h)
