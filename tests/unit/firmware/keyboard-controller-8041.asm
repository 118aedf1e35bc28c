; Keyboard controller for a UPI-41 (8041A, 1 KiB): scans a 16 x 8 key
; matrix, queues scan codes for the host and answers its commands, in the
; manner of the PC/AT's 8042.
; P2.0-3 select a column through a 4-to-16 decoder, P1 reads its eight
; rows (0 = key down), the LEDs hang on an 8243's port 4.
; RAM: $20 command byte (bit 4: keyboard off), $21/$22 queue head and
; tail, $23 what the next data byte is for, $24 typematic delay, $25 the
; key held, $26 its repeat count, $27 LEDs, $28-$2F the queue, $30-$3F
; the columns as last seen.
        .org $0000
reset:  jmp  start
        .org $0003
ibf:    jmp  host_isr
        .org $0007
tick:   sel  rb1
        mov  r7,a
        jmp  tick_isr
start:  dis  i
        dis  tcnti
        sel  rb0
        mov  a,#$FF
        outl p1,a
        outl p2,a
; RAM test from $3F down to $08, before anything uses the stack
        mov  r0,#$3F
rt_loop: mov  a,#$55
        mov  @r0,a
        xrl  a,@r0
        jnz  rt_bad
        mov  a,#$AA
        mov  @r0,a
        xrl  a,@r0
        jnz  rt_bad
        dec  r0
        mov  a,r0
        add  a,#$F8
        jc   rt_loop
        mov  r7,#$55
        jmp  rt_done
rt_bad: mov  r7,#$FC
rt_done: mov  r0,#$3F
        mov  r1,#$38
clear:  mov  @r0,#$0
        dec  r0
        djnz r1,clear
        mov  a,r7
        call enqueue
        mov  r0,#$20
        mov  @r0,#$45
        mov  r0,#$24
        mov  @r0,#$C
        mov  a,#$10
        mov  sts,a
        mov  a,#$C0
        mov  t,a
        strt t
        en   tcnti
        en   flags
        en   i
main:   mov  r0,#$20
        mov  a,@r0
        jb4  idle
        call scan
idle:   call send
        jmp  main

; One pass over the sixteen columns; r2 counts them down from 16.
scan:   mov  r2,#$10
col:    mov  a,r2
        dec  a
        orl  a,#$F0
        outl p2,a
        in   a,p1
        cpl  a
        mov  r3,a
        mov  a,r2
        add  a,#$2F
        mov  r1,a
        mov  a,r3
        xrl  a,@r1
        jz   col_same
        mov  r4,a
        mov  a,r3
        mov  @r1,a
        call keys
col_same: djnz r2,col
        ret

; The keys of column r2 whose bits r4 changed; r3 the rows down now.
keys:   mov  r5,#$0
k_bit:  mov  a,r4
        jb0  k_change
k_next: mov  a,r4
        rr   a
        mov  r4,a
        mov  a,r3
        rr   a
        mov  r3,a
        inc  r5
        mov  a,r5
        xrl  a,#$8
        jnz  k_bit
        ret
k_change: mov  a,r2
        dec  a
        rl   a
        rl   a
        rl   a
        add  a,r5
        anl  a,#$7F
        movp3 a,@a
        mov  r6,a
        jz   k_next
        mov  a,r3
        jb0  k_make
        mov  a,#$F0
        call enqueue
        mov  r0,#$26
        mov  @r0,#$0
        jmp  k_send
k_make: mov  r0,#$24
        mov  a,@r0
        inc  r0
        xch  a,r6
        mov  @r0,a
        inc  r0
        xch  a,r6
        mov  @r0,a
k_send: mov  a,r6
        call enqueue
        jmp  k_next

; Puts A at the queue's tail, unless it is full; uses r0 and r1.
enqueue: mov  r1,a
        mov  r0,#$22
        mov  a,@r0
        inc  a
        anl  a,#$7
        dec  r0
        xrl  a,@r0
        jz   enq_full
        xrl  a,@r0
        inc  r0
        xch  a,@r0
        add  a,#$28
        xch  a,r1
        mov  @r1,a
