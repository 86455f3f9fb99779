;
; Help source file of Veskaro.dll for the script editor's help browser.
; Every call needs #include "Veskaro.as". stat is 0 on success unless an entry says otherwise.
;

%dll
Veskaro

%ver
0.25

%date
2026/12/22

%author
Veskaro project

%group
Veskaro plugin

%type
Plugin command

%note
Include Veskaro.as with Veskaro.dll on the 32-bit runtime, Veskaro64.as with Veskaro64.dll on the 64-bit runtime; both headers declare the same calls. On the 64-bit runtime an address cannot pass through an int (varptr keeps only its low 32 bits): the headers take addresses only through var, bmscr, str and the host's $10, $20 and $202 words. Calls with a screen argument come in two forms: the plain name uses the current screen (chosen with gsel), the _var form takes a variable filled with mref v, 96 + screen number. Loaders take an archive text "file,offset" as a string; their _pack form reads the host's own packed data. With tazu_dpmhost at the start of a script, every file is read through the host's own reader (any pack format, encrypted entries too).

%port
Win



;------------------------------------------------------------------ version

%index
tazu_GetTazuVER
Get the plugin's version text

%group
Version

%prm
0, 0, 0, v
v : string variable of at least 12 bytes that receives the text

%inst
Copies the version text "[tazu 0.25]" with its terminating NUL (12 bytes) to the start of v and writes nothing else. The first three parameters are not used.

tazu_GetTazuVER_ref takes no parameters and puts the text into refstr instead.

stat is 0.

%sample
	sdim ver, 16
	tazu_GetTazuVER 0, 0, 0, ver
	mes ver

%href
tazu_counter



;------------------------------------------------------------------ selection and block copies

%index
tazu_fset
Select the source screen of the copies

%group
Screen selection and block copies

%prm
(no parameters: the current screen)
The current screen (chosen with gsel) becomes the source screen.

%inst
Selects the screen that the block copies and the palette effects read from. The plugin keeps the screen's address, so a later change of its size or drawing position is seen by the next copy.

tazu_fset_var scr selects the screen held in the variable scr (mref scr, 96 + n for screen n) without changing the current screen.

Source and target may be the same screen. Both must be 8-bit palette screens.

stat is 0.

%sample
	buffer 2, 320, 240, 1     ; picture screen
	picload "title.bmp", 1
	tazu_fset                 ; source: screen 2
	gsel 0
	tazu_tset                 ; target: screen 0

%href
tazu_tset
tazu_copyset
tazu_gcopy



%index
tazu_tset
Select the target screen of the copies

%group
Screen selection and block copies

%prm
(no parameters: the current screen)
The current screen (chosen with gsel) becomes the target screen.

%inst
Selects the screen that the block copies and the palette effects write to. Most copies place their top-left pixel at the target screen's current drawing position (pos).

tazu_tset_var scr selects the screen held in the variable scr (filled with mref scr, 96 + n).

stat is 0.

%sample
	mref scr, 96 + 3
	tazu_tset_var scr         ; target: screen 3

%href
tazu_fset
tazu_copyset



%index
tazu_copyset
Set the copy region on the source screen

%group
Screen selection and block copies

%prm
x, y, w, h
x, y : top-left pixel of the region on the source screen
w, h : width and height of the region in pixels

%inst
Sets the rectangle of the source screen that tazu_gcopy2, tazu_gcopy2e, the fades, the scaled copies and tazu_tilecopy read. Nothing is checked; a width or height of 0 or less makes those copies draw nothing.

stat is 0.

%sample
	tazu_copyset 0, 0, 64, 48
	pos 100, 80 : tazu_gcopy2 0

%href
tazu_gcopy2
tazu_gcopy2e



%index
tazu_gcopy
Fast block copy in groups of 4 pixels

%group
Screen selection and block copies

%prm
x, y, w, h
x, y : top-left pixel on the source screen
w, h : size in pixels; only w / 4 * 4 pixels of each row are copied

%inst
Copies the w x h rectangle at (x, y) of the source screen to the target screen's drawing position, 4 pixels at a time. When w is not a multiple of 4 the last 1 to 3 columns are not copied (a width of 3 or less copies nothing). The copy region is not used and nothing is clipped or transparent: keep both rectangles inside their screens.

stat is 0.

%sample
	pos 0, 0 : tazu_gcopy 32, 16, 128, 64

%href
tazu_gcopy2
tazu_fset



%index
tazu_gcopy2
Copy the copy region with a transparent colour

%group
Screen selection and block copies

%prm
key
key : transparent palette index 0-255; -1 copies every pixel

%inst
Copies the copy region of the source screen to the target screen's drawing position, pixel by pixel, leaving the target alone wherever the source pixel equals key. A negative key, or one above 255, copies every pixel. Nothing is clipped: keep the region inside both screens.

stat is 0.

%sample
	tazu_copyset 0, 0, 32, 32
	pos 50, 60 : tazu_gcopy2 0     ; colour 0 is see-through

%href
tazu_gcopy2e
tazu_copyset



%index
tazu_gcopy2e
Copy the copy region with a transparent colour, clipped

%group
Screen selection and block copies

%prm
key
key : transparent palette index 0-255; -1 copies every pixel

%inst
As tazu_gcopy2, but target pixels outside the target screen are left out, so the drawing position may lie partly or wholly off the screen (a sprite sliding in from an edge). The source side is not clipped.

stat is 0.

%sample
	tazu_copyset 0, 0, 32, 32
	pos -10, 200 : tazu_gcopy2e 0

%href
tazu_gcopy2
tazu_copyset



;------------------------------------------------------------------ fades

%index
tazu_GFade
Dissolve the copy region in by a level

%group
Fade copies

%prm
level, key
level : 0-255 (only the low 8 bits count); 255 copies every pixel
key   : transparent palette index; -1 for none

%inst
Copies level / 255 of the copy region's pixels, spread evenly through the region, from the source screen to the target screen's drawing position. Call it once per frame with a rising level: the pixels copied stay, so the picture dissolves in. Level 0 (or 256) copies nothing. Source pixels equal to key are not written. Nothing is clipped.

stat is 0.

%sample
	repeat 16
		pos 0, 0 : tazu_GFade cnt * 16 + 15, -1
		await 30
	loop

