        .org $0000
L0000:  jmp  L0010           ; 0000  04 10   reset
        .db $00              ; 0002
L0003:  jmp  L006B           ; 0003  04 6B   interrupt
        .db $00,$00          ; 0005
L0007:  jmp  L0074           ; 0007  04 74   timer
        .db $00,$00,$00,$00,$00,$00,$00 ; 0009
L0010:  dis  i               ; 0010  15      jumped to from $0000
        dis  tcnti           ; 0011  35
        sel  rb0             ; 0012  C5
        sel  mb0             ; 0013  E5
        clr  a               ; 0014  27
        mov  psw,a           ; 0015  D7
        clr  c               ; 0016  97
        clr  f0              ; 0017  85
        clr  f1              ; 0018  A5
        mov  r0,#$3F         ; 0019  B8 3F
L001B:  mov  @r0,a           ; 001B  A0      branched to from $001C
        djnz r0,L001B        ; 001C  E8 1B
        mov  a,#$FF          ; 001E  23 FF
        outl p1,a            ; 0020  39
        outl p2,a            ; 0021  3A
        outl bus,a           ; 0022  02
        mov  a,#$C0          ; 0023  23 C0
        mov  t,a             ; 0025  62
        strt t               ; 0026  55
        en   tcnti           ; 0027  25
        en   i               ; 0028  05
L0029:  call L0043           ; 0029  14 43   jumped to from $0036, $0041; branched to from $0032, $0034, $003C
        jz   L0030           ; 002B  C6 30
        mov  r2,a            ; 002D  AA
        call L0056           ; 002E  14 56
L0030:  jtf  L0038           ; 0030  16 38   branched to from $002B
        jnt0 L0029           ; 0032  26 29
        jt1  L0029           ; 0034  56 29
        jmp  L0029           ; 0036  04 29
L0038:  inc  r5              ; 0038  1D      branched to from $0030
        mov  a,r5            ; 0039  FD
        anl  a,#$F           ; 003A  53 0F
        jnz  L0029           ; 003C  96 29
        in   a,p1            ; 003E  09
        cpl  a               ; 003F  37
        outl p1,a            ; 0040  39
        jmp  L0029           ; 0041  04 29
L0043:  mov  r3,#$4          ; 0043  BB 04   called from $0029
        mov  r4,#$FE         ; 0045  BC FE
L0047:  mov  a,r4            ; 0047  FC      branched to from $0052
        outl p2,a            ; 0048  3A
        in   a,p1            ; 0049  09
        cpl  a               ; 004A  37
        anl  a,#$F           ; 004B  53 0F
        jnz  L0055           ; 004D  96 55
        mov  a,r4            ; 004F  FC
        rl   a               ; 0050  E7
        mov  r4,a            ; 0051  AC
        djnz r3,L0047        ; 0052  EB 47
        clr  a               ; 0054  27
L0055:  ret                  ; 0055  83      branched to from $004D
L0056:  mov  r6,a            ; 0056  AE      called from $002E
        anl  a,#$F           ; 0057  53 0F
        movd p4,a            ; 0059  3C
        mov  a,r6            ; 005A  FE
        swap a               ; 005B  47
        anl  a,#$F           ; 005C  53 0F
        movd p5,a            ; 005E  3D
        orld p6,a            ; 005F  8E
        anld p7,a            ; 0060  9F
        movd a,p7            ; 0061  0F
        xrl  a,r6            ; 0062  DE
        jb3  L0068           ; 0063  72 68
        orl  p1,#$80         ; 0065  89 80
        ret                  ; 0067  83
L0068:  anl  p1,#$7F         ; 0068  99 7F   branched to from $0063
        ret                  ; 006A  83
L006B:  sel  rb1             ; 006B  D5      jumped to from $0003
        mov  r7,a            ; 006C  AF
        ins  a,bus           ; 006D  08
        mov  @r1,#$20        ; 006E  B1 20
        xch  a,@r1           ; 0070  21
        inc  @r1             ; 0071  11
        mov  a,r7            ; 0072  FF
        retr                 ; 0073  93
L0074:  sel  rb1             ; 0074  D5      jumped to from $0007
        mov  r7,a            ; 0075  AF
        mov  a,#$C0          ; 0076  23 C0
        mov  t,a             ; 0078  62
        mov  r0,#$21         ; 0079  B8 21
        mov  a,@r0           ; 007B  F0
        add  a,#$1           ; 007C  03 01
        da   a               ; 007E  57
        mov  @r0,a           ; 007F  A0
        jnc  L0087           ; 0080  E6 87
        inc  r0              ; 0082  18
        mov  a,@r0           ; 0083  F0
        addc a,#$0           ; 0084  13 00
        mov  @r0,a           ; 0086  A0
L0087:  mov  a,r7            ; 0087  FF      branched to from $0080
        retr                 ; 0088  93
        .db $FA,$E3,$AA,$FA,$A3,$B3,$3F ; 0089
        .db $06              ; 0090
        .db $5B,$4F,$66,$6D,$7D ; 0091   "[Ofm}"
        .db $07,$7F          ; 0096
        .db $6F,$30,$81,$90,$67,$F7,$77,$F5 ; 0098
        .db $CB,$07          ; 00A0
        .db $75,$45,$65,$42  ; 00A2   "uEeB"
        .db $C7,$A7          ; 00A6
        .db $95,$B5,$B6,$B6,$76,$B6,$F6,$B6 ; 00A8
        .db $86,$B6,$36,$B6,$46,$B6,$43,$01 ; 00B0
        .db $49,$41,$D3,$55,$D0,$5A,$51,$98 ; 00B8
        .db $F0,$9A,$0F,$88,$0F,$8A,$10 ; 00C0
        .db $6B,$60,$7C,$71,$2D ; 00C7   "k`|q-"
        .db $F1,$E5,$04,$29  ; 00CC
        .end