enq_full: ret

; Gives the host the byte at the queue's head once it has read the last.
send:   dis  i
        jobf send_done
        mov  r0,#$21
        mov  a,@r0
        inc  r0
        xrl  a,@r0
        jz   send_done
        xrl  a,@r0
        mov  r1,a
        inc  a
        anl  a,#$7
        dec  r0
        mov  @r0,a
        mov  a,r1
        add  a,#$28
        mov  r1,a
        mov  a,@r1
        out  dbb,a
send_done: en   i
        ret

; The timer: typematic repeat of the key held.
tick_isr: mov  a,#$C0
        mov  t,a
        mov  r0,#$26
        mov  a,@r0
        jz   tick_done
        dec  a
        mov  @r0,a
        jnz  tick_done
        mov  @r0,#$3
        dec  r0
        mov  a,@r0
        call enqueue
tick_done: mov  a,r7
        retr

        .org $0100
; The host wrote a byte: F1 tells a command from data.
host_isr: sel  rb1
        mov  r7,a
        jf1  to_cmd
        in   a,dbb
        mov  r6,a
        mov  r0,#$23
        mov  a,@r0
        mov  @r0,#$0
        add  a,#pend_table & $FF
        jmpp @a
pend_table: .db pend_kbd & $FF,pend_cmdbyte & $FF,pend_outport & $FF
        .db pend_leds & $FF,pend_rate & $FF,pend_set & $FF
; A byte for the keyboard: its commands are $ED to $FF.
pend_kbd: mov  a,r6
        add  a,#$13
        jnc  k_resend
        add  a,#kbd_table & $FF
        jmpp @a
kbd_table: .db k_leds & $FF,k_echo & $FF,k_resend & $FF,k_set & $FF
        .db k_resend & $FF,k_ident & $FF,k_rate & $FF,k_enable & $FF
        .db k_disable & $FF,k_default & $FF,k_ack & $FF,k_ack & $FF
        .db k_ack & $FF,k_ack & $FF,k_ack & $FF,k_ack & $FF
        .db k_ack & $FF,k_resend & $FF,k_reset & $FF
k_resend: mov  a,#$FE
        jmp  answer
k_echo: mov  a,#$EE
        jmp  answer
k_leds: mov  a,#$3
        jmp  k_wait
k_rate: mov  a,#$4
        jmp  k_wait
k_set:  mov  a,#$5
k_wait: mov  @r0,a
k_ack:  mov  a,#$FA
        jmp  answer
k_ident: mov  r3,#$3
id_loop: mov  a,r3
        dec  a
        add  a,#id_bytes & $FF
        movp a,@a
        call enqueue
        djnz r3,id_loop
        jmp  host_done
id_bytes: .db $83,$AB,$FA
k_enable: mov  r0,#$20
        mov  a,@r0
        anl  a,#$EF
        mov  @r0,a
        jmp  k_ack
k_disable: mov  r0,#$20
        mov  a,@r0
        orl  a,#$10
        mov  @r0,a
        jmp  k_ack
k_default: mov  r0,#$24
        mov  @r0,#$C
        jmp  k_ack
k_reset: mov  a,#$FA
        call enqueue
        mov  a,#$AA
answer: call enqueue
host_done: mov  a,r7
        retr
to_cmd: jmp  host_cmd
pend_cmdbyte: mov  r0,#$20
        mov  a,r6
        mov  @r0,a
        jmp  host_done
pend_outport: mov  a,r6
        orl  a,#$F
        outl p2,a
        jmp  host_done
pend_leds: mov  a,r6
        anl  a,#$7
        mov  r0,#$27
        mov  @r0,a
        movd p4,a
        jmp  k_ack
pend_rate: mov  a,r6
        anl  a,#$1F
        inc  a
        mov  r0,#$24
        mov  @r0,a
        jmp  k_ack
pend_set: mov  a,r6
        xrl  a,#$2
        jz   k_ack
        jmp  k_resend

        .org $0200
