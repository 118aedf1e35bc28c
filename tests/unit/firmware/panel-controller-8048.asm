; Front-panel controller for an 8048 with 4 KiB of external ROM: a keypad
; on P2 raises INT, the timer blinks and steps the menu, P1 drives lamps and
; a beeper, and the bus feeds a 7-segment latch whose font and messages
; sit in the upper 2 KiB, reached with sel mb1.
; The code is a set of state machines, each dispatched through a routine
; of one jmpp @a: the caller works A out and calls it.
; RAM: $20 panel state, $21 key (0 none), $22 display mode, $23 ticks,
; $24 blink phase, $25 menu item, $26 fault code, $27 beep length.
; r6 (bank 0) holds the lamp sequence's next step.
        .org $0000
reset:  jmp  start
        .org $0003
ext:    jmp  key_isr
        .org $0007
timer:  sel  rb1
        mov  r7,a
        jmp  tick_isr
start:  dis  i
        dis  tcnti
        sel  rb0
        sel  mb0
        clr  a
        outl p1,a
        mov  r0,#$3F
clear:  mov  @r0,a
        djnz r0,clear
        mov  r6,#lamp_steps & $FF
        mov  a,#$C0
        mov  t,a
        strt t
        en   tcnti
        en   i
main:   mov  r0,#$20
        mov  a,@r0
        anl  a,#$3
        add  a,#state_table & $FF
        call dispatch
        call lamps
        call show
        call sweep
        mov  r0,#$26
        mov  a,@r0
        jz   main
        call fault
        jmp  main

; The keypad: a key code on P2, 0 to 15.
key_isr: sel  rb1
        mov  r6,a
        in   a,p2
        anl  a,#$F
        mov  r0,#$21
        mov  @r0,a
        mov  a,r6
        retr

; The timer: reload, count ticks, blink.
tick_isr: mov  a,#$C0
        mov  t,a
        mov  r0,#$23
        inc  @r0
        mov  a,@r0
        anl  a,#$F
        jnz  ti_done
        mov  r0,#$24
        mov  a,@r0
        cpl  a
        mov  @r0,a
ti_done: mov  a,r7
        retr

; Sweeps the three lamp groups, third down to first, each with its own
; mask: the loop counter less one picks it.
sweep:  mov  r5,#$3
sw_loop: mov  a,r5
        add  a,#group_masks - $1 & $FF
        movp a,@a
        outl p1,a
        djnz r5,sw_loop
        ret
group_masks: .db $01,$02,$04

; A fault code, 1 to 3; anything else is ignored. The check wraps: codes
; from 4 up carry.
fault:  dec  a
        add  a,#$FD
        jc   f_none
        add  a,#fault_table + $3 & $FF
        jmpp @a
fault_table: .db f_lamp & $FF,f_beep & $FF,f_halt & $FF
f_none: ret
f_lamp: orl  p1,#$10
        ret
f_beep: mov  r0,#$27
        mov  @r0,#$8
        orl  p1,#$20
        ret
f_halt: anl  p1,#$CF
        mov  r0,#$20
        mov  @r0,#$3
        ret

; The lamp sequence: r6 is the step's entry, each step sets the next.
lamps:  mov  a,r6
        jmpp @a
lamp_steps: .db lamp_off & $FF,lamp_one & $FF,lamp_two & $FF,lamp_all & $FF
lamp_off: anl  p1,#$F0
        mov  r6,#lamp_steps + $1 & $FF
        ret
lamp_one: orl  p1,#$1
        mov  r6,#lamp_steps + $2 & $FF
        ret
lamp_two: orl  p1,#$2
        mov  a,#lamp_steps + $3 & $FF
        mov  r6,a
        ret
lamp_all: orl  p1,#$F
        mov  r6,#lamp_steps & $FF
        ret

        .org $0100
; The one dispatch routine of page 1: its tables follow it, and others
; stand further on in the page.
dispatch: jmpp @a
state_table: .db st_idle & $FF,st_run & $FF,st_menu & $FF,st_halt & $FF
st_idle: mov  r0,#$21
        mov  a,@r0
        jz   st_done
        mov  r0,#$20
        mov  @r0,#$1
st_done: ret
st_run: mov  r0,#$21
        mov  a,@r0
        xrl  a,#$F
        jnz  st_done
        mov  r0,#$20
        mov  @r0,#$2
        ret
st_menu: mov  r0,#$25
        mov  a,@r0
        anl  a,#$3
        add  a,#menu_table & $FF
        jmp  dispatch
st_halt: anl  p1,#$0
        ret
        .org $0180
menu_table: .db m_up & $FF,m_down & $FF,m_ok & $FF,m_back & $FF
m_up:   mov  r0,#$25
        inc  @r0
        ret
m_down: mov  r0,#$25
        mov  a,@r0
        dec  a
        mov  @r0,a
        ret
m_ok:   mov  r0,#$22
        mov  @r0,#$1
        ret
m_back: mov  r0,#$20
        mov  @r0,#$0
        ret

; The display: the mode picks a message, drawn from the upper bank.
show:   mov  r0,#$22
        mov  a,@r0
        anl  a,#$1
        sel  mb1
        call draw
        sel  mb0
        ret

        .org $0800
; Bank 1: the display's own dispatch, then the font.
draw:   add  a,#draw_table & $FF
        jmpp @a
draw_table: .db d_blank & $FF,d_digits & $FF
d_blank: clr  a
        outl bus,a
        ret
d_digits: mov  r0,#$23
        mov  a,@r0
        anl  a,#$7
        call glyph
        outl bus,a
        ret
glyph:  add  a,#font & $FF
        movp a,@a
        ret
font:   .db $3F,$06,$5B,$4F,$66,$6D,$7D,$07
