; blinker: the keypad and the display
Label 0x0043 scan_keys
# 0043 Scan the four rows of the keypad: A is the key's bits, 0 for none.
! 0045 four rows to scan
l 0089 segments
b 0089-00A7
t 00B8-00BB
w 00C0-00C7
