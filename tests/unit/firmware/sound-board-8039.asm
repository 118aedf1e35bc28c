; Sound board for an 8039 with 4 KiB of external ROM, in the manner of the
; arcade boards of the early 1980s: the main board latches a command on
; the bus and pulls INT; the timer interrupt steps a wave of eight samples
; out of P1 into a DAC; the main loop runs the sound effects, and the tune
; player sits in the upper 2 KiB, called with sel mb1.
; RAM: $20 command, $21 effect playing, $22 its length, $23 timer reload
; (the pitch), $24 volume, $25 envelope phase, $26 sample index, $27 tune
; position, $28 note length, $2B tick flag, $2C noise seed, $30-$37 wave.
        .org $0000
reset:  jmp  start
        .org $0003
latch:  jmp  cmd_isr
        .org $0007
timer:  sel  rb1
        mov  r7,a
        jmp  wave_isr
start:  dis  i
        dis  tcnti
        sel  rb0
        sel  mb0
        clr  a
        outl p1,a
        mov  r0,#$3F
clr:    mov  @r0,a
        djnz r0,clr
; the main board needs a while after reset: sixteen overflows
        mov  t,a
        strt t
        mov  r2,#$10
pw_wait: jtf  pw_tick
        jmp  pw_wait
pw_tick: djnz r2,pw_wait
        stop tcnt
        call load_wave
        mov  a,#$E0
        mov  r0,#$23
        mov  @r0,a
        mov  t,a
        strt t
        en   tcnti
        en   i
main:   jf1  to_cmd
        mov  r0,#$21
        mov  a,@r0
        jz   main
        anl  a,#$7
        add  a,#fx_table & $FF
        jmpp @a
fx_table: .db main & $FF,fx_blip & $FF,fx_sweep & $FF,fx_noise & $FF
        .db fx_boom & $FF,fx_tune & $FF,fx_sweep & $FF,fx_blip & $FF
to_cmd: jmp  new_cmd
fx_blip: call tick
        jz   main
        call fx_count
        jz   fx_end
        jmp  main
fx_sweep: call tick
        jz   main
        mov  r0,#$23
        mov  a,@r0
        add  a,#$4
        mov  @r0,a
        call fx_count
        jz   fx_end
        jmp  main
fx_noise: call tick
        jz   main
        call random
        orl  a,#$C0
        mov  r0,#$23
        mov  @r0,a
        call fx_count
        jz   fx_end
        jmp  main
fx_boom: call tick
        jz   main
        mov  r0,#$23
        mov  a,@r0
        add  a,#$FE
        mov  @r0,a
        mov  r0,#$24
        mov  a,@r0
        jz   fx_end
        dec  a
        mov  @r0,a
        jmp  main
fx_tune: call tick
        jz   main
        sel  mb1
        call tune_step
        sel  mb0
        jnz  main
fx_end: mov  r0,#$21
        mov  @r0,#$0
        jmp  main

; The main board's command, latched on the bus.
cmd_isr: sel  rb1
        mov  r6,a
        ins  a,bus
        mov  r0,#$20
        mov  @r0,a
        clr  f1
        cpl  f1
        mov  a,r6
        retr

; The timer: the next sample of the wave to the DAC, and a tick for the
; main loop every 256 samples.
wave_isr: mov  r0,#$23
        mov  a,@r0
        mov  t,a
        mov  r0,#$26
        mov  a,@r0
        inc  a
        anl  a,#$7
        mov  @r0,a
        add  a,#$30
        mov  r1,a
        mov  a,@r1
        outl p1,a
        djnz r5,wi_done
        mov  r0,#$2B
        mov  @r0,#$1
wi_done: mov  a,r7
        retr

        .org $0100
new_cmd: clr  f1
        mov  r0,#$20
        mov  a,@r0
        anl  a,#$F
        add  a,#cmd_table & $FF
        jmpp @a
c_silence: mov  r0,#$21
        mov  @r0,#$0
        jmp  main