; A command from the host: dispatched on its high digit.
host_cmd: in   a,dbb
        mov  r6,a
        swap a
        anl  a,#$F
        add  a,#cmd_table & $FF
        jmpp @a
cmd_table: .db c_ignore & $FF,c_ignore & $FF,c_read_cmd & $FF,c_ignore & $FF
        .db c_ignore & $FF,c_ignore & $FF,c_write_cmd & $FF,c_ignore & $FF
        .db c_ignore & $FF,c_ignore & $FF,c_group_a & $FF,c_ignore & $FF
        .db c_read_in & $FF,c_write_out & $FF,c_read_test & $FF,c_pulse & $FF
c_group_a: mov  a,r6
        anl  a,#$F
        add  a,#a_table & $FF
        jmpp @a
c_ignore: jmp  host_done
c_read_cmd: mov  r0,#$20
        mov  a,@r0
        jmp  answer
c_write_cmd: mov  r0,#$23
        mov  @r0,#$1
        jmp  host_done
c_write_out: mov  r0,#$23
        mov  @r0,#$2
        jmp  host_done
c_read_in: in   a,p1
        jmp  answer
c_read_test: clr  a
        jnt0 rt_t1
        orl  a,#$1
rt_t1:  jnt1 rt_end
        orl  a,#$2
rt_end: jmp  answer
c_pulse: mov  a,r6
        jb0  c_ignore
        anl  p2,#$7F
        nop
        nop
        orl  p2,#$80
        jmp  host_done
a_table: .db c_ignore & $FF,c_version & $FF,c_ignore & $FF,c_ignore & $FF
        .db c_ignore & $FF,c_ignore & $FF,c_ignore & $FF,c_ignore & $FF
        .db c_ignore & $FF,c_zero & $FF,c_self & $FF,c_zero & $FF
        .db c_ignore & $FF,c_kbd_off & $FF,c_kbd_on & $FF,c_ignore & $FF
c_version: mov  r4,#version & $FF
        mov  r3,#$7
ver_loop: mov  a,r4
        movp a,@a
        call enqueue
        inc  r4
        djnz r3,ver_loop
        jmp  host_done
version: .db $4B,$42,$43,$20,$32,$2E,$31
c_zero: clr  a
        jmp  answer
c_self: mov  a,#$55
        jmp  answer
c_kbd_off: mov  r0,#$20
        mov  a,@r0
        orl  a,#$10
        mov  @r0,a
        jmp  host_done
c_kbd_on: mov  r0,#$20
        mov  a,@r0
        anl  a,#$EF
        mov  @r0,a
        jmp  host_done

        .org $0300
; Key number (column * 8 + row) to scan code; 0 where no key sits.
xlate:  .db $00,$01,$3B,$3C,$3D,$3E,$3F,$40
        .db $29,$02,$03,$04,$05,$06,$07,$08
        .db $0F,$10,$11,$12,$13,$14,$15,$16
        .db $3A,$1E,$1F,$20,$21,$22,$23,$24
        .db $2A,$2C,$2D,$2E,$2F,$30,$31,$32
        .db $1D,$00,$38,$39,$00,$00,$00,$00
        .db $09,$0A,$0B,$0C,$0D,$0E,$41,$42
        .db $17,$18,$19,$1A,$1B,$1C,$43,$44
        .db $25,$26,$27,$28,$2B,$00,$57,$58
        .db $33,$34,$35,$36,$00,$00,$00,$00
        .db $45,$46,$47,$48,$49,$4A,$00,$00
        .db $4B,$4C,$4D,$4E,$4F,$50,$00,$00
        .db $51,$52,$53,$37,$00,$00,$00,$00
        .db $00,$00,$00,$00,$00,$00,$00,$00
        .db $00,$00,$00,$00,$00,$00,$00,$00
        .db $00,$00,$00,$00,$00,$00,$00,$00
; ROM checksum and date, as the factory wrote them
        .org $03F8
        .db $38,$34,$2D,$31,$31,$2D,$30,$37
