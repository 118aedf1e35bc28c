; A handheld reaction game on an 8049 (2 KiB): eight lamps, eight keys and
; an eight-character display of sixteen segments. The timer interrupt
; multiplexes the display; the main loop runs the game's states.
; BUS drives a character's segments (low byte, then latched high byte on
; P2.7), P2.0-2 the digit, P1 reads the keys (0 = pressed) and P2.3-6 the
; lamps through a decoder.
; RAM: $20 state, $21 timer ticks, $22 the lamp lit, $23/$24 score (BCD),
; $25 misses, $26 message pointer, $27 time left, $28 digit shown,
; $30-$37 the display's characters.
        .org $0000
reset:  jmp  start
        .org $0003
        retr
        .org $0007
timer:  sel  rb1
        mov  r7,a
        jmp  show
start:  dis  i
        sel  rb0
        mov  r0,#$3F
        clr  a
clear:  mov  @r0,a
        djnz r0,clear
        mov  a,#$FF
        outl p1,a
        mov  a,#$40
        mov  t,a
        strt t
        en   tcnti
        call attract
main:   call keys
        mov  r6,a
        mov  r0,#$20
        mov  a,@r0
        add  a,#states & $FF
        jmpp @a

; The states: each with the keys in r6.
st_attract: mov  a,r6
        jz   main
        call new_game
        jmp  main
st_wait: mov  r0,#$21
        mov  a,@r0
        jnz  main
        mov  a,t
        anl  a,#$7
        mov  r0,#$22
        mov  @r0,a
        call lamp_on
        mov  r0,#$27
        mov  @r0,#$40
        mov  r0,#$20
        mov  @r0,#$2
        jmp  main
st_play: mov  a,r6
        jnz  st_hit
        mov  r0,#$27
        mov  a,@r0
        jz   st_miss
        jmp  main
st_hit: call key_number
        mov  r0,#$22
        xrl  a,@r0
        jnz  st_miss
        mov  r0,#$23
        mov  a,@r0
        add  a,#$1
        da   a
        mov  @r0,a
        inc  r0
        mov  a,@r0
        addc a,#$0
        da   a
        mov  @r0,a
        call show_score
        jmp  st_next
st_miss: mov  r0,#$25
        inc  @r0
        mov  a,@r0
        add  a,#$FD
        jc   st_over
st_next: call lamp_off
        mov  r0,#$21
        mov  @r0,#$20
        mov  r0,#$20
        mov  @r0,#$1
        jmp  main
st_over: call lamp_off
        mov  r4,#msg_over & $FF
        call message
        mov  r0,#$21
        mov  @r0,#$80
        mov  r0,#$20
        mov  @r0,#$3
        jmp  main
st_done: mov  r0,#$21
        mov  a,@r0
        jnz  main
        call attract
        jmp  main
states: .db st_attract & $FF,st_wait & $FF,st_play & $FF,st_done & $FF
msg_ready: .db $52,$45,$41,$44,$59,$20,$20,$20,$00
msg_over: .db $47,$41,$4D,$45,$20,$4F,$56,$45,$52,$00
msg_title: .db $52,$45,$41,$43,$54,$20,$38,$31,$00
; A = the byte at A in page 0.
read_page0: movp a,@a
        ret

        .org $0100
; The keys pressed: A = their bits, 0 for none; a key counts once.
keys:   in   a,p1
        cpl  a
        mov  r2,a
        mov  r0,#$29
        xrl  a,@r0
        anl  a,r2
        xch  a,r2
        mov  @r0,a
        mov  a,r2
        ret
; The number of the lowest key of A, 0-7; 8 for none.
key_number: mov  r3,#$0
kn_loop: jb0  kn_done
        rr   a
        inc  r3
        mov  r2,a
        mov  a,r3
        xrl  a,#$8
        jz   kn_done
        mov  a,r2
        jmp  kn_loop
kn_done: mov  a,r3
        ret