c_blip: mov  a,#$1
        mov  r1,#$A0
        jmp  c_start
c_sweep: mov  a,#$2
        mov  r1,#$80
        jmp  c_start
c_noise: mov  a,#$3
        mov  r1,#$F0
        jmp  c_start
c_boom: mov  a,#$4
        mov  r1,#$40
c_start: mov  r0,#$21
        mov  @r0,a
        inc  r0
        mov  @r0,#$20
        inc  r0
        mov  a,r1
        mov  @r0,a
        inc  r0
        mov  @r0,#$F
        jmp  main
c_tune: mov  r0,#$20
        mov  a,@r0
        add  a,#$FB
        anl  a,#$3
        sel  mb1
        call tune_start
        sel  mb0
        mov  r0,#$21
        mov  @r0,#$5
        jmp  main
c_square: mov  r3,#$0
        jmp  c_wave
c_saw:  mov  r3,#$8
        jmp  c_wave
c_sine: mov  r3,#$10
c_wave: call lw_r3
        jmp  main
cmd_table: .db c_silence & $FF,c_blip & $FF,c_sweep & $FF,c_noise & $FF
        .db c_boom & $FF,c_tune & $FF,c_tune & $FF,c_tune & $FF
        .db c_tune & $FF,c_square & $FF,c_saw & $FF,c_sine & $FF
        .db c_silence & $FF,c_silence & $FF,c_silence & $FF,c_silence & $FF

; The eight samples of wave r3 (0 square, 8 saw, 16 sine) to $30-$37.
load_wave: mov  r3,#$10
lw_r3:  mov  r0,#$37
        mov  r2,#$8
lw_loop: mov  a,r3
        add  a,r2
        dec  a
        add  a,#waves & $FF
        movp a,@a
        mov  @r0,a
        dec  r0
        djnz r2,lw_loop
        ret
waves:  .db $FF,$FF,$FF,$FF,$00,$00,$00,$00
        .db $00,$20,$40,$60,$80,$A0,$C0,$E0
        .db $80,$DA,$FF,$DA,$80,$25,$00,$25

; A = the tick flag, which it clears.
tick:   mov  r0,#$2B
        mov  a,@r0
        mov  @r0,#$0
        ret
; A = the effect's length, one less.
fx_count: mov  r0,#$22
        mov  a,@r0
        dec  a
        mov  @r0,a
        ret
; The factory's test: a steady tone out of the DAC.
test_tone: mov  a,#$FF
tt_loop: outl p1,a
        cpl  a
        djnz r2,tt_loop
        jmp  tt_loop
copyright: .db $28,$43,$29,$31,$39,$38,$32,$20
        .db $53,$4E,$44,$20,$56,$31,$2E,$33

; A = the next value of the noise register.
        .org $01F6
random: mov  r0,#$2C
        mov  a,@r0
        jnz  rnd_go
        mov  a,#$5A
rnd_go: clr  c
        rlc  a
        jnc  rnd_keep
        xrl  a,#$1D
rnd_keep: mov  @r0,a
        ret

; The tune player, called with sel mb1.
        .org $0800
; A = the tune, 0-3.
tune_start: add  a,#tune_heads & $FF
        movp a,@a
        mov  r0,#$27
        mov  @r0,a
        inc  r0
        mov  @r0,#$1
        mov  r0,#$25
        mov  @r0,#$0
        ret
tune_heads: .db tune0 & $FF,tune1 & $FF,tune2 & $FF,tune3 & $FF
; One tick of the tune: A = 0 where it has ended.
tune_step: mov  r0,#$28
        mov  a,@r0
        dec  a
        mov  @r0,a
        jnz  ts_hold