%href
tazu_GFade2
tazu_copyset



%index
tazu_GFade2
Copy the copy region through a 16-step pattern

%group
Fade copies

%prm
pat
pat : variable of at least 16 bytes; byte i non-zero copies pixel i of every 16

%inst
Walks the copy region from its top row down, each row from right to left, counting the pixels; a pixel is copied to the target when pattern byte (count mod 16) is non-zero. Turning more bytes on from frame to frame gives a dissolve with a chosen order. There is no transparent colour. Nothing is clipped.

stat is 0.

%sample
	sdim pat, 16
	repeat 16
		poke pat, cnt, 1
		pos 0, 0 : tazu_GFade2 pat
		await 30
	loop

%href
tazu_GFade



;------------------------------------------------------------------ scaled copies

%index
tazu_polycopy
Draw the copy region as a trapezoid

%group
Scaled copies

%prm
w, h, w0, fill
w    : length of every output row in pixels
h    : number of output rows
w0   : width on the first row over which the region is spread
fill : palette index written where the source runs off the source screen; -1 leaves the target

%inst
Draws the copy region at the target's drawing position as h rows of w pixels. On the first row the region's width is spread over w0 pixels, centred; the span grows (or shrinks) row by row, by about half of w - w0 over the whole height, which gives a floor or road in perspective. Pixels beside the span show the source screen around the region. Nothing is clipped: keep the w x h output inside the target.

stat is 0.

%sample
	tazu_copyset 0, 0, 128, 64
	pos 0, 100 : tazu_polycopy 320, 100, 80, 0

%href
tazu_zoomcopy



%index
tazu_zoomcopy
Copy the copy region scaled to a new size

%group
Scaled copies

%prm
w, h, fill, key
w, h : output size in pixels
fill : palette index where the source runs off the source screen; -1 leaves the target
key  : transparent palette index; -1 for none

%inst
Stretches or shrinks the copy region to w x h pixels at the target's drawing position, taking the nearest source pixel. The output is clipped to the target screen without moving the picture. w and h of 0 draw nothing.

stat is 0.

%sample
	tazu_copyset 0, 0, 64, 64
	pos 10, 10 : tazu_zoomcopy 128, 128, -1, 0    ; double size

%href
tazu_polycopy
tazu_copyset



;------------------------------------------------------------------ rotated copy

%index
tazu_rotset
Set the centre and angle of the rotated copy

%group
Rotated copy

%prm
cx, cy, angle
cx, cy : centre of the turn on the source screen; a negative value takes the middle of the source rectangle on that axis
angle  : 0-255, 256 steps to a full turn (taken modulo 256); 128 is upright

%inst
Sets the turn for tazu_rotcopy. On the screen the picture is turned clockwise by (angle - 128) / 256 of a full turn: 128 upright, 192 a quarter turn clockwise, 0 upside down, 64 a quarter turn counter-clockwise. Call it before every tazu_rotcopy: the copy reuses the two centre values internally.

stat is 0.

%sample
	tazu_rotset -1, -1, 128 + 32

%href
tazu_rotpos
tazu_rotclip
tazu_rotcopy



%index
tazu_rotpos
Set the source rectangle of the rotated copy

%group
Rotated copy

%prm
x, y, w, h
x, y : top-left of the rectangle on the source screen
w, h : its size in pixels

%inst
Sets the rectangle of the source screen that tazu_rotcopy turns and stretches onto its target area.

stat is 0.

%sample
	tazu_rotpos 0, 0, 64, 64

%href
tazu_rotset
tazu_rotcopy



%index
tazu_rotclip
Set the clip rectangle of the rotated copy

%group
Rotated copy

%prm
x, y, w, h
x, y : top-left of the clip rectangle on the source screen; x = -1 uses the whole source screen
w, h : its size in pixels

%inst
Only source pixels inside this rectangle are read; positions outside it get the fill colour of tazu_rotcopy. With a negative x the rectangle is the whole source screen less its last column and row (y, w and h are then not used). Keep the rectangle inside the source screen. Until it is set the clip is empty and tazu_rotcopy paints only its fill colour.

stat is 0.

%sample
	tazu_rotclip -1, 0, 0, 0

%href
tazu_rotcopy



%index
tazu_rotcopy
Draw the source rectangle turned and stretched

%group
Rotated copy

%prm
w, h, fill, key
w, h : size of the target area in pixels
fill : palette index outside the clip rectangle; -1 leaves the target
key  : transparent palette index; -1 (or anything outside 0-255) for none

%inst
Draws the source rectangle (tazu_rotpos), stretched to w x h and turned about the centre by the angle of tazu_rotset, into the target area at the target's drawing position. The target area is clipped to the target screen; the picture inside looks the same as when the whole area fits.

stat is 0.

%sample
	tazu_rotpos 0, 0, 64, 64 : tazu_rotclip -1, 0, 0, 0
	repeat 256
		tazu_rotset -1, -1, cnt
		pos 100, 60 : tazu_rotcopy 96, 96, 0, -1
		await 16
	loop

%href
tazu_rotset
tazu_rotpos
tazu_rotclip



;------------------------------------------------------------------ mesh copies

%index
tazu_meshcpy
Copy every second pixel of a rectangle

%group
Mesh copies

%prm
x, y, w, h
x, y : top-left on the source screen
w, h : size in pixels

%inst
Copies a checkerboard of pixels of the w x h rectangle at (x, y) to the target's drawing position: columns 0, 2, 4... on even rows and 1, 3, 5... on odd rows, counted from the rectangle's corner, so the picture looks half transparent. With an odd w the last column is never written. Nothing is clipped.

stat is 0.

%sample
	pos 0, 0 : tazu_meshcpy 0, 0, 320, 240

%href
tazu_meshcopy
tazu_meshboxs



%index
tazu_meshcopy
Checkerboard copy from the source's drawing position

%group
Mesh copies

%prm
w, h, key
w, h : size in pixels
key  : transparent colour, low 8 bits (256 is 0, -1 is 255; there is no "none")

%inst
As tazu_meshcpy, but the source rectangle starts at the source screen's drawing position, and source pixels equal to the low byte of key are not copied.

stat is 0.

%sample
	gsel 2 : pos 0, 0
	gsel 0 : pos 40, 40
	tazu_meshcopy 64, 64, 0

