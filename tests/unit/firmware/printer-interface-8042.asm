; Printer interface for a UPI-42 (8042, 2 KiB): the host writes commands
; (F1 set) and data bytes into DBB; the 8042 strobes each byte out of P1
; to the printer, reads its status on P2 and answers status queries.
; Commands are $00-$07; the data's control codes $08-$0D have handlers of
; their own, found by a range check that wraps.
; RAM: $20 mode, $21 column, $22 status, $23 line count, $24 error.
; r5 (bank 0) holds the print loop's next step; bank 1 is the IBF
; interrupt's.
        .org $0000
reset:  jmp  start
        .org $0003
ibf:    jmp  host_isr
        .org $0007
tick:   retr
start:  dis  i
        dis  tcnti
        sel  rb0
        mov  a,#$FF
        outl p1,a
        outl p2,a
        clr  a
        mov  r0,#$3F
wipe:   mov  @r0,a
        djnz r0,wipe
        mov  r5,#steps & $FF
        en   flags
        en   i
loop:   mov  a,r5
        jmpp @a
steps:  .db s_idle & $FF,s_strobe & $FF,s_wait & $FF
s_idle: mov  r0,#$22
        mov  a,@r0
        mov  sts,a
        jmp  loop
s_strobe: anl  p2,#$FE
        orl  p2,#$1
        mov  r5,#steps + $2 & $FF
        jmp  loop
s_wait: in   a,p2
        cpl  a
        jb7  loop
        mov  r5,#steps & $FF
        jmp  loop

; A byte from the host: a command where F1 says so, else data.
host_isr: sel  rb1
        mov  r7,a
        jf1  command
        in   a,dbb
        mov  r6,a
        add  a,#$F8
        jnc  printable
        add  a,#$FA
        jc   printable
        add  a,#controls + $6 & $FF
        jmp  control
printable: mov  a,r6
        outl p1,a
        mov  r0,#$21
        inc  @r0
        sel  rb0
        mov  r5,#steps + $1 & $FF
        sel  rb1
        mov  a,r7
        retr
command: in   a,dbb
        anl  a,#$7
        add  a,#commands & $FF
        jmp  control

        .org $0100
; One jmpp for both tables: the caller's A picks the entry.
control: jmpp @a
commands: .db c_reset & $FF,c_status & $FF,c_status & $FF,c_form & $FF
        .db c_online & $FF,c_offline & $FF,c_count & $FF,c_reset & $FF
c_reset: mov  r0,#$21
        mov  @r0,#$0
        mov  r0,#$23
        mov  @r0,#$0
        jmp  done
c_status: mov  r0,#$22
        mov  a,@r0
        out  dbb,a
        jmp  done
c_form: mov  a,#$C
        outl p1,a
        jmp  c_reset
c_online: orl  p2,#$80
        jmp  done
c_offline: anl  p2,#$7F
        jmp  done
c_count: mov  r0,#$23
        mov  a,@r0
        call bcd
        out  dbb,a
        jmp  done
done:   mov  a,r7
        retr
; The control codes $08-$0D: backspace, tab, line feed, vertical tab,
; form feed, carriage return.
controls: .db k_back & $FF,k_tab & $FF,k_line & $FF,k_line & $FF
        .db c_form & $FF,k_return & $FF
k_back: mov  r0,#$21
        mov  a,@r0
        jz   done
        dec  a
        mov  @r0,a
        jmp  done
k_tab:  mov  r0,#$21
        mov  a,@r0
        add  a,#$8
        anl  a,#$F8
        mov  @r0,a
        jmp  done
k_line: mov  r0,#$23
        inc  @r0
        mov  a,#$A
        outl p1,a
        jmp  done
k_return: mov  r0,#$21
        mov  @r0,#$0
        mov  a,#$D
        outl p1,a
        jmp  done

; The low digit of A as its ASCII code, from a table read in this page.
bcd:    anl  a,#$F
        add  a,#digits & $FF
        movp a,@a
        ret
digits: .db $30,$31,$32,$33,$34,$35,$36,$37
        .db $38,$39,$41,$42,$43,$44,$45,$46
