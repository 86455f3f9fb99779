;
; Veskaro.as - declarations of the Veskaro.dll plugin for HSP scripts
;
;   #include "Veskaro.as"
;
; How the calls are declared
; --------------------------
; Every declaration below is in the old style: the function name is written without quotes
; (the #uselib line quotes the DLL, as it should), so the host looks up the decorated name
; (_tazu_xxx@16) and hands the script the negation of the call's result in stat. Every call
; of this plugin relies on that: stat is 0 on success, the value asked for (a size, a colour,
; a time...), or a failure code (VSK_FAIL and friends below). Never redeclare these calls with
; a quoted function name and a type list: stat would then be the raw, negated result.
;
; Runtimes
; --------
; This header and Veskaro.dll go with the host's 32-bit runtime. For the 64-bit runtime include
; Veskaro64.as instead, which the build makes from this file: the same declarations, naming
; Veskaro64.dll. Neither DLL loads into the other runtime.
; On the 64-bit runtime a script integer cannot carry an address: varptr keeps only its low 32
; bits. The declarations here never take an address from an integer; addresses come only from
; var, bmscr, str and the host's own $10, $20 and $202 words, whole on both runtimes.
;
; Every call takes four arguments. Arguments shown as "int" that a call does not use may be
; left out; they are passed as 0.
;
; Screens
; -------
; Calls that work on a screen given as an argument come in two forms:
;   tazu_xxx       the current screen, the one chosen with gsel (numeric type code $2, or
;                  bmscr in a type list); it takes no script argument.
;   tazu_xxx_var   any screen, passed as a variable that holds the screen's record:
;                      mref scr, 96 + 2     ; scr now stands for screen 2
;                      tazu_fset_var scr
;                  (mref v, 67 gives the current screen.)
; The screen keeps its drawing position (pos) for the calls that draw or capture "at the
; current position"; set it with pos on that screen before the call.
; The palette effects, the sprite slots and the QV images expect 8-bit palette screens
; (screen/buffer with mode 1); the full-colour fades and chibi_GetF 24-bit screens
; (mode 0). Use widths that are multiples of 4: the plugin assumes rows without padding.
;
; Archive text
; ------------
; The loaders read through the packed-data archive. They take an archive text "file,offset"
; (the archive file and the byte position where the archive starts in it) in one of two ways:
;   tazu_xxx       a string the script gives, e.g. "data.dpm,0", or "" for plain files only;
;   tazu_xxx_pack  the host's own packed data (numeric type code $20): the archive that the
;                  executable was packed with.
; The archive may be a DPMX or a DPM2 archive (the packed data of HSP 3.7). The first archive
; that opens with at least one entry stays in use for the rest of the run; later archive
; texts are ignored. A name not in the archive is read as a plain file. The text is split at
; its last comma (a path may hold commas), and the call writes a NUL over that comma.
; A loader given a missing file reports stat 0, like success: check what arrived, with
; chibi_GetInfo for a sprite slot, or with a size read from the image.
;
; The host's own reader
; ---------------------
; Encrypted entries (#epack, #epackdir) only the host can read. One line at the start of the
; script hands every later named read to the host's own file reader, which knows every pack
; the host has open, in any format, encrypted or not, and then the plain files:
;     tazu_dpmhost
; An archive the script opens itself with an archive text is still searched first; names it
; does not hold (and its encrypted entries) go to the host. The host's own packed data (the
; _pack forms, whose text names the running program) are then never opened by the plugin:
; the host reads them.
;
; Positive results
; ----------------
; In the old style a positive result is a wait request or an error to the host. Only the
; timers can give one: tazu_count and tazu_countlook 2^31 ms (about 24.8 days) after
; tazu_countset, or after the plugin was loaded when tazu_countset was never called.

#ifndef __VESKARO_AS__
#define __VESKARO_AS__

#uselib "Veskaro.dll"

; ---- version ----
#func tazu_GetTazuVER     tazu_GetTazuVER     int,int,int,var   ; ,,, string var (12+ bytes)
#func tazu_GetTazuVER_ref tazu_GetTazuVER     $10               ; version text into refstr

; ---- screen selection and block copies (8-bit screens) ----
#func tazu_fset           tazu_fset           $2                ; source := current screen
#func tazu_fset_var       tazu_fset           var,int,int,int   ; source := screen var (mref)
#func tazu_tset           tazu_tset           $2                ; target := current screen
#func tazu_tset_var       tazu_tset           var,int,int,int   ; target := screen var (mref)
#func tazu_copyset        tazu_copyset        int,int,int,int   ; x, y, w, h copy region
#func tazu_gcopy          tazu_gcopy          int,int,int,int   ; x, y, w, h (w in steps of 4)
#func tazu_gcopy2         tazu_gcopy2         int,int,int,int   ; transparent colour
#func tazu_gcopy2e        tazu_gcopy2e        int,int,int,int   ; transparent colour, clipped

; ---- fade copies ----
#func tazu_GFade          tazu_GFade          int,int,int,int   ; level 0-255, transparent
#func tazu_GFade2         tazu_GFade2         var,int,int,int   ; 16-byte pattern variable

; ---- scaled copies ----
#func tazu_polycopy       tazu_polycopy       int,int,int,int   ; W, H, first row span, fill
#func tazu_zoomcopy       tazu_zoomcopy       int,int,int,int   ; W, H, fill, transparent

; ---- rotated copy ----
#func tazu_rotset         tazu_rotset         int,int,int,int   ; cx, cy (-1: middle), angle
#func tazu_rotpos         tazu_rotpos         int,int,int,int   ; source x, y, w, h
#func tazu_rotclip        tazu_rotclip        int,int,int,int   ; clip x (-1: screen), y, w, h
#func tazu_rotcopy        tazu_rotcopy        int,int,int,int   ; w, h, fill, transparent

; ---- mesh copies ----
#func tazu_meshcpy        tazu_meshcpy        int,int,int,int   ; x, y, w, h
#func tazu_meshcopy       tazu_meshcopy       int,int,int,int   ; w, h, transparent byte
#func tazu_meshboxs       tazu_meshboxs       int,int,int,int   ; w, h, colour (target)
#func tazu_MeshBOX        tazu_MeshBOX        $2                ; w, h, colour (current screen)
#func tazu_MeshBOX_var    tazu_MeshBOX        var,int,int,int   ; screen var, w, h, colour

; ---- mosaic, fill and tile copies ----
#func tazu_mozcopy        tazu_mozcopy        int,int,int,int   ; w, h, cell size, transparent
#func tazu_fillcopy       tazu_fillcopy       int,int,int,int   ; x, y, sx, sy (640x480)
#func tazu_tilecopy       tazu_tilecopy       int,int,int,int   ; w, h, ox, oy

; ---- double-size transfer ----
#func tazu_HGCP320        tazu_HGCP320        int,int,int,int   ; mode (VSK_HG_...)

; ---- full-colour fade window (24-bit screens) ----
#func tazu_gfini          tazu_gfini          $2                ; w, h (0: whole screen)
#func tazu_gfini_var      tazu_gfini          var,int,int,int   ; screen var, w, h
#func tazu_gfcopy         tazu_gfcopy         $2                ; level % (picture: current)
#func tazu_gfcopy_var     tazu_gfcopy         var,int,int,int   ; picture screen var, level %
#func tazu_gfdec          tazu_gfdec          int,int,int,int   ; red, green, blue
#func tazu_gfinc          tazu_gfinc          int,int,int,int   ; red, green, blue

; ---- packed-data archive ----
#func tazu_dpminit        tazu_dpminit        int,int,int,str   ; ,,, "file,offset"
#func tazu_dpminit_pack   tazu_dpminit        $20               ; the host's packed data
#func tazu_dpmhost        tazu_dpmhost        $202              ; reads through the host

; ---- QV images (8-bit screens) ----
#func tazu_PCP2Load       tazu_PCP2Load       bmscr,str,int,str ; "file.qv", 0, archive text
#func tazu_PCP2Load_var   tazu_PCP2Load       var,str,int,str   ; scr, "file.qv", 0, archive
#func tazu_PCP2Load_pack  tazu_PCP2Load       $26               ; "file.qv" (host archive)
#func tazu_PCP2BLoad      tazu_PCP2BLoad      bmscr,str,int,str ; "file.qvx", index, archive
#func tazu_PCP2BLoad_var  tazu_PCP2BLoad      var,str,int,str   ; scr, "file.qvx", index, arc.
#func tazu_PCP2BLoad_pack tazu_PCP2BLoad      $26               ; "file.qvx", index (host)
#func tazu_GetQVXFormat   tazu_GetQVXFormat   int,str,int,str   ; 0, "file.qvx", index, archive
#func tazu_GetQVXFormat_pack tazu_GetQVXFormat $24              ; 0, "file.qvx", index (host)

; ---- row-XOR codec ----
#func tazu_PCPDecode      tazu_PCPDecode      $2                ; w, h (current screen)
#func tazu_PCPDecode_var  tazu_PCPDecode      var,int,int,int   ; screen var, w, h
#func tazu_PCPDiffPos     tazu_PCPDiffPos     $0                ; does nothing
#func tazu_PCPSaveA       tazu_PCPSaveA       $0                ; does nothing
#func tazu_PCPSaveD       tazu_PCPSaveD       $0                ; does nothing
#func tazu_PCPEncode      tazu_PCPEncode      $0                ; does nothing

; ---- sprite slots 0-2047 ----
#func chibi_Init          chibi_Init          $0
#func chibi_Free          chibi_Free          int,int,int,int   ; first slot, last slot
#func chibi_GetInfo       chibi_GetInfo       int,int,int,int   ; slot, VSK_INFO_...
#func chibi_AllFree       chibi_AllFree       $0
#func chibi_Get           chibi_Get           $2                ; slot, w, h (8-bit capture)
#func chibi_Get_var       chibi_Get           var,int,int,int   ; screen var, slot, w, h
#func chibi_GetF          chibi_GetF          $2                ; slot, w, h (24-bit capture)
#func chibi_GetF_var      chibi_GetF          var,int,int,int   ; screen var, slot, w, h
#func chibi_Compress      chibi_Compress      int,int,int,int   ; slot
#func chibi_Put           chibi_Put           $2                ; slot, colour 0 clear (0/1)
#func chibi_Put_var       chibi_Put           var,int,int,int   ; screen var, slot, flag
#func chibi_SetCLIP       chibi_SetCLIP       int,int,int,int   ; x, y, w, h
#func chibi_PutM          chibi_PutM          $2                ; slot, key colour
#func chibi_PutM_var      chibi_PutM          var,int,int,int   ; screen var, slot, key
#func chibi_LoadQV        chibi_LoadQV        int,str,int,str   ; slot, "f.qv", bg slot, arc.
#func chibi_LoadQV_pack   chibi_LoadQV        $24               ; slot, "f.qv", bg slot (host)
#func chibi_LoadQVX       chibi_LoadQVX       int,str,int,int   ; slot, "f.qvx", index, bg slot

; ---- sound: device ----
#func tazu_dsinit         tazu_dsinit         $2                ; rate (-1: none), channels, bits
#func tazu_dsexit         tazu_dsexit         $0
#func tazu_dsfree         tazu_dsfree         int,int,int,int   ; sound slot 0-255
#func tazu_dsdup          tazu_dsdup          int,int,int,int   ; source slot, destination slot

; ---- sound: loading ----
#func tazu_dsload         tazu_dsload         str,int,int,str   ; "f.wav", bytes, slot, archive
#func tazu_dsload_pack    tazu_dsload         $21               ; name var, bytes, slot (host)
#func tazu_dsloadB        tazu_dsloadB        str,int,int,str   ; "bank", number, slot, archive
#func tazu_dsloadB_pack   tazu_dsloadB        $21               ; name var, number, slot (host)

; ---- sound: playback ----
#func tazu_dsplay         tazu_dsplay         int,int,int,int   ; slot, byte position, loop
#func tazu_dsstop         tazu_dsstop         int,int,int,int   ; slot
#func tazu_dsstopall      tazu_dsstopall      $0
#func tazu_dsstat         tazu_dsstat         int,int,int,int   ; slot -> stat VSK_SND_...
#func tazu_dssetvol       tazu_dssetvol       int,int,int,int   ; slot, volume -10000..0
#func tazu_dssetpan       tazu_dssetpan       int,int,int,int   ; slot, pan -10000..10000
#func tazu_dssetfreq      tazu_dssetfreq      int,int,int,int   ; slot, frequency Hz
#func tazu_dsgetfreq      tazu_dsgetfreq      int,int,int,int   ; slot -> stat Hz
#func tazu_dsgetpos       tazu_dsgetpos       var,int,int,int   ; write pos var, slot -> stat

; ---- timers and buffer XOR ----
#func tazu_KWSupportSet   tazu_KWSupportSet   var,int,int,int   ; target buffer variable
#func tazu_KWSupportXOR   tazu_KWSupportXOR   var,int,int,int   ; source variable, length
#func tazu_countset       tazu_countset       $0
#func tazu_count          tazu_count          $0                ; stat = ms since last stamp
#func tazu_countlook      tazu_countlook      $0                ; stat = ms, stamp kept
#func tazu_counter        tazu_counter        $0                ; stat = tick count (31 bits)

; ---- joystick, system colours, file attributes ----
#func tazu_JoyGet         tazu_JoyGet         var,int,int,int   ; result var, edge mask, joy 0/1
#func tazu_GetSysColor    tazu_GetSysColor    int,int,int,int   ; COLOR_ index -> stat
#func tazu_frename        tazu_frename        str,str,int,int   ; "old", "new"
#func tazu_fattrib        tazu_fattrib        int,str,int,int   ; 0, "file", VSK_ATTR_ bits
#func tazu_fgetattr       tazu_fgetattr       var,str,int,int   ; result var, "file"

; ---- background tile map (16x16-pixel tiles) ----
#func tazu_InitBGMAP      tazu_InitBGMAP      var,int,int,int   ; map variable, width, height
#func tazu_ChkBGMAP       tazu_ChkBGMAP       var,int,int,int   ; points var, count, threshold
#func tazu_SetBGMAP       tazu_SetBGMAP       int,int,int,int   ; tile x, tile y, value
#func tazu_GetBGMAP       tazu_GetBGMAP       int,int,int,int   ; tile x, tile y -> stat

; ---- status values ----
#const VSK_OK            0      ; success, or a reported 0
#const VSK_FAIL          1      ; not set up, not found, out of range, cannot read
#const VSK_NOMEM       100      ; no memory for an image (QV loaders)

; tazu_GetQVXFormat: run kind of a QVX entry
#const VSK_QV_FILL      48      ; "QV00", "QV01": fill runs
#const VSK_QV_SKIP      49      ; "QV10", "QV11": skip runs (transparent)

; chibi_GetInfo codes
#const VSK_INFO_WIDTH    1
#const VSK_INFO_HEIGHT   2
#const VSK_INFO_COMPRESSED 3
#const VSK_INFO_FULLCOLOUR 4

; tazu_HGCP320 modes
#const VSK_HG_BLOCK      0      ; every pixel as a 2x2 block
#const VSK_HG_SCANLINE   1      ; odd rows only (any non-zero mode)

; tazu_dsstat status bits
#const VSK_SND_PLAYING      $1
#const VSK_SND_BUFFERLOST   $2
#const VSK_SND_LOOPING      $4

; sound failure codes (stat)
#const VSK_DS_NOTOPEN       1   ; sound calls before tazu_dsinit; failed loads
#const VSK_DS_NODEVICE      1   ; tazu_dsinit: the device could not be created
#const VSK_DS_COOPLEVEL     2   ; tazu_dsinit: no cooperative level; sound is closed
#const VSK_DS_EMPTYSLOT     2   ; tazu_dsplay: nothing loaded in the slot
#const VSK_DS_NOPRIMARY     3   ; tazu_dsinit: primary buffer failed (sound stays open)
#const VSK_DS_FORMAT        4   ; tazu_dsinit: format refused for another reason
#const VSK_DS_NOPRIMARYBUF 31   ; tazu_dsinit: primary buffer reported but missing
#const VSK_DS_BADFORMAT    41   ; tazu_dsinit: format not supported by the device
#const VSK_DS_INVALIDCALL  42
#const VSK_DS_INVALIDPARAM 43
#const VSK_DS_OUTOFMEMORY  44
#const VSK_DS_PRIOLEVELNEEDED 45
#const VSK_DS_UNSUPPORTED  46

; sound values
#const VSK_VOL_MAX          0   ; full volume (hundredths of a decibel)
#const VSK_VOL_MIN     -10000   ; most attenuated
#const VSK_PAN_LEFT    -10000
#const VSK_PAN_CENTER       0
#const VSK_PAN_RIGHT    10000

; file attribute bits (tazu_fattrib, tazu_fgetattr)
#const VSK_ATTR_READONLY   $1
#const VSK_ATTR_HIDDEN     $2
#const VSK_ATTR_SYSTEM     $4
#const VSK_ATTR_DIRECTORY  $10
#const VSK_ATTR_ARCHIVE    $20
#const VSK_ATTR_NORMAL     $80

; joystick bits (tazu_JoyGet); the result is -1 when the joystick cannot be read
#const VSK_JOY_LEFT        $1
#const VSK_JOY_UP          $2
#const VSK_JOY_RIGHT       $4
#const VSK_JOY_DOWN        $8
#const VSK_JOY_BUTTON1     $10
#const VSK_JOY_BUTTON2     $20
#const VSK_JOY_BUTTON3     $40
#const VSK_JOY_BUTTON4     $80
#const VSK_JOY_NONE        -1

#endif