%href
tazu_meshcpy



%index
tazu_meshboxs
Paint a checkerboard box on the target screen

%group
Mesh copies

%prm
w, h, colour
w, h   : size in pixels
colour : palette index (low 8 bits)

%inst
Paints colour on every pixel of the w x h area at the target screen's drawing position whose screen coordinates X + Y are even. Used to shade a window behind text. Nothing is clipped.

stat is 0.

%sample
	pos 20, 20 : tazu_meshboxs 200, 60, 0

%href
tazu_MeshBOX



%index
tazu_MeshBOX
Paint a checkerboard box on a screen, clipped

%group
Mesh copies

%prm
w, h, colour
w, h   : size in pixels
colour : palette index (low 8 bits)

%inst
As tazu_meshboxs, on the current screen at its drawing position, leaving out every pixel outside the screen.

tazu_MeshBOX_var scr, w, h, colour works on the screen held in scr (mref scr, 96 + n).

stat is 0.

%sample
	pos -10, -10 : tazu_MeshBOX 100, 50, 0

%href
tazu_meshboxs



;------------------------------------------------------------------ mosaic, fill and tile

%index
tazu_mozcopy
Mosaic copy

%group
Mosaic, fill and tile copies

%prm
w, h, size, key
w, h : size of the area in pixels
size : cell size in pixels, 1 or more
key  : cells whose sampled colour equals key's low byte are not painted; -1 paints all

%inst
Cuts the w x h area at the source screen's drawing position into size x size cells (smaller ones at the right and bottom edges) and paints each cell, at the target's drawing position, in the colour of the source pixel at the cell's middle. Source and target may be the same screen at the same position. Nothing is clipped.

stat is 0.

%sample
	repeat 8
		pos 0, 0 : tazu_mozcopy 320, 240, cnt * 2 + 1, -1
		await 50
	loop

%href
tazu_fillcopy
tazu_tilecopy



%index
tazu_fillcopy
Fill a 640 x 480 window with wrap-around

%group
Mosaic, fill and tile copies

%prm
x, y, sx, sy
x, y   : where the source's top-left pixel lands, inside the window
sx, sy : top-left of a 640 x 480 area on the source screen

%inst
Fills the 640 x 480 window that starts at the target's drawing position with the 640 x 480 source area at (sx, sy), placed so that its top-left lands at (x, y) and the rest wraps around inside the window: a scrolling background. x must lie from the drawing position's x to x + 640 and y likewise within 480. The strips move in groups of 4 pixels, so keep x a multiple of 4. With (x, y) outside that range only the groups of 4 that fall inside the window are drawn. Nothing else is clipped.

stat is 0.

%sample
	repeat
		pos 0, 0 : tazu_fillcopy (cnt * 4) \ 640, 0, 0, 0
		await 16
	loop

%href
tazu_tilecopy



%index
tazu_tilecopy
Tile the copy region over an area

%group
Mosaic, fill and tile copies

%prm
w, h, ox, oy
w, h   : size of the area in pixels (each row is written in groups of 4)
ox, oy : start this many columns and rows into the tile (negative values act as positive)

%inst
Fills the w x h area at the target's drawing position with the copy region repeated across and down. Keep the region's width, ox and w multiples of 4 for exact tiling. Nothing is clipped.

stat is 0.

%sample
	tazu_copyset 0, 0, 16, 16
	pos 0, 0 : tazu_tilecopy 320, 240, 0, 0

%href
tazu_copyset
tazu_fillcopy



;------------------------------------------------------------------ double size

%index
tazu_HGCP320
Double a 320 x 240 picture to 640 x 480

%group
Double-size transfer

%prm
mode
mode : VSK_HG_BLOCK (0) every pixel as a 2 x 2 block; VSK_HG_SCANLINE (any other) only odd rows

%inst
Copies the whole 320 x 240 source screen to the 640 x 480 target screen at double size. In the scan-line mode each source pixel is doubled across on the odd target rows and the even rows keep what they held. The drawing positions and the copy region are not used. The source must be a 320 x 240 and the target a 640 x 480 8-bit screen.

stat is 0.

%sample
	tazu_HGCP320 VSK_HG_BLOCK

%href
tazu_fset
tazu_tset



;------------------------------------------------------------------ full-colour fades

%index
tazu_gfini
Set the fade window on a full-colour screen

%group
Full-colour fade window

%prm
w, h
w, h : window size in pixels; 0 takes the screen's whole width or height

%inst
Marks the w x h rectangle at the current screen's drawing position as the fade window of tazu_gfcopy, tazu_gfdec and tazu_gfinc. The screen must be a 24-bit screen (mode 0). A later pos does not move the window. With w or h of 0 the full width or height is taken, so use 0 only with the drawing position at the left or top edge.

tazu_gfini_var scr, w, h sets the window on the screen held in scr (mref scr, 96 + n).

stat is 0.

%sample
	screen 0, 640, 480, 0
	pos 0, 0 : tazu_gfini 0, 0       ; whole screen

%href
tazu_gfcopy
tazu_gfdec
tazu_gfinc



%index
tazu_gfcopy
Blend a second picture into the fade window

%group
Full-colour fade window

%prm
level
level : percentage 0-100 of the picture in the result

%inst
Mixes the picture of another full-colour screen, from its drawing position, into the fade window: each byte becomes window * (100 - level)% + picture * level%. Where the picture pixel is black the window is left alone. 100 gives the picture, 0 or less changes nothing. Repeated calls with a small level fade the picture in.

The plain form takes the picture from the current screen: gsel the picture screen first. tazu_gfcopy_var pic, level takes it from the screen in pic (mref pic, 96 + n) and leaves the current screen alone.

stat is 0.

%sample
	mref pic, 96 + 2
	repeat 20
		tazu_gfcopy_var pic, 10
		redraw 1 : await 30
	loop

%href
tazu_gfini



%index
tazu_gfdec
Darken the fade window

%group
Full-colour fade window

%prm
r, g, b
r, g, b : amounts 0-255 (low 8 bits) taken off each pixel's red, green and blue

%inst
Subtracts the amounts from every pixel of the fade window, each byte stopping at 0. Calling it every frame fades the window to black.

stat is 0.

%sample
	repeat 32
		tazu_gfdec 8, 8, 8
		redraw 1 : await 30
	loop