; The lamp of $22 on, or all off.
lamp_on: mov  r0,#$22
        mov  a,@r0
        anl  a,#$F8
        jnz  lamp_off
        mov  a,@r0
        add  a,#lamp_bits & $FF
        movp a,@a
        jmp  lamp_out
lamp_off: mov  a,#$7
lamp_out: anl  p2,#$87
        rl   a
        rl   a
        rl   a
        anl  a,#$78
        mov  r2,a
        in   a,p2
        orl  a,r2
        outl p2,a
        ret
lamp_bits: .db $0,$1,$2,$3,$4,$5,$6
; A new game: score and misses 0, "READY" shown.
new_game: mov  r0,#$23
        mov  @r0,#$0
        inc  r0
        mov  @r0,#$0
        inc  r0
        mov  @r0,#$0
        mov  r4,#msg_ready & $FF
        call message
        mov  r0,#$21
        mov  @r0,#$40
        mov  r0,#$20
        mov  @r0,#$1
        ret
attract: mov  r4,#msg_title & $FF
        call message
        mov  r0,#$20
        mov  @r0,#$0
        ret
; The message at r4 in page 0, to the display, blanks after its 0.
message: mov  r1,#$30
        mov  r2,#$8
msg_loop: mov  a,r4
        call read_page0
        jz   msg_blank
        inc  r4
        jmp  msg_put
msg_blank: mov  a,#$20
msg_put: mov  @r1,a
        inc  r1
        djnz r2,msg_loop
        ret
; The score in the last four characters.
show_score: mov  r1,#$37
        mov  r0,#$23
        mov  r2,#$2
ss_loop: mov  a,@r0
        anl  a,#$F
        add  a,#$30
        mov  @r1,a
        dec  r1
        mov  a,@r0
        swap a
        anl  a,#$F
        add  a,#$30
        mov  @r1,a
        dec  r1
        inc  r0
        djnz r2,ss_loop
        ret

; The timer: the next character of the display, and the game's clocks.
show:   mov  a,#$40
        mov  t,a
        mov  r0,#$28
        mov  a,@r0
        inc  a
        anl  a,#$7
        mov  @r0,a
        mov  r3,a
        add  a,#$30
        mov  r1,a
        mov  a,@r1
        add  a,#$E0
        anl  a,#$3F
        rl   a
        mov  r2,a
        movp3 a,@a
        outl bus,a
        orl  p2,#$80
        anl  p2,#$7F
        mov  a,r2
        inc  a
        movp3 a,@a
        outl bus,a
        in   a,p2
        anl  a,#$F8
        orl  a,r3
        outl p2,a
        mov  a,r3
        jnz  show_done
        mov  r0,#$21
        mov  a,@r0
        jz   sd_time
        dec  a
        mov  @r0,a
sd_time: mov  r0,#$27
        mov  a,@r0
        jz   show_done
        dec  a
        mov  @r0,a
show_done: mov  a,r7
        retr

        .org $0300
; The sixteen segments of each character from $20 to $5F, low byte first.
font:   .dw $0000,$0006,$0202,$12CE,$12ED,$3FE4,$0B59,$0200
        .dw $0C00,$2100,$3FC0,$12C0,$2000,$00C0,$0000,$2400
        .dw $243F,$0406,$00DB,$008F,$00E6,$2069,$00FD,$0007
        .dw $00FF,$00EF,$1200,$2200,$0C00,$00C8,$2100,$1083
        .dw $02BB,$00F7,$128F,$0039,$120F,$0079,$0071,$00BD
        .dw $00F6,$1209,$001E,$0C70,$0038,$0536,$0936,$003F
        .dw $00F3,$083F,$08F3,$00ED,$1201,$003E,$2430,$2836
        .dw $2D00,$1500,$2409,$0039,$0900,$000F,$2803,$0008
        .org $07F8
        .db $52,$38,$31,$00,$00,$00,$00,$A7