ts_next: dec  r0
        mov  a,@r0
        inc  a
        mov  @r0,a
        dec  a
        call read_tune
        jz   ts_end
        mov  r2,a
        anl  a,#$1F
        xrl  a,#$1F
        jz   ts_control
        xrl  a,#$1F
        call note_pitch
        mov  r0,#$23
        mov  @r0,a
        mov  r0,#$25
        mov  @r0,#$0
        mov  a,r2
        swap a
        rr   a
        anl  a,#$7
        add  a,#len_table & $FF
        movp a,@a
        mov  r0,#$28
        mov  @r0,a
ts_hold: call envelope
        mov  a,#$1
        ret
ts_end: clr  a
        ret
; A note of $1F: its top bits choose what the tune does.
ts_control: mov  a,r2
        swap a
        rr   a
        anl  a,#$3
        add  a,#ctl_table & $FF
        jmpp @a
ctl_table: .db ctl_rest & $FF,ctl_loud & $FF,ctl_soft & $FF,ctl_loop & $FF
ctl_rest: mov  r0,#$28
        mov  @r0,#$4
        mov  r0,#$24
        mov  @r0,#$0
        jmp  ts_hold
ctl_loud: mov  r0,#$24
        mov  @r0,#$F
        mov  r0,#$28
        jmp  ts_next
ctl_soft: mov  r0,#$24
        mov  @r0,#$6
        mov  r0,#$28
        jmp  ts_next
ctl_loop: mov  r0,#$27
        mov  a,@r0
        add  a,#$F0
        mov  @r0,a
        mov  r0,#$28
        jmp  ts_next
len_table: .db $1,$2,$3,$4,$6,$8,$C,$10

; The envelope: the phase picks the step.
envelope: mov  r0,#$25
        mov  a,@r0
        add  a,#env_table & $FF
        jmpp @a
env_attack: mov  r0,#$24
        mov  a,@r0
        add  a,#$3
        mov  @r0,a
        add  a,#$F1
        jnc  env_done
        mov  r0,#$25
        mov  @r0,#$1
env_done: ret
env_decay: mov  r0,#$24
        mov  a,@r0
        dec  a
        mov  @r0,a
        add  a,#$F6
        jc   env_done
        mov  r0,#$25
        mov  @r0,#$2
        ret
env_sustain: mov  r0,#$28
        mov  a,@r0
        add  a,#$FE
        jc   env_done
        mov  r0,#$25
        mov  @r0,#$3
        ret
env_release: mov  r0,#$24
        mov  a,@r0
        jz   env_done
        dec  a
        mov  @r0,a
        ret
env_table: .db env_attack & $FF,env_decay & $FF,env_sustain & $FF,env_release & $FF
; Vibrato: a small swing of the pitch, one step a tick.
vibrato: .db $00,$01,$02,$01,$00,$FF,$FE,$FF

        .org $0900
; A = the byte of the tunes at A.
read_tune: movp a,@a
        ret
; A note: its low five bits the pitch (1-30; 31 a control), its top
; three the length; 0 ends the tune.
tune0:  .db $2C,$2E,$30,$51,$30,$2E,$8C,$1F,$4C,$4E,$50,$71,$D0,$00
tune1:  .db $3F,$25,$27,$29,$2A,$2C,$2E,$30,$31,$B1,$00
tune2:  .db $5F,$60,$63,$65,$68,$65,$63,$E0,$7F,$00
tune3:  .db $21,$23,$25,$26,$28,$2A,$2C,$2D,$6D,$2C,$2A,$28,$26,$25,$23,$21
        .db $FF,$00

        .org $0A00
; A = the timer reload of note A (1-30), from the lowest up.
note_pitch: add  a,#pitches & $FF
        movp a,@a
        ret
pitches: .db $00,$0C,$18,$23,$2D,$37,$41,$4A,$53,$5B,$63,$6A,$72,$78,$7F,$85
        .db $8B,$90,$96,$9B,$A0,$A4,$A8,$AC,$B0,$B4,$B7,$BB,$BE,$C1,$C3,$00

; The maker's mark and the sum of the bytes, at the end of the ROM.
        .org $0FF8
        .db $53,$4E,$44,$2D,$41,$33,$00,$5C