%href
tazu_gfinc
tazu_gfini



%index
tazu_gfinc
Brighten the fade window

%group
Full-colour fade window

%prm
r, g, b
r, g, b : amounts 0-255 (low 8 bits) added to each pixel's red, green and blue

%inst
Adds the amounts to every pixel of the fade window, each byte stopping at 255. Calling it every frame fades the window to white.

stat is 0.

%sample
	tazu_gfinc 16, 16, 16

%href
tazu_gfdec
tazu_gfini



;------------------------------------------------------------------ archive

%index
tazu_dpminit
Open a packed-data archive

%group
Packed-data archive

%prm
0, 0, 0, "file,offset"
"file,offset" : archive file and the byte position of the archive inside it

%inst
Opens the archive for every later loader: names found in it are read from it, others from plain files. The archive may be a DPMX archive or a DPM2 archive (what HSP 3.7's packer writes); the magic at the offset tells which. Entry names are matched as the host matches them: A to Z in lower case, but never the second byte of a double-byte character, so Japanese names whose second bytes look like capitals or \ are found as they are; in a DPM2 archive a folder is named with / or \ ("sub/pic.qv"). The first archive that opens with at least one entry stays in use until the script ends; later archive texts are ignored. The text is split at its last comma, so the file's path may hold commas, and the call writes a NUL over that comma.

Names: every runtime of the host (Shift-JIS or UTF-8, 32-bit or 64-bit) hands a string parameter to a plugin in the system's ANSI code page (Shift-JIS on a Japanese system); the UTF-8 runtimes convert it first. A name that the ANSI code page cannot hold (Hangul on a Japanese system, say) therefore never reaches the plugin: give such files names the code page holds. DPMX entry names are compared in the ANSI code page; DPM2 entry names are stored in UTF-8, and the plugin converts the name to UTF-8 before it compares.

Encrypted entries of a DPM2 archive (#epack, #epackdir) cannot be read by the plugin: they count as not in the archive, so the plain file of that name is tried. Such packs need tazu_dpmhost, which lets the host read them.

tazu_dpminit_pack takes no parameters and opens the host's own packed data.

stat is 0 whether or not the archive opened.

%sample
	tazu_dpminit 0, 0, 0, "data.dpm,0"

%href
tazu_dpmhost
tazu_PCP2Load
chibi_LoadQV
tazu_dsload


%index
tazu_dpmhost
Read every file through the host's own reader

%group
Packed-data archive

%prm
(no parameters)

%inst
Hands every later named read of every loader (QV images, QVX entries, sprite loads, waves, masked waves, bank records, and their _pack forms) to the host's own file reader. The host searches every pack it has open, in its own format (DPMX on old hosts, DPM2 on HSP 3.7), encrypted or not, and then the plain files, with its own name rules: what the host can open, the plugin can load. Put the line at the start of the script.

An archive the script opens itself with an archive text (tazu_dpminit "data.dpm,0", or a loader's archive text) is still searched first; names it does not hold, and its encrypted entries, go to the host. The host's own packed data are never opened by the plugin once the host reads for it: an archive text that names the running program (what the _pack forms pass) is ignored, and one opened before the call is forgotten.

The declaration passes the host's plugin-information block ($202); nothing else is needed. A missing or implausible block changes nothing.

Names reach the host's reader in the encoding it takes: UTF-8 in the 64-bit runtime; in the 32-bit runtimes first as the script passed them (what the Shift-JIS runtime takes), then in UTF-8 (what the UTF-8 runtime takes) when that finds nothing and the name holds characters beyond ASCII.

stat is 0, or VSK_FAIL (1) when the block was refused.

%sample
	#include "Veskaro.as"
	tazu_dpmhost                           ; first line: the host reads every file
	screen 0, 320, 240, 1
	tazu_PCP2Load_pack "title.qv"          ; from the executable's pack, encrypted or not

%href
tazu_dpminit
tazu_PCP2Load
chibi_LoadQV
tazu_dsload



;------------------------------------------------------------------ QV images

%index
tazu_PCP2Load
Draw a QV image file onto a screen

%group
QV images

%prm
"name", 0, "archive"
"name"    : QV image file or archive entry
"archive" : archive text "file,offset", or "" for plain files

%inst
Reads the QV image and draws it on the current 8-bit screen with its top-left at the drawing position. Skip-run images ("QV10", "QV11") leave their transparent pixels as they were. The drawing position does not move. No palette is set.

Forms: tazu_PCP2Load_var scr, "name", 0, "archive" draws on the screen in scr (mref scr, 96 + n); tazu_PCP2Load_pack "name" reads through the host's own packed data.

stat is 0 (also when the file is not a QV image, and when the read of the image fails, which draws nothing), VSK_FAIL (1) when the image's size cannot be read, or VSK_NOMEM (100) when there is no memory for it. A missing file also gives stat 0, like success: to tell, load into a sprite slot and ask chibi_GetInfo for its width, or keep the image's size beside it and check the screen.

%sample
	pos 0, 0 : tazu_PCP2Load "title.qv", 0, ""

%href
tazu_PCP2BLoad
chibi_LoadQV



%index
tazu_PCP2BLoad
Draw an image of a QVX container onto a screen

%group
QV images

%prm
"name", n, "archive"
"name"    : QVX container file or archive entry
n         : image number in the container, from 0
"archive" : archive text "file,offset", or ""

%inst
Reads image n of the container and draws it as tazu_PCP2Load does.

Forms: tazu_PCP2BLoad_var scr, "name", n, "archive" draws on the screen in scr; tazu_PCP2BLoad_pack "name", n reads through the host's own packed data.

stat is 0 (also when the file is not a container, and when the read of the image fails, which draws nothing), VSK_FAIL (1) when n is below 0 or above the container's count, or when the container's count, the image's position or the image's size cannot be read, or VSK_NOMEM (100).

%sample
	pos 0, 0 : tazu_PCP2BLoad "faces.qvx", 3, ""

%href
tazu_PCP2Load
tazu_GetQVXFormat
chibi_LoadQVX



%index
tazu_GetQVXFormat
Ask the run kind of a QVX image

%group
QV images

%prm
0, "name", n, "archive"
"name"    : QVX container
n         : image number
"archive" : archive text, or ""

%inst
Reads the magic of image n of the container.

tazu_GetQVXFormat_pack 0, "name", n reads through the host's own packed data.

stat is VSK_QV_FILL (48) for an opaque image, VSK_QV_SKIP (49) for one with transparent skip runs, the magic's third byte for an entry that is no QV image, 0 when the file is not a container, VSK_FAIL (1) when n is below 0 or above the count, or when the container's count, the image's position or the image's magic cannot be read.

%sample
	tazu_GetQVXFormat 0, "faces.qvx", 0, ""
	if stat = VSK_QV_SKIP : mes "transparent"

%href
tazu_PCP2BLoad



;------------------------------------------------------------------ row-XOR codec

%index
tazu_PCPDecode
Restore a row-XOR coded area in place

%group
Row-XOR codec

%prm
w, h
w, h : size of the coded area in pixels

%inst
Decodes the w x h area at the current screen's drawing position, whose rows were each stored XORed with the plain row below (the bottom row with the top row as stored). Works on 8-bit screens.

tazu_PCPDecode_var scr, w, h decodes on the screen in scr (mref scr, 96 + n).

stat is 0.

%sample
	pos 0, 0 : tazu_PCPDecode 320, 240

%href
tazu_PCPEncode



%index
tazu_PCPDiffPos
Kept for old scripts; does nothing

%group
Row-XOR codec

%prm
(no parameters)

%inst
Does nothing. stat is 0.

%sample
	tazu_PCPDiffPos

%href
tazu_PCPDecode



%index
tazu_PCPSaveA
Kept for old scripts; does nothing

%group
Row-XOR codec

%prm
(no parameters)

%inst
Does nothing. stat is 0.

%sample
	tazu_PCPSaveA

%href
tazu_PCPDecode



%index
tazu_PCPSaveD
Kept for old scripts; does nothing

%group
Row-XOR codec

%prm
(no parameters)

%inst
Does nothing. stat is 0.

%sample
	tazu_PCPSaveD

%href
tazu_PCPDecode



%index
tazu_PCPEncode
Kept for old scripts; does nothing

%group
Row-XOR codec

%prm
(no parameters)

%inst
Does nothing; the plugin has no encoder. stat is 0.

%sample
	tazu_PCPEncode

%href
tazu_PCPDecode



;------------------------------------------------------------------ sprite slots

%index
chibi_Init
Empty the sprite slots once

%group
Sprite slots

%prm
(no parameters)

%inst
Empties all 2048 sprite slots the first time it is called; later calls change nothing. The slots can be used without it.

stat is 0.

%sample
	chibi_Init

%href
chibi_AllFree



%index
chibi_Free
Free one sprite slot or a range

%group
Sprite slots

%prm
first, last
first : slot 0-2047
last  : last slot of the range; 0 (or a number not above first) frees first alone

%inst
Frees the slots from first to last. Numbers are pulled into 0-2047.

stat is 0.

%sample
	chibi_Free 10, 19

%href
chibi_AllFree



%index
chibi_GetInfo
Ask the size or kind of a sprite slot

%group
Sprite slots

%prm
slot, code
slot : 0-2047
code : VSK_INFO_WIDTH (1), VSK_INFO_HEIGHT (2), VSK_INFO_COMPRESSED (3), VSK_INFO_FULLCOLOUR (4)

%inst
stat is the value asked for: the width or height in pixels, or 1/0 for compressed and full-colour. An empty slot gives 0 for every code; an unknown code on a filled slot gives 1.

%sample
	chibi_GetInfo 5, VSK_INFO_WIDTH : w = stat

%href
chibi_Get



%index
chibi_AllFree
Free every sprite slot

%group
Sprite slots

%prm
(no parameters)

%inst
Frees all 2048 slots. Call it before the script ends: the plugin does not free them itself.

stat is 0.

%sample
	chibi_AllFree

%href
chibi_Free



%index
chibi_Get
Capture an area of an 8-bit screen into a slot

%group
Sprite slots

%prm
slot, w, h
slot : 0-2047
w, h : size in pixels; w is rounded down to a multiple of 4

%inst
Frees the slot and copies the w x h area at the current screen's drawing position into it as 8-bit pixels.

chibi_Get_var scr, slot, w, h captures from the screen in scr (mref scr, 96 + n).

stat is 0 (also for a slot number out of range, which changes nothing).

%sample
	gsel 2 : pos 0, 0
	chibi_Get 5, 32, 32

%href
chibi_GetF
chibi_Put
chibi_Compress



%index
chibi_GetF
Capture an area of a full-colour screen into a slot

%group
Sprite slots

%prm
slot, w, h
slot : 0-2047
w, h : size in pixels; the row is rounded down to a whole number of 4-byte words (w = 10 keeps 9)

%inst
As chibi_Get, for 24-bit screens.

chibi_GetF_var scr, slot, w, h captures from the screen in scr.

stat is 0.

%sample
	pos 0, 0 : chibi_GetF 6, 64, 64

%href
chibi_Get
chibi_Put



%index
chibi_Compress
Compress an 8-bit sprite slot

%group
Sprite compression and drawing

%prm
slot
slot : 0-2047

%inst
Replaces runs of 4 or more equal 4-pixel groups by run records, in place. A compressed slot is drawn with chibi_Put (opaque: colour 0 is drawn too) and cannot be drawn with chibi_PutM.

Compress to save memory; leave a slot plain where drawing speed matters more. A compressed slot is decoded on every draw (nothing is kept decoded), so it draws slower than the plain slot, and it saves much only where a picture has long runs of one colour. Measured on a current PC: a 640x480 picture in broad bands of colour shrank from 307,200 to 36,656 bytes (an eighth) and took about 2 times as long to draw; a detailed 64x64 sprite shrank only from 4,096 to 3,380 bytes and took about 0.18 microseconds a draw instead of 0.05 (about 3.5 times as long).

stat is the compressed size in bytes, or 0 when nothing was compressed (empty, full-colour or already compressed slot).

%sample
	chibi_Compress 5 : mes "" + stat + " bytes"

%href
chibi_Put



%index
chibi_Put
Draw a sprite slot

%group
Sprite compression and drawing

%prm
slot, clear
slot  : 0-2047
clear : 1 leaves the screen's pixel wherever the sprite has colour 0; 0 draws every pixel

%inst
Draws the slot with its top-left at the current screen's drawing position. Compressed and full-colour slots are always opaque. A full-colour slot as large as the screen covers the whole screen. The sprite must lie on the screen; the part outside is left out.

chibi_Put_var scr, slot, clear draws on the screen in scr (mref scr, 96 + n).

stat is 0.

%sample
	pos x, y : chibi_Put 5, 1

%href
chibi_PutM
chibi_Get



%index
chibi_SetCLIP
Set the clip rectangle of chibi_PutM

%group
Sprite compression and drawing

%prm
x, y, w, h
x, y : top-left of the rectangle on the screen
w, h : its size in pixels

%inst
chibi_PutM writes no pixel outside this rectangle. Until it is set the rectangle is the single pixel (0, 0).

stat is 0.

%sample
	chibi_SetCLIP 0, 0, 320, 200

%href
chibi_PutM



%index
chibi_PutM
Draw a sprite slot with a key colour, clipped

%group
Sprite compression and drawing

%prm
slot, key
slot : 0-2047, a plain 8-bit slot
key  : palette index not drawn; a value outside 0-255 draws every pixel

%inst
Draws the slot at the current screen's drawing position, leaving out pixels equal to key and pixels outside the clip rectangle of chibi_SetCLIP. Compressed and full-colour slots are not drawn.

chibi_PutM_var scr, slot, key draws on the screen in scr.

stat is 0.

%sample
	chibi_SetCLIP 16, 16, 288, 208
	pos x, y : chibi_PutM 5, 0

%href
chibi_SetCLIP
chibi_Put



%index
chibi_LoadQV
Load a QV image file into a sprite slot

%group
Sprite loading

%prm
slot, "name", back, "archive"
slot      : 0-2047
"name"    : QV image file or archive entry
back      : slot copied in first as background (-1 for none); it must be no larger than the image
"archive" : archive text "file,offset", or ""

%inst
Makes the slot a plain 8-bit sprite of the image's size and decodes the image into it. Pixels a skip-run image leaves out show the background slot.

chibi_LoadQV_pack slot, "name", back reads through the host's own packed data.

stat is 0 (also when the file is not a QV image: the slot is then left alone), VSK_FAIL (1) when the image's header is cut short or a read of the image fails (a read error of the file or of the host's reader), or VSK_NOMEM (100); after VSK_FAIL or VSK_NOMEM the slot is empty. A file that ends within the image gives stat 0 and the part of the picture it holds. A missing file gives stat 0 too, like success, and leaves the slot as it was: free the slot first (chibi_Free) and ask chibi_GetInfo slot, VSK_INFO_WIDTH afterwards; stat 0 there means nothing was loaded.

%sample
	chibi_LoadQV 5, "hero.qv", -1, "data.dpm,0"
	pos 100, 100 : chibi_Put 5, 1

%href
chibi_LoadQVX
chibi_Put



%index
chibi_LoadQVX
Load an image of a QVX container into a sprite slot

%group
Sprite loading

%prm
slot, "name", n, back
slot   : 0-2047
"name" : QVX container
n      : image number, 0 to count - 1
back   : background slot, -1 for none

%inst
As chibi_LoadQV for image n of the container. It takes no archive text: it reads through the archive an earlier call opened (tazu_dpminit or another loader), or plain files.

stat is 0, VSK_FAIL (1) for a number outside the container (the slot is left alone) or when the image's header is cut short or a read of the image fails (a read error of the file or of the host's reader; the slot is then empty), or VSK_NOMEM (100; the slot is empty). A file that ends within the image gives stat 0 and the part of the picture it holds. A missing file gives stat 0, like success: check the slot with chibi_GetInfo.

A character's frames drawn side by side in one picture (a sprite sheet) become one container with qvtool sheet (for example qvtool sheet walk.png -o walk.qvx --grid 32x32): image i is frame i, row by row. The sample loads its eight frames into slots 10 to 17.

%sample
	tazu_dpminit 0, 0, 0, "data.dpm,0"
	repeat 8                                    ; frame i into slot 10 + i
		chibi_LoadQVX 10 + cnt, "walk.qvx", cnt, -1
	loop

%href
chibi_LoadQV
tazu_GetQVXFormat



;------------------------------------------------------------------ sound device

%index
tazu_dsinit
Open sound

%group
Sound device

%prm
rate, channels, bits
rate     : sample rate of the primary buffer in Hz (22050, 44100...); -1 opens sound without setting a format
channels : 1 or 2
bits     : 8 or 16

%inst
Opens DirectSound on the current screen's window and, unless rate is negative, sets the output format. Any sound opened before is closed first, so every sound slot is empty afterwards.

stat is 0, or a failure code: VSK_DS_NODEVICE (1) and VSK_DS_COOPLEVEL (2) leave sound closed; VSK_DS_NOPRIMARY (3), VSK_DS_NOPRIMARYBUF (31), VSK_DS_FORMAT (4) and VSK_DS_BADFORMAT to VSK_DS_UNSUPPORTED (41-46) leave sound open with the device's own format, so sounds still play.

%sample
	tazu_dsinit 22050, 2, 16
	if stat = 1 | stat = 2 : mes "no sound"

%href
tazu_dsexit
tazu_dsload



%index
tazu_dsexit
Close sound

%group
Sound device

%prm
(no parameters)

%inst
Stops and frees every sound slot and closes DirectSound. Call it before the script ends.

stat is 0, or VSK_DS_NOTOPEN (1) when sound was not open.

%sample
	tazu_dsexit

%href
tazu_dsinit



%index
tazu_dsfree
Free a sound slot

%group
Sound device

%prm
slot
slot : sound slot 0-255

%inst
Stops the slot's sound and frees it.

stat is 0 (also for an empty slot), or VSK_DS_NOTOPEN (1).

%sample
	tazu_dsfree 3

%href
tazu_dsload



%index
tazu_dsdup
Share a loaded sound with a second slot

%group
Sound device

%prm
src, dst
src : slot holding the sound, 0-255
dst : slot that receives a duplicate, 0-255

%inst
Frees dst and fills it with a duplicate of src's sound, so the same sound can play twice at once without a second copy of its data. When src is empty dst stays empty.

stat is 0, or VSK_DS_NOTOPEN (1).

%sample
	tazu_dsdup 3, 4

%href
tazu_dsload
tazu_dsplay



;------------------------------------------------------------------ sound loading

%index
tazu_dsload
Load a wave file into a sound slot

%group
Sound loading

%prm
"name", size, slot, "archive"
"name"    : RIFF WAVE file (plain or masked) or archive entry
size      : number of bytes to read; a larger number than the file reads the whole file
slot      : 0-255
"archive" : archive text "file,offset", or ""

%inst
Frees the slot and fills it with the sound, in the file's own format.

tazu_dsload_pack name, size, slot takes the file name in a string variable and reads through the host's own packed data.

stat is 0, or VSK_FAIL (1) on any failure (sound not open, no file, not a wave, format refused); the slot is then empty.

%sample
	tazu_dsload "shot.wav", 1000000, 3, ""
	tazu_dsplay 3, 0, 0

%href
tazu_dsloadB
tazu_dsplay



%index
tazu_dsloadB
Load a sound of a sound bank into a slot

%group
Sound loading

%prm
"name", n, slot, "archive"
"name"    : sound bank file ("QVWV") or archive entry
n         : sound number in the bank, from 0
slot      : 0-255
"archive" : archive text, or ""

%inst
As tazu_dsload for sound n of the bank.

tazu_dsloadB_pack name, n, slot takes the bank name in a string variable and reads through the host's own packed data.

stat is 0, or VSK_FAIL (1); the slot is then empty.

%sample
	repeat 8
		tazu_dsloadB "se.bank", cnt, cnt, ""
	loop

%href
tazu_dsload



;------------------------------------------------------------------ playback

%index
tazu_dsplay
Play a sound slot

%group
Sound playback

%prm
slot, pos, loop
slot : 0-255
pos  : start position in bytes from the sound's start
loop : 0 plays once, any other value loops

%inst
Starts playback from pos, also when the slot is already playing.

stat is 0, VSK_DS_NOTOPEN (1), or VSK_DS_EMPTYSLOT (2) when nothing is loaded in the slot.

%sample
	tazu_dsplay 0, 0, 1      ; background music, looping

%href
tazu_dsstop
tazu_dsstat



%index
tazu_dsstop
Stop a sound slot

%group
Sound playback

%prm
slot
slot : 0-255

%inst
Stops the slot's sound; the position stays where it stopped.

stat is 0, or VSK_DS_NOTOPEN (1).

%sample
	tazu_dsstop 0

%href
tazu_dsplay
tazu_dsstopall



%index
tazu_dsstopall
Stop every sound

%group
Sound playback

%prm
(no parameters)

%inst
Stops all 256 slots.

stat is 0, or VSK_DS_NOTOPEN (1).

%sample
	tazu_dsstopall

%href
tazu_dsstop



%index
tazu_dsstat
Ask whether a sound is playing

%group
Sound playback

%prm
slot
slot : 0-255

%inst
stat holds the slot's status bits: VSK_SND_PLAYING (1), VSK_SND_BUFFERLOST (2), VSK_SND_LOOPING (4); 0 for an empty slot or when sound is not open.

%sample
	tazu_dsstat 3
	if (stat & VSK_SND_PLAYING) = 0 : tazu_dsplay 3, 0, 0

%href
tazu_dsplay



%index
tazu_dssetvol
Set the volume of a sound slot

%group
Sound playback

%prm
slot, vol
slot : 0-255
vol  : attenuation in hundredths of a decibel, VSK_VOL_MIN (-10000) to VSK_VOL_MAX (0)

%inst
stat is 0 (also when the value is refused), or VSK_DS_NOTOPEN (1).

%sample
	tazu_dssetvol 0, -1500

%href
tazu_dssetpan
tazu_dssetfreq



%index
tazu_dssetpan
Set the pan of a sound slot

%group
Sound playback

%prm
slot, pan
slot : 0-255
pan  : VSK_PAN_LEFT (-10000) to VSK_PAN_RIGHT (10000), 0 in the middle

%inst
stat is 0, or VSK_DS_NOTOPEN (1).

%sample
	tazu_dssetpan 3, x * 20000 / 320 - 10000

%href
tazu_dssetvol



%index
tazu_dssetfreq
Set the playback frequency of a sound slot

%group
Sound playback

%prm
slot, freq
slot : 0-255
freq : samples per second in Hz (higher plays faster and higher)

%inst
stat is 0, or VSK_DS_NOTOPEN (1).

%sample
	tazu_dsgetfreq 3 : f = stat
	tazu_dssetfreq 3, f * 2

%href
tazu_dsgetfreq



%index
tazu_dsgetfreq
Ask the playback frequency of a sound slot

%group
Sound playback

%prm
slot
slot : 0-255

%inst
stat is the frequency in Hz, or 0 for an empty slot or when sound is not open.

%sample
	tazu_dsgetfreq 3 : mes stat

%href
tazu_dssetfreq



%index
tazu_dsgetpos
Ask the play position of a sound slot

%group
Sound playback

%prm
wpos, slot
wpos : numeric variable that receives the write position in bytes (pass a variable; it is written without a check)
slot : 0-255

%inst
stat is the play position in bytes from the sound's start; 0 for an empty slot or when sound is not open (wpos is then left alone).

%sample
	wpos = 0
	tazu_dsgetpos wpos, 3 : mes stat

%href
tazu_dsplay



;------------------------------------------------------------------ timers and XOR

%index
tazu_KWSupportSet
Name the target buffer of tazu_KWSupportXOR

%group
Timers and buffer XOR

%prm
buf
buf : variable whose bytes tazu_KWSupportXOR changes

%inst
The plugin keeps the variable's address: do not resize it while it is the target.

stat is 0.

%sample
	sdim data, 1024
	tazu_KWSupportSet data

%href
tazu_KWSupportXOR



%index
tazu_KWSupportXOR
XOR a buffer into the target and get a checksum

%group
Timers and buffer XOR

%prm
src, len
src : variable holding the key bytes
len : number of bytes, at most the size of both variables

%inst
XORs len bytes of src into the target buffer of tazu_KWSupportSet. Doing it twice with the same src restores the target.

stat is a checksum of the result, 0 to $FFFFFFF: the first byte of every 4 plus every byte of the last 1 to 3. A length of 0 or less changes nothing (checksum 0).

%sample
	tazu_KWSupportXOR key, 1024 : sum = stat

%href
tazu_KWSupportSet



%index
tazu_countset
Start the millisecond stopwatch

%group
Timers and buffer XOR

%prm
(no parameters)

%inst
Takes the time now as the stamp of tazu_count and tazu_countlook.

stat is 0.

%sample
	tazu_countset

%href
tazu_count
tazu_countlook



%index
tazu_count
Milliseconds since the last stamp, and stamp again

%group
Timers and buffer XOR

%prm
(no parameters)

%inst
stat is the number of milliseconds since tazu_countset or the previous tazu_count (before either, since the plugin was loaded); the time now becomes the new stamp. Good for a steady frame rate.

%sample
	tazu_count : ms = stat
	if ms < 16 : await 16 - ms

%href
tazu_countset
tazu_countlook



%index
tazu_countlook
Milliseconds since the last stamp

%group
Timers and buffer XOR

%prm
(no parameters)

%inst
stat is the number of milliseconds since the stamp (tazu_countset, the last tazu_count, or else the plugin's load), which stays as it is.

%sample
	tazu_countlook : if stat > 3000 : goto *timeout

%href
tazu_count



%index
tazu_counter
The system's millisecond tick count

%group
Timers and buffer XOR

%prm
(no parameters)

%inst
stat is the system's tick count folded into 0 to $7FFFFFFF.

%sample
	tazu_counter : randomize stat

%href
tazu_count



;------------------------------------------------------------------ joystick, colours, files

%index
tazu_JoyGet
Read a joystick

%group
Joystick, system colours and files

%prm
v, mask, joy
v    : numeric variable that receives the bits
mask : bits set here are reported only on the read where they turn on
joy  : joystick 0 or 1 (other numbers read joystick 0)

%inst
v gets the joystick's state: VSK_JOY_LEFT (1), VSK_JOY_UP (2), VSK_JOY_RIGHT (4), VSK_JOY_DOWN (8), VSK_JOY_BUTTON1 to VSK_JOY_BUTTON4 (16, 32, 64, 128). For a bit in mask, v shows it only when it was off at the previous read, which turns a held button into one press. v is VSK_JOY_NONE (-1) when the joystick cannot be read.

stat is 0.

%sample
	tazu_JoyGet j, VSK_JOY_BUTTON1, 0
	if j >= 0 : if j & VSK_JOY_BUTTON1 : gosub *shoot

%href
tazu_counter



%index
tazu_GetSysColor
Get a system colour

%group
Joystick, system colours and files

%prm
index
index : the system's colour number (5 window, 8 window text, 15 button face...)

%inst
stat is the colour as $00BBGGRR.

%sample
	tazu_GetSysColor 15 : c = stat
	color c & 255, c >> 8 & 255, c >> 16 & 255

%href
tazu_JoyGet



%index
tazu_frename
Rename a file

%group
Joystick, system colours and files

%prm
"old", "new"
"old" : current file name
"new" : new name (may move the file to another folder)

%inst
A file that already has the new name is not replaced.

stat is 0, or VSK_FAIL (1) when the file could not be renamed.

%sample
	tazu_frename "save.tmp", "save.dat"

%href
tazu_fattrib



%index
tazu_fattrib
Set a file's attribute bits

%group
Joystick, system colours and files

%prm
0, "name", bits
"name" : file name
bits   : VSK_ATTR_READONLY (1), VSK_ATTR_HIDDEN (2), VSK_ATTR_SYSTEM (4), VSK_ATTR_ARCHIVE (32), VSK_ATTR_NORMAL (128) added together

%inst
stat is 0, or VSK_FAIL (1).

%sample
	tazu_fattrib 0, "save.dat", VSK_ATTR_READONLY

%href
tazu_fgetattr



%index
tazu_fgetattr
Read a file's attribute bits

%group
Joystick, system colours and files

%prm
v, "name"
v      : numeric variable that receives the bits
"name" : file or folder name

%inst
stat is 0, or VSK_FAIL (1) when the file does not exist (v is then left alone). A folder has VSK_ATTR_DIRECTORY (16) set.

%sample
	tazu_fgetattr a, "save.dat"
	if stat = 0 : if a & VSK_ATTR_READONLY : mes "read only"

%href
tazu_fattrib



;------------------------------------------------------------------ tile map

%index
tazu_InitBGMAP
Name the background tile map

%group
Background tile map

%prm
map, w, h
map  : variable holding w * h bytes, one per 16 x 16-pixel tile, top row first
w, h : map size in tiles

%inst
The plugin keeps the variable's address; the map is not cleared. The variable must hold at least w * h bytes and must not be resized while it is the map.

stat is 0.

%sample
	sdim map, 40 * 30
	tazu_InitBGMAP map, 40, 30

%href
tazu_SetBGMAP
tazu_GetBGMAP
tazu_ChkBGMAP



%index
tazu_ChkBGMAP
Test points against the tile map

%group
Background tile map

%prm
pts, n, limit
pts   : numeric array x0, y0, x1, y1, ... of pixel positions
n     : number of points
limit : 0-255; a tile whose byte is limit or more counts as a hit

%inst
A point at pixel (x, y) lies on tile (x / 16, y / 16). Points off the map are passed over.

stat is 1 when some point lies on a tile of limit or more, else 0.

%sample
	dim pts, 8
	pts = x, y, x + 15, y, x, y + 15, x + 15, y + 15
	tazu_ChkBGMAP pts, 4, 1 : if stat : mes "wall"

%href
tazu_InitBGMAP



%index
tazu_SetBGMAP
Write one tile of the map

%group
Background tile map

%prm
x, y, value
x, y  : tile position
value : 0-255 (low 8 bits are stored)

%inst
Tiles off the map are not written. stat is 0.

%sample
	tazu_SetBGMAP 3, 4, 1

%href
tazu_GetBGMAP



%index
tazu_GetBGMAP
Read one tile of the map

%group
Background tile map

%prm
x, y
x, y : tile position

%inst
stat is the tile's byte, 0-255; 0 for a tile off the map.

%sample
	tazu_GetBGMAP x / 16, y / 16 : t = stat

%href
tazu_SetBGMAP
