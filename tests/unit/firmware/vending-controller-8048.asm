; Vending machine controller on an 8048 (1 KiB, no interrupts): coins on
; P1.0-2 (5, 10, 25), the selection keys on P1.4-7, the motors through
; P2.0-3, the credit on two 7-segment digits through BUS and P2.6/P2.7.
; The timer counts 10 ms ticks, polled with jtf. Its state, kept in RAM,
; is the low byte of an entry in page 1 that holds the low byte of the
; handler that runs next, as jmpp @a jumps to the byte that A points to.
; RAM: $20 state, $21 credit (BCD), $22 price of the selection, $23 its
; column, $24 ticks to wait, $25 coins as last seen, $26 digit shown.
        .org $0000
reset:  jmp  start
        .org $0003
        retr
        .org $0007
        retr
start:  dis  i
        dis  tcnti
        clr  a
        outl p2,a
        mov  r0,#$3F
clear:  mov  @r0,a
        djnz r0,clear
        mov  a,#$FF
        outl p1,a
        mov  r0,#$20
        mov  @r0,#st_idle & $FF
        mov  a,#$B0
        mov  t,a
        strt t
loop:   jtf  tick
        jmp  loop
tick:   mov  a,#$B0
        mov  t,a
        call display
        call coins
        jmp  run_state

; Adds the value of a new coin to the credit.
coins:  in   a,p1
        cpl  a
        anl  a,#$7
        mov  r2,a
        mov  r0,#$25
        xrl  a,@r0
        anl  a,r2
        xch  a,r2
        mov  @r0,a
        mov  a,r2
        jz   co_done
        jb0  co_5
        jb1  co_10
        mov  a,#$25
        jmp  co_add
co_5:   mov  a,#$5
        jmp  co_add
co_10:  mov  a,#$10
co_add: mov  r0,#$21
        add  a,@r0
        da   a
        jnc  co_keep
        mov  a,#$99
co_keep: mov  @r0,a
co_done: ret

; One digit of the credit each tick, through the font in page 3.
display: mov  r0,#$26
        mov  a,@r0
        cpl  a
        mov  @r0,a
        mov  r1,#$21
        mov  a,@r1
        jb0  dp_low
        swap a
dp_low: anl  a,#$F
        movp3 a,@a
        outl bus,a
        mov  a,@r0
        jz   dp_tens
        orl  p2,#$40
        anl  p2,#$7F
        ret
dp_tens: orl  p2,#$80
        anl  p2,#$BF
        ret

        .org $0100
run_state: mov  r0,#$20
        mov  a,@r0
        jmpp @a
; The states, each an entry of the handler that runs next.
st_idle: .db s_idle & $FF
st_pay: .db s_pay & $FF
st_vend: .db s_vend & $FF
st_change: .db s_change & $FF
; Waiting for a key: the price of its column.
s_idle: in   a,p1
        cpl  a
        swap a
        anl  a,#$F
        jz   s_done
        call key_column
        mov  r0,#$23
        mov  @r0,a
        add  a,#prices & $FF
        movp a,@a
        mov  r0,#$22
        mov  @r0,a
        mov  r0,#$20
        mov  @r0,#st_pay & $FF
s_done: jmp  loop
; Enough credit? Then the motor of the column, for 1.5 s.
s_pay:  mov  r0,#$22
        mov  a,@r0
        cpl  a
        inc  a
        mov  r0,#$21
        add  a,@r0
        jnc  s_done
        mov  r0,#$22
        mov  a,@r0
        call bcd_minus
        mov  r0,#$23
        mov  a,@r0
        add  a,#motors & $FF
        movp a,@a
        outl p2,a
        mov  r0,#$24
        mov  @r0,#$96
        mov  r0,#$20
        mov  @r0,#st_vend & $FF
        jmp  loop
s_vend: mov  r0,#$24
        mov  a,@r0
        dec  a
        mov  @r0,a
        jnz  s_done
        anl  p2,#$F0
        mov  r0,#$21
        mov  a,@r0
        jz   sv_idle
        mov  r0,#$20
        mov  @r0,#st_change & $FF
        jmp  loop
sv_idle: mov  r0,#$20
        mov  @r0,#st_idle & $FF
        jmp  loop
; The change, a nickel a tick out of the hopper on P2.4.
s_change: orl  p2,#$10
        anl  p2,#$EF
        mov  a,#$5
        call bcd_minus
        mov  r0,#$21
        mov  a,@r0
        jnz  s_done
        mov  r0,#$20
        mov  @r0,#st_idle & $FF
        jmp  loop
; The column, 0-3, of the lowest key of A.
key_column: mov  r3,#$0
kc_loop: jb0  kc_done
        rr   a
        inc  r3
        jmp  kc_loop
kc_done: mov  a,r3
        ret
; The credit less A, both BCD: adds 99 less A, and 1.
bcd_minus: cpl  a
        add  a,#$9A
        mov  r0,#$21
        clr  c
        cpl  c
        addc a,@r0
        da   a
        mov  @r0,a
        ret
prices: .db $25,$35,$50,$75
motors: .db $01,$02,$04,$08

        .org $0300
; The segments of 0-9 and a blank.
font:   .db $3F,$06,$5B,$4F,$66,$6D,$7D,$07,$7F,$6F,$00,$00,$00,$00,$00,$00
        .org $03F0
        .db $56,$45,$4E,$44,$20,$31,$2E,$30,$20,$31,$39,$38,$33,$00,$00,$E1
