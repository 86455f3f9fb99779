;
; Veskaro.dll 用 HELPソースファイル (スクリプトエディタのヘルプブラウザ用)
; どの命令も #include "Veskaro.as" が必要です。特に書いていない限り、成功時の stat は 0 です。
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
Veskaro プラグイン

%type
拡張命令

%note
32bit 版ランタイムでは Veskaro.dll と Veskaro.as を、64bit 版ランタイムでは Veskaro64.dll と Veskaro64.as を使用してください。どちらのヘッダも同じ命令を定義しています。64bit 版では int のパラメータでアドレスを渡すことはできません (varptr は下位 32bit しか返しません)。ヘッダはアドレスを var、bmscr、str と HSP 本体の $10、$20、$202 でだけ受け取ります。画面を対象にする命令には 2 つの形があります。そのままの名前の命令は現在の操作先画面 (gsel で選んだ画面) を、_var の付く命令は mref v, 96 + 画面ID で設定した変数の画面を対象にします。読み込み命令はパックファイルを "ファイル名,オフセット" の文字列で受け取ります。_pack の付く命令は実行ファイルに埋め込まれたデータを読み込みます。スクリプトの最初で tazu_dpmhost を実行すると、すべてのファイルを HSP 本体のファイル読み込みで読むようになります (どの形式のパックも、暗号化されたファイルも読めます)。

%port
Win



;------------------------------------------------------------------ バージョン

%index
tazu_GetTazuVER
プラグインのバージョン文字列を取得

%group
バージョン

%prm
0, 0, 0, v
v : 文字列を受け取る変数 (12 バイト以上確保しておく)

%inst
v の先頭に、バージョン文字列 "[tazu 0.25]" を終端の NUL も含めて (12 バイト) 書き込みます。それ以外の場所は変更しません。最初の 3 つのパラメータは使いません。
^
tazu_GetTazuVER_ref はパラメータを取らず、文字列を refstr に返します。
^
stat は 0 になります。

%sample
	sdim ver, 16
	tazu_GetTazuVER 0, 0, 0, ver
	mes ver

%href
tazu_counter



;------------------------------------------------------------------ 画面の選択とブロック転送

%index
tazu_fset
転送元の画面を選択

%group
画面の選択とブロック転送

%prm
(パラメータなし: 現在の操作先画面)
現在の操作先画面 (gsel で選んだ画面) が転送元になります。

%inst
ブロック転送やパレットエフェクトが読み込む、転送元の画面を選びます。プラグインは画面のアドレスを覚えておくので、あとから画面のサイズやカレントポジションを変えると、次の転送にそのまま反映されます。
^
tazu_fset_var scr は、変数 scr (画面 n なら mref scr, 96 + n) の画面を、現在の操作先画面を変えずに転送元にします。
^
転送元と転送先は同じ画面でもかまいません。どちらも 8bit パレットモードの画面でなければなりません。
^
stat は 0 になります。

%sample
	buffer 2, 320, 240, 1     ; 絵を置く画面
	picload "title.bmp", 1
	tazu_fset                 ; 転送元: 画面 2
	gsel 0
	tazu_tset                 ; 転送先: 画面 0

%href
tazu_tset
tazu_copyset
tazu_gcopy



%index
tazu_tset
転送先の画面を選択

%group
画面の選択とブロック転送

%prm
(パラメータなし: 現在の操作先画面)
現在の操作先画面 (gsel で選んだ画面) が転送先になります。

%inst
ブロック転送やパレットエフェクトが書き込む、転送先の画面を選びます。ほとんどの転送命令は、転送先画面のカレントポジション (pos) を左上にして描きます。
^
tazu_tset_var scr は、変数 scr (mref scr, 96 + n で設定) の画面を転送先にします。
^
stat は 0 になります。

%sample
	mref scr, 96 + 3
	tazu_tset_var scr         ; 転送先: 画面 3

%href
tazu_fset
tazu_copyset



%index
tazu_copyset
転送元画面のコピー範囲を設定

%group
画面の選択とブロック転送

%prm
x, y, w, h
x, y : 転送元画面上の範囲の左上座標
w, h : 範囲の幅と高さ (ドット単位)

%inst
tazu_gcopy2、tazu_gcopy2e、フェード転送、拡大縮小転送、tazu_tilecopy が読み込む転送元画面の矩形を設定します。値のチェックはしません。幅か高さが 0 以下のときは、それらの命令は何も描きません。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 64, 48
	pos 100, 80 : tazu_gcopy2 0

%href
tazu_gcopy2
tazu_gcopy2e



%index
tazu_gcopy
4 ドット単位の高速ブロック転送

%group
画面の選択とブロック転送

%prm
x, y, w, h
x, y : 転送元画面上の左上座標
w, h : サイズ (ドット単位)。各行は w / 4 * 4 ドットだけ転送される

%inst
転送元画面の (x, y) から w x h の矩形を、転送先画面のカレントポジションへ 4 ドットずつ転送します。w が 4 の倍数でないときは、右端の 1〜3 列は転送されません (幅 3 以下では何も転送しません)。コピー範囲は使わず、クリッピングも透明色もありません。両方の矩形が画面の中に収まるようにしてください。
^
stat は 0 になります。

%sample
	pos 0, 0 : tazu_gcopy 32, 16, 128, 64

%href
tazu_gcopy2
tazu_fset



%index
tazu_gcopy2
透明色付きでコピー範囲を転送

%group
画面の選択とブロック転送

%prm
key
key : 透明色のパレットコード 0〜255。-1 ですべてのドットを転送

%inst
転送元画面のコピー範囲を、転送先画面のカレントポジションへ 1 ドットずつ転送します。転送元のドットが key と同じ色の場所は、転送先をそのまま残します。key が負の値か 255 より大きいときは、すべてのドットを転送します。クリッピングはしないので、範囲が両方の画面に収まるようにしてください。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 32, 32
	pos 50, 60 : tazu_gcopy2 0     ; 色 0 が透明

%href
tazu_gcopy2e
tazu_copyset



%index
tazu_gcopy2e
透明色付きでコピー範囲を転送 (クリッピングあり)

%group
画面の選択とブロック転送

%prm
key
key : 透明色のパレットコード 0〜255。-1 ですべてのドットを転送

%inst
tazu_gcopy2 と同じですが、転送先画面からはみ出すドットは描きません。カレントポジションが画面から一部または全部はみ出していてもかまいません (画面の端からスプライトが入ってくる場合など)。転送元側はクリッピングしません。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 32, 32
	pos -10, 200 : tazu_gcopy2e 0

%href
tazu_gcopy2
tazu_copyset



;------------------------------------------------------------------ フェード転送

%index
tazu_GFade
コピー範囲をレベルに応じてディゾルブ転送

%group
フェード転送

%prm
level, key
level : 0〜255 (下位 8bit だけが有効)。255 ですべてのドットを転送
key   : 透明色のパレットコード。-1 で透明色なし

%inst
コピー範囲のドットのうち level / 255 の割合を、範囲全体に均等に散らして、転送元画面から転送先画面のカレントポジションへ転送します。level を上げながら毎フレーム呼び出すと、転送したドットが残っていくので、絵がじわじわと現れます。level が 0 (または 256) のときは何も転送しません。key と同じ色の転送元ドットは書き込みません。クリッピングはしません。
^
stat は 0 になります。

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
16 段階のパターンでコピー範囲を転送

%group
フェード転送

%prm
pat
pat : 16 バイト以上の変数。i バイト目が 0 以外なら、16 ドットごとの i 番目を転送

%inst
コピー範囲を上の行から下へ、各行を右から左へたどりながらドットを数え、パターンの (数 mod 16) バイト目が 0 以外のドットを転送先へ転送します。フレームごとに 0 以外のバイトを増やしていくと、好きな順番でディゾルブできます。透明色はありません。クリッピングはしません。
^
stat は 0 になります。

%sample
	sdim pat, 16
	repeat 16
		poke pat, cnt, 1
		pos 0, 0 : tazu_GFade2 pat
		await 30
	loop

%href
tazu_GFade



;------------------------------------------------------------------ 拡大縮小転送

%index
tazu_polycopy
コピー範囲を台形に描く

%group
拡大縮小転送

%prm
w, h, w0, fill
w    : 出力する各行の長さ (ドット単位)
h    : 出力する行数
w0   : 最初の行で範囲を広げる幅
fill : 転送元が転送元画面の外にはみ出した場所に書くパレットコード。-1 で転送先をそのまま残す

%inst
コピー範囲を、転送先のカレントポジションに w ドット x h 行で描きます。最初の行では範囲の幅を中央寄せで w0 ドットに広げ、行が進むごとに幅が広がり (または狭まり)、高さ全体でおよそ w - w0 の半分だけ変わります。遠近感のある床や道路を描くのに使います。幅の外側には、転送元画面の範囲のまわりが見えます。クリッピングはしないので、w x h の出力が転送先に収まるようにしてください。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 128, 64
	pos 0, 100 : tazu_polycopy 320, 100, 80, 0

%href
tazu_zoomcopy



%index
tazu_zoomcopy
コピー範囲を拡大縮小して転送

%group
拡大縮小転送

%prm
w, h, fill, key
w, h : 出力サイズ (ドット単位)
fill : 転送元が転送元画面の外にはみ出した場所のパレットコード。-1 で転送先をそのまま残す
key  : 透明色のパレットコード。-1 で透明色なし

%inst
コピー範囲を w x h ドットに拡大または縮小して、転送先のカレントポジションに描きます。各ドットは一番近い転送元のドットの色になります。出力は絵の位置を変えずに転送先画面でクリッピングされます。w、h が 0 のときは何も描きません。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 64, 64
	pos 10, 10 : tazu_zoomcopy 128, 128, -1, 0    ; 2 倍に拡大

%href
tazu_polycopy
tazu_copyset



;------------------------------------------------------------------ 回転転送

%index
tazu_rotset
回転転送の中心と角度を設定

%group
回転転送

%prm
cx, cy, angle
cx, cy : 転送元画面上の回転の中心。負の値ならその軸で転送元矩形の中央
angle  : 0〜255 で 1 回転 (256 で割った余りを使う)。128 が正立

%inst
tazu_rotcopy の回転を設定します。画面上では、絵が時計回りに (angle - 128) / 256 回転します。128 で正立、192 で時計回りに 90 度、0 で上下逆さま、64 で反時計回りに 90 度です。tazu_rotcopy は中心の 2 つの値を内部で作業用に使うので、tazu_rotcopy の前には毎回この命令を呼び出してください。
^
stat は 0 になります。

%sample
	tazu_rotset -1, -1, 128 + 32

%href
tazu_rotpos
tazu_rotclip
tazu_rotcopy



%index
tazu_rotpos
回転転送の転送元矩形を設定

%group
回転転送

%prm
x, y, w, h
x, y : 転送元画面上の矩形の左上座標
w, h : 矩形のサイズ (ドット単位)

%inst
tazu_rotcopy が回転・拡大して転送先の範囲に描く、転送元画面の矩形を設定します。
^
stat は 0 になります。

%sample
	tazu_rotpos 0, 0, 64, 64

%href
tazu_rotset
tazu_rotcopy



%index
tazu_rotclip
回転転送のクリッピング矩形を設定

%group
回転転送

%prm
x, y, w, h
x, y : 転送元画面上のクリッピング矩形の左上座標。x = -1 で転送元画面全体
w, h : 矩形のサイズ (ドット単位)

%inst
この矩形の中の転送元ドットだけを読み込みます。矩形の外になる場所には tazu_rotcopy の fill の色が入ります。x が負の値のときは、転送元画面全体から最後の列と行を除いた矩形になります (y、w、h は使いません)。矩形は転送元画面の中に収めてください。設定するまではクリッピング矩形は空で、tazu_rotcopy は fill の色だけを描きます。
^
stat は 0 になります。

%sample
	tazu_rotclip -1, 0, 0, 0

%href
tazu_rotcopy



%index
tazu_rotcopy
転送元矩形を回転・拡大して描く

%group
回転転送

%prm
w, h, fill, key
w, h : 転送先の範囲のサイズ (ドット単位)
fill : クリッピング矩形の外に書くパレットコード。-1 で転送先をそのまま残す
key  : 透明色のパレットコード。-1 (または 0〜255 以外) で透明色なし

%inst
転送元矩形 (tazu_rotpos) を w x h に拡大縮小し、tazu_rotset の角度で中心のまわりに回転させて、転送先のカレントポジションの範囲に描きます。転送先の範囲は転送先画面でクリッピングされますが、中の絵は範囲が全部収まるときと同じに見えます。
^
stat は 0 になります。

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



;------------------------------------------------------------------ メッシュ転送

%index
tazu_meshcpy
矩形のドットを 1 つおきに転送

%group
メッシュ転送

%prm
x, y, w, h
x, y : 転送元画面上の左上座標
w, h : サイズ (ドット単位)

%inst
(x, y) から w x h の矩形のドットを市松模様に、転送先のカレントポジションへ転送します。矩形の角から数えて、偶数行では 0, 2, 4... 列目、奇数行では 1, 3, 5... 列目を転送するので、絵が半透明のように見えます。w が奇数のときは、最後の列には書き込みません。クリッピングはしません。
^
stat は 0 になります。

%sample
	pos 0, 0 : tazu_meshcpy 0, 0, 320, 240

%href
tazu_meshcopy
tazu_meshboxs



%index
tazu_meshcopy
転送元のカレントポジションから市松模様で転送

%group
メッシュ転送

%prm
w, h, key
w, h : サイズ (ドット単位)
key  : 透明色。下位 8bit を使う (256 は 0、-1 は 255 になり、「透明色なし」はない)

%inst
tazu_meshcpy と同じですが、転送元の矩形は転送元画面のカレントポジションから始まり、key の下位バイトと同じ色の転送元ドットは転送しません。
^
stat は 0 になります。

%sample
	gsel 2 : pos 0, 0
	gsel 0 : pos 40, 40
	tazu_meshcopy 64, 64, 0

%href
tazu_meshcpy



%index
tazu_meshboxs
転送先画面に市松模様の矩形を塗る

%group
メッシュ転送

%prm
w, h, colour
w, h   : サイズ (ドット単位)
colour : パレットコード (下位 8bit)

%inst
転送先画面のカレントポジションから w x h の範囲で、画面座標の X + Y が偶数のドットを colour で塗ります。文字の後ろのウィンドウに影をつけるときなどに使います。クリッピングはしません。
^
stat は 0 になります。

%sample
	pos 20, 20 : tazu_meshboxs 200, 60, 0

%href
tazu_MeshBOX



%index
tazu_MeshBOX
画面に市松模様の矩形を塗る (クリッピングあり)

%group
メッシュ転送

%prm
w, h, colour
w, h   : サイズ (ドット単位)
colour : パレットコード (下位 8bit)

%inst
tazu_meshboxs と同じことを、現在の操作先画面のカレントポジションに行います。画面からはみ出すドットは描きません。
^
tazu_MeshBOX_var scr, w, h, colour は、scr (mref scr, 96 + n) の画面に描きます。
^
stat は 0 になります。

%sample
	pos -10, -10 : tazu_MeshBOX 100, 50, 0

%href
tazu_meshboxs



;------------------------------------------------------------------ モザイク・塗りつぶし・タイル

%index
tazu_mozcopy
モザイク転送

%group
モザイク・塗りつぶし・タイル転送

%prm
w, h, size, key
w, h : 範囲のサイズ (ドット単位)
size : セルのサイズ (ドット単位、1 以上)
key  : 取り出した色が key の下位バイトと同じセルは塗らない。-1 ですべて塗る

%inst
転送元画面のカレントポジションから w x h の範囲を size x size のセルに分け (右端と下端は小さいセルになります)、各セルを、セルの中央にある転送元ドットの色で転送先のカレントポジションに塗ります。転送元と転送先は、同じ画面の同じ位置でもかまいません。クリッピングはしません。
^
stat は 0 になります。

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
640 x 480 の範囲を回り込みで埋める

%group
モザイク・塗りつぶし・タイル転送

%prm
x, y, sx, sy
x, y   : 転送元の左上ドットを置く位置 (範囲の中)
sx, sy : 転送元画面上の 640 x 480 の範囲の左上座標

%inst
転送先のカレントポジションから始まる 640 x 480 の範囲を、転送元の (sx, sy) から 640 x 480 の範囲で埋めます。転送元の左上が (x, y) に来るように置き、はみ出した部分は範囲の中で反対側に回り込みます。スクロールする背景に使います。x はカレントポジションの x から x + 640 まで、y も同じく 480 の中に指定してください。帯は 4 ドット単位で動くので、x は 4 の倍数にしてください。(x, y) がその範囲の外にあるときは、範囲に入る 4 ドット単位の部分だけを描きます。それ以外のクリッピングはしません。
^
stat は 0 になります。

%sample
	repeat
		pos 0, 0 : tazu_fillcopy (cnt * 4) \ 640, 0, 0, 0
		await 16
	loop

%href
tazu_tilecopy



%index
tazu_tilecopy
コピー範囲をタイル状に並べる

%group
モザイク・塗りつぶし・タイル転送

%prm
w, h, ox, oy
w, h   : 範囲のサイズ (ドット単位。各行は 4 ドット単位で書かれる)
ox, oy : タイルの何列目・何行目から始めるか (負の値は正の値と同じ)

%inst
転送先のカレントポジションから w x h の範囲を、コピー範囲を縦横に繰り返して埋めます。正確に並べるには、範囲の幅、ox、w を 4 の倍数にしてください。クリッピングはしません。
^
stat は 0 になります。

%sample
	tazu_copyset 0, 0, 16, 16
	pos 0, 0 : tazu_tilecopy 320, 240, 0, 0

%href
tazu_copyset
tazu_fillcopy



;------------------------------------------------------------------ 倍角転送

%index
tazu_HGCP320
320 x 240 の絵を 640 x 480 に倍角転送

%group
倍角転送

%prm
mode
mode : VSK_HG_BLOCK (0) で各ドットを 2 x 2 で、VSK_HG_SCANLINE (0 以外) で奇数行だけ

%inst
320 x 240 の転送元画面全体を、640 x 480 の転送先画面に 2 倍の大きさで転送します。スキャンラインモードでは、転送元の各ドットを奇数行にだけ横 2 倍で書き、偶数行は元の内容を残します。カレントポジションとコピー範囲は使いません。転送元は 320 x 240、転送先は 640 x 480 の 8bit 画面でなければなりません。
^
stat は 0 になります。

%sample
	tazu_HGCP320 VSK_HG_BLOCK

%href
tazu_fset
tazu_tset



;------------------------------------------------------------------ フルカラー画面のフェード

%index
tazu_gfini
フルカラー画面にフェード範囲を設定

%group
フルカラー画面のフェード

%prm
w, h
w, h : 範囲のサイズ (ドット単位)。0 で画面の幅または高さ全体

%inst
現在の操作先画面のカレントポジションから w x h の矩形を、tazu_gfcopy、tazu_gfdec、tazu_gfinc のフェード範囲にします。画面はフルカラー (24bit、モード 0) でなければなりません。あとで pos を変えても範囲は動きません。w か h が 0 のときは幅または高さ全体になるので、0 はカレントポジションが左端または上端にあるときだけ使ってください。
^
tazu_gfini_var scr, w, h は、scr (mref scr, 96 + n) の画面に範囲を設定します。
^
stat は 0 になります。

%sample
	screen 0, 640, 480, 0
	pos 0, 0 : tazu_gfini 0, 0       ; 画面全体

%href
tazu_gfcopy
tazu_gfdec
tazu_gfinc



%index
tazu_gfcopy
フェード範囲に別の絵を合成

%group
フルカラー画面のフェード

%prm
level
level : 結果に混ぜる絵の割合 (0〜100 のパーセント)

%inst
別のフルカラー画面の絵を、その画面のカレントポジションから、フェード範囲に合成します。各バイトは 範囲 * (100 - level)% + 絵 * level% になります。絵のドットが黒の場所は範囲をそのまま残します。100 で絵そのものになり、0 以下では何も変わりません。小さな level で繰り返し呼び出すと、絵がフェードインします。
^
そのままの形は現在の操作先画面から絵を取るので、先に絵の画面を gsel してください。tazu_gfcopy_var pic, level は pic (mref pic, 96 + n) の画面から絵を取り、現在の操作先画面は変えません。
^
stat は 0 になります。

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
フェード範囲を暗くする

%group
フルカラー画面のフェード

%prm
r, g, b
r, g, b : 各ドットの赤・緑・青から引く量 0〜255 (下位 8bit)

%inst
フェード範囲のすべてのドットから指定した量を引きます。各バイトは 0 で止まります。毎フレーム呼び出すと、範囲が黒へフェードアウトします。
^
stat は 0 になります。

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
フェード範囲を明るくする

%group
フルカラー画面のフェード

%prm
r, g, b
r, g, b : 各ドットの赤・緑・青に足す量 0〜255 (下位 8bit)

%inst
フェード範囲のすべてのドットに指定した量を足します。各バイトは 255 で止まります。毎フレーム呼び出すと、範囲が白へフェードします。
^
stat は 0 になります。

%sample
	tazu_gfinc 16, 16, 16

%href
tazu_gfdec
tazu_gfini



;------------------------------------------------------------------ パックファイル

%index
tazu_dpminit
パックファイルを開く

%group
パックファイル

%prm
0, 0, 0, "file,offset"
"file,offset" : パックファイル名と、ファイルの中でパックが始まるバイト位置

%inst
このあとのすべての読み込み命令のためにパックファイルを開きます。パックにある名前はパックから、それ以外は通常のファイルから読み込まれます。パックは DPMX 形式でも DPM2 形式 (HSP 3.7 のパッカーが作る形式) でもかまいません。オフセットの位置にある識別子で判別します。ファイル名は HSP 本体と同じ規則で照合します。A〜Z は小文字にしますが、全角文字の 2 バイト目は変えないので、2 バイト目が英大文字や \ と同じ値になる日本語の名前 (「絵」「表」「十」など) もそのまま見つかります。DPM2 のパックでは、フォルダは / か \ で区切って指定します ("sub/pic.qv")。エントリが 1 つ以上あるパックを一度開くと、スクリプトが終わるまでそのパックを使い続け、あとから渡したパックの指定は無視されます。文字列は最後のカンマで区切るので、ファイルのパスにカンマが含まれていてもかまいません。その際、そのカンマは NUL で上書きされます。
^
ファイル名について: HSP のどのランタイム (Shift-JIS 版・UTF-8 版、32bit 版・64bit 版) も、文字列のパラメータはシステムの ANSI コードページ (日本語の Windows では Shift-JIS) にしてからプラグインに渡します。UTF-8 版のランタイムも、渡す前に変換します。そのため、ANSI コードページで表せない文字 (日本語の Windows でのハングルなど) を含む名前はプラグインに届きません。そのようなファイルには、コードページで表せる名前を付けてください。DPMX のファイル名は ANSI コードページのまま照合します。DPM2 のファイル名は UTF-8 で格納されているので、プラグインは名前を UTF-8 に変換してから照合します。
^
DPM2 のパックの暗号化されたファイル (#epack、#epackdir) はプラグインでは読めません。パックにないものとして扱われ、同じ名前の通常のファイルを読みに行きます。このようなパックには、HSP 本体に読み込ませる tazu_dpmhost を使ってください。
^
tazu_dpminit_pack はパラメータを取らず、HSP 本体に埋め込まれたデータを開きます。
^
stat は、パックが開けたかどうかにかかわらず 0 になります。

%sample
	tazu_dpminit 0, 0, 0, "data.dpm,0"

%href
tazu_dpmhost
tazu_PCP2Load
chibi_LoadQV
tazu_dsload


%index
tazu_dpmhost
すべてのファイルを HSP 本体の読み込みで読む

%group
パックファイル

%prm
(パラメータなし)

%inst
このあと、すべての読み込み命令 (QV 画像、QVX の画像、スプライトの読み込み、WAV、マスクされた WAV、サウンドバンク、それぞれの _pack 版) の名前付きの読み込みを、HSP 本体のファイル読み込みに任せます。HSP 本体は、自分が開いているすべてのパックを本体の形式 (古い HSP では DPMX、HSP 3.7 では DPM2) で、暗号化されていてもいなくても探し、そのあと通常のファイルを、本体の名前の規則で探します。HSP 本体が開けるものは、プラグインでも読み込めます。スクリプトの最初の行に書いてください。
^
スクリプトがパックの指定で自分で開いたパック (tazu_dpminit "data.dpm,0" や、読み込み命令に渡したパックの指定) は、これまでどおり最初に探されます。そのパックにない名前と、暗号化されたファイルは HSP 本体に回ります。HSP 本体が読み込むようになると、本体に埋め込まれたデータをプラグインが自分で開くことはありません。実行中のプログラムを指すパックの指定 (_pack 版が渡すもの) は無視され、この命令の前に開いたものは忘れられます。
^
宣言で HSP 本体のプラグイン情報 ($202) を渡すので、ほかに必要なものはありません。情報がない、または正しくないときは何も変わりません。
^
HSP 本体の読み込みには、本体が受け取る文字コードで名前を渡します。64bit 版のランタイムには UTF-8 で渡します。32bit 版のランタイムには、まずスクリプトから渡されたまま (Shift-JIS 版が受け取る形) で渡し、見つからず、名前に ASCII 以外の文字が含まれているときは、UTF-8 (UTF-8 版が受け取る形) でもう一度渡します。
^
stat は 0 になります。情報を受け付けられなかったときは VSK_FAIL (1) になります。

%sample
	#include "Veskaro.as"
	tazu_dpmhost                           ; 最初の行: すべてのファイルを HSP 本体が読む
	screen 0, 320, 240, 1
	tazu_PCP2Load_pack "title.qv"          ; 実行ファイルのパックから (暗号化されていても可)

%href
tazu_dpminit
tazu_PCP2Load
chibi_LoadQV
tazu_dsload



;------------------------------------------------------------------ QV 画像

%index
tazu_PCP2Load
QV 画像ファイルを画面に描く

%group
QV 画像

%prm
"name", 0, "archive"
"name"    : QV 画像のファイル名、またはパックの中の名前
"archive" : パックの指定 "ファイル名,オフセット"。通常のファイルなら ""

%inst
QV 画像を読み込み、現在の 8bit 画面のカレントポジションを左上にして描きます。スキップ付きの画像 ("QV10"、"QV11") では、透明なドットの場所は元のまま残ります。カレントポジションは動きません。パレットは設定しません。
^
別の形: tazu_PCP2Load_var scr, "name", 0, "archive" は scr (mref scr, 96 + n) の画面に描きます。tazu_PCP2Load_pack "name" は HSP 本体に埋め込まれたデータから読み込みます。
^
stat は 0 (QV 画像でないファイルのときと、画像の読み込みに失敗したときも 0 で、そのときは何も描きません) になり、画像のサイズを読めないときは VSK_FAIL (1)、メモリが足りないときは VSK_NOMEM (100) になります。ファイルがないときも stat は成功と同じ 0 です。見分けるには、スプライトに読み込んで chibi_GetInfo で幅を調べるか、画像のサイズを別に持っておいて画面を調べてください。

%sample
	pos 0, 0 : tazu_PCP2Load "title.qv", 0, ""

%href
tazu_PCP2BLoad
chibi_LoadQV



%index
tazu_PCP2BLoad
QVX の中の画像を画面に描く

%group
QV 画像

%prm
"name", n, "archive"
"name"    : QVX のファイル名、またはパックの中の名前
n         : QVX の中の画像番号 (0 から)
"archive" : パックの指定 "ファイル名,オフセット"、または ""

%inst
QVX の n 番目の画像を読み込み、tazu_PCP2Load と同じように描きます。
^
別の形: tazu_PCP2BLoad_var scr, "name", n, "archive" は scr の画面に描きます。tazu_PCP2BLoad_pack "name", n は HSP 本体に埋め込まれたデータから読み込みます。
^
stat は 0 (QVX でないファイルのときと、画像の読み込みに失敗したときも 0 で、そのときは何も描きません) になり、n が 0 より小さいか QVX の枚数を超えるとき、または QVX の枚数、画像の位置、画像のサイズを読めないときは VSK_FAIL (1)、メモリが足りないときは VSK_NOMEM (100) になります。

%sample
	pos 0, 0 : tazu_PCP2BLoad "faces.qvx", 3, ""

%href
tazu_PCP2Load
tazu_GetQVXFormat
chibi_LoadQVX



%index
tazu_GetQVXFormat
QVX の画像の種類を調べる

%group
QV 画像

%prm
0, "name", n, "archive"
"name"    : QVX のファイル名
n         : 画像番号
"archive" : パックの指定、または ""

%inst
QVX の n 番目の画像の識別子を読み込みます。
^
tazu_GetQVXFormat_pack 0, "name", n は HSP 本体に埋め込まれたデータから読み込みます。
^
stat は、不透明な画像なら VSK_QV_FILL (48)、透明なスキップを含む画像なら VSK_QV_SKIP (49)、QV 画像でないデータなら識別子の三番目のバイトの値、QVX でないファイルなら 0、n が 0 より小さいか枚数を超えるとき、または QVX の枚数、画像の位置、画像の識別子を読めないときは VSK_FAIL (1) になります。

%sample
	tazu_GetQVXFormat 0, "faces.qvx", 0, ""
	if stat = VSK_QV_SKIP : mes "transparent"

%href
tazu_PCP2BLoad



;------------------------------------------------------------------ 行 XOR 圧縮

%index
tazu_PCPDecode
行 XOR で圧縮された範囲をその場で戻す

%group
行 XOR 圧縮

%prm
w, h
w, h : 圧縮された範囲のサイズ (ドット単位)

%inst
現在の操作先画面のカレントポジションから w x h の範囲を復元します。この範囲の各行は、1 つ下の元の行と XOR して保存されています (一番下の行は、保存されている一番上の行と XOR)。8bit 画面で使います。
^
tazu_PCPDecode_var scr, w, h は scr (mref scr, 96 + n) の画面で復元します。
^
stat は 0 になります。

%sample
	pos 0, 0 : tazu_PCPDecode 320, 240

%href
tazu_PCPEncode



%index
tazu_PCPDiffPos
古いスクリプトのための命令 (何もしない)

%group
行 XOR 圧縮

%prm
(パラメータなし)

%inst
何もしません。stat は 0 になります。

%sample
	tazu_PCPDiffPos

%href
tazu_PCPDecode



%index
tazu_PCPSaveA
古いスクリプトのための命令 (何もしない)

%group
行 XOR 圧縮

%prm
(パラメータなし)

%inst
何もしません。stat は 0 になります。

%sample
	tazu_PCPSaveA

%href
tazu_PCPDecode



%index
tazu_PCPSaveD
古いスクリプトのための命令 (何もしない)

%group
行 XOR 圧縮

%prm
(パラメータなし)

%inst
何もしません。stat は 0 になります。

%sample
	tazu_PCPSaveD

%href
tazu_PCPDecode



%index
tazu_PCPEncode
古いスクリプトのための命令 (何もしない)

%group
行 XOR 圧縮

%prm
(パラメータなし)

%inst
何もしません。プラグインに圧縮の機能はありません。stat は 0 になります。

%sample
	tazu_PCPEncode

%href
tazu_PCPDecode



;------------------------------------------------------------------ スプライト

%index
chibi_Init
スプライトを一度だけ空にする

%group
スプライト

%prm
(パラメータなし)

%inst
最初に呼び出したときに、2048 枚のスプライトをすべて空にします。2 回目からは何も変えません。この命令を呼ばなくてもスプライトは使えます。
^
stat は 0 になります。

%sample
	chibi_Init

%href
chibi_AllFree



%index
chibi_Free
スプライトを 1 枚、または範囲で解放

%group
スプライト

%prm
first, last
first : スプライト番号 0〜2047
last  : 範囲の最後の番号。0 (または first 以下の値) で first だけを解放

%inst
first から last までのスプライトを解放します。番号は 0〜2047 の中に収められます。
^
stat は 0 になります。

%sample
	chibi_Free 10, 19

%href
chibi_AllFree



%index
chibi_GetInfo
スプライトのサイズや種類を調べる

%group
スプライト

%prm
slot, code
slot : 0〜2047
code : VSK_INFO_WIDTH (1)、VSK_INFO_HEIGHT (2)、VSK_INFO_COMPRESSED (3)、VSK_INFO_FULLCOLOUR (4)

%inst
stat に、調べた値が代入されます。幅や高さはドット単位で、圧縮済みかどうかとフルカラーかどうかは 1/0 で返ります。空のスプライトでは、どの code でも 0 になります。スプライトが入っていて code がわからない値のときは 1 になります。

%sample
	chibi_GetInfo 5, VSK_INFO_WIDTH : w = stat

%href
chibi_Get



%index
chibi_AllFree
すべてのスプライトを解放

%group
スプライト

%prm
(パラメータなし)

%inst
2048 枚のスプライトをすべて解放します。プラグインは自分では解放しないので、スクリプトの終了前に呼び出してください。
^
stat は 0 になります。

%sample
	chibi_AllFree

%href
chibi_Free



%index
chibi_Get
8bit 画面の範囲をスプライトに取り込む

%group
スプライト

%prm
slot, w, h
slot : 0〜2047
w, h : サイズ (ドット単位)。w は 4 の倍数に切り捨てられる

%inst
スプライトを解放し、現在の操作先画面のカレントポジションから w x h の範囲を 8bit のドットとして取り込みます。
^
chibi_Get_var scr, slot, w, h は scr (mref scr, 96 + n) の画面から取り込みます。
^
stat は 0 になります (範囲外のスプライト番号のときも 0 で、何も変わりません)。

%sample
	gsel 2 : pos 0, 0
	chibi_Get 5, 32, 32

%href
chibi_GetF
chibi_Put
chibi_Compress



%index
chibi_GetF
フルカラー画面の範囲をスプライトに取り込む

%group
スプライト

%prm
slot, w, h
slot : 0〜2047
w, h : サイズ (ドット単位)。各行は 4 バイト単位に切り捨てられる (w = 10 なら 9 ドット)

%inst
chibi_Get と同じことを、24bit 画面で行います。
^
chibi_GetF_var scr, slot, w, h は scr の画面から取り込みます。
^
stat は 0 になります。

%sample
	pos 0, 0 : chibi_GetF 6, 64, 64

%href
chibi_Get
chibi_Put



%index
chibi_Compress
8bit のスプライトを圧縮

%group
スプライトの圧縮と描画

%prm
slot
slot : 0〜2047

%inst
同じ 4 ドットの組が 4 回以上続く部分を、ラン記録に置き換えてその場で圧縮します。圧縮したスプライトは chibi_Put で描きます (不透明で、色 0 も描かれます)。chibi_PutM では描けません。
^
メモリを節約したいときに圧縮し、描画の速さが大事なスプライトは圧縮しないでおいてください。圧縮したスプライトは描くたびに展開されるため (展開したものは残しません)、圧縮していないスプライトより描画が遅くなります。また、同じ色が長く続く画像でなければ、あまり小さくなりません。一般的な PC での実測では、太い帯状の色でできた 640x480 の画像は 307,200 バイトから 36,656 バイト (8 分の 1) になり、描画には約 2 倍の時間がかかりました。細かく描き込んだ 64x64 のスプライトは 4,096 バイトから 3,380 バイトにしかならず、1 回の描画に 0.05 マイクロ秒のところが約 0.18 マイクロ秒 (約 3.5 倍) かかりました。
^
stat に圧縮後のサイズ (バイト数) が代入されます。何も圧縮しなかったとき (空、フルカラー、圧縮済みのスプライト) は 0 になります。

%sample
	chibi_Compress 5 : mes "" + stat + " bytes"

%href
chibi_Put



%index
chibi_Put
スプライトを描く

%group
スプライトの圧縮と描画

%prm
slot, clear
slot  : 0〜2047
clear : 1 でスプライトの色 0 の場所は画面をそのまま残す。0 ですべてのドットを描く

%inst
現在の操作先画面のカレントポジションを左上にして、スプライトを描きます。圧縮済みのスプライトとフルカラーのスプライトは、いつも不透明で描かれます。画面と同じ大きさのフルカラーのスプライトは画面全体を覆います。スプライトは画面の中に置いてください。はみ出した部分は描かれません。
^
chibi_Put_var scr, slot, clear は scr (mref scr, 96 + n) の画面に描きます。
^
stat は 0 になります。

%sample
	pos x, y : chibi_Put 5, 1

%href
chibi_PutM
chibi_Get



%index
chibi_SetCLIP
chibi_PutM のクリッピング矩形を設定

%group
スプライトの圧縮と描画

%prm
x, y, w, h
x, y : 画面上の矩形の左上座標
w, h : 矩形のサイズ (ドット単位)

%inst
chibi_PutM は、この矩形の外にはドットを書きません。設定するまでは、矩形は (0, 0) の 1 ドットだけです。
^
stat は 0 になります。

%sample
	chibi_SetCLIP 0, 0, 320, 200

%href
chibi_PutM



%index
chibi_PutM
透明色付きでスプライトを描く (クリッピングあり)

%group
スプライトの圧縮と描画

%prm
slot, key
slot : 0〜2047 (圧縮していない 8bit のスプライト)
key  : 描かないパレットコード。0〜255 以外ならすべてのドットを描く

%inst
現在の操作先画面のカレントポジションにスプライトを描きます。key と同じ色のドットと、chibi_SetCLIP のクリッピング矩形の外のドットは描きません。圧縮済みのスプライトとフルカラーのスプライトは描かれません。
^
chibi_PutM_var scr, slot, key は scr の画面に描きます。
^
stat は 0 になります。

%sample
	chibi_SetCLIP 16, 16, 288, 208
	pos x, y : chibi_PutM 5, 0

%href
chibi_SetCLIP
chibi_Put



%index
chibi_LoadQV
QV 画像ファイルをスプライトに読み込む

%group
スプライトの読み込み

%prm
slot, "name", back, "archive"
slot      : 0〜2047
"name"    : QV 画像のファイル名、またはパックの中の名前
back      : 先に背景としてコピーするスプライト (-1 でなし)。画像より大きくてはいけない
"archive" : パックの指定 "ファイル名,オフセット"、または ""

%inst
スプライトを画像と同じサイズの 8bit スプライトにして、画像を展開します。スキップ付きの画像で抜けているドットには、背景のスプライトが見えます。
^
chibi_LoadQV_pack slot, "name", back は HSP 本体に埋め込まれたデータから読み込みます。
^
stat は 0 になり (QV 画像でないファイルのときも 0 で、スプライトはそのまま)、画像のヘッダーが途中で切れているときや画像の読み込みに失敗したとき (ファイルの読み込みエラー、または HSP 本体の読み込みのエラー) は VSK_FAIL (1)、メモリが足りないときは VSK_NOMEM (100) になります。VSK_FAIL と VSK_NOMEM のあとはスプライトは空になります。画像の途中でファイルが終わっているときは stat は 0 で、ファイルにある分だけの絵になります。ファイルがないときも stat は成功と同じ 0 で、スプライトは元のままです。確かめるには、先にスプライトを解放 (chibi_Free) しておき、あとで chibi_GetInfo slot, VSK_INFO_WIDTH を調べてください。そこで stat が 0 なら、何も読み込まれていません。

%sample
	chibi_LoadQV 5, "hero.qv", -1, "data.dpm,0"
	pos 100, 100 : chibi_Put 5, 1

%href
chibi_LoadQVX
chibi_Put



%index
chibi_LoadQVX
QVX の中の画像をスプライトに読み込む

%group
スプライトの読み込み

%prm
slot, "name", n, back
slot   : 0〜2047
"name" : QVX のファイル名
n      : 画像番号 (0 から枚数 - 1 まで)
back   : 背景のスプライト。-1 でなし

%inst
QVX の n 番目の画像について、chibi_LoadQV と同じことをします。パックの指定は受け取りません。それより前の命令 (tazu_dpminit やほかの読み込み命令) が開いたパック、または通常のファイルから読み込みます。
^
stat は 0 になり、番号が QVX の外のときは VSK_FAIL (1) (スプライトはそのまま)、画像のヘッダーが途中で切れているときや画像の読み込みに失敗したとき (ファイルの読み込みエラー、または HSP 本体の読み込みのエラー) も VSK_FAIL (1) (スプライトは空になります)、メモリが足りないときは VSK_NOMEM (100、スプライトは空) になります。画像の途中でファイルが終わっているときは stat は 0 で、ファイルにある分だけの絵になります。ファイルがないときも stat は成功と同じ 0 なので、chibi_GetInfo でスプライトを調べてください。
^
キャラクターのアニメーションを横に並べて 1 枚の画像にしたもの (スプライトシート) は、qvtool sheet で 1 つの QVX にできます (例: qvtool sheet walk.png -o walk.qvx --grid 32x32)。左上から行ごとに、i 番目のコマが i 番目の画像になります。サンプルでは 8 コマをスプライト 10〜17 に読み込んでいます。

%sample
	tazu_dpminit 0, 0, 0, "data.dpm,0"
	repeat 8                                    ; i 番目のコマをスプライト 10 + i へ
		chibi_LoadQVX 10 + cnt, "walk.qvx", cnt, -1
	loop

%href
chibi_LoadQV
tazu_GetQVXFormat



;------------------------------------------------------------------ サウンドデバイス

%index
tazu_dsinit
サウンドを開く

%group
サウンドデバイス

%prm
rate, channels, bits
rate     : プライマリバッファのサンプリング周波数 (Hz。22050、44100 など)。-1 でフォーマットを設定せずに開く
channels : 1 または 2
bits     : 8 または 16

%inst
現在の操作先画面のウィンドウで DirectSound を開き、rate が負でなければ出力フォーマットを設定します。すでに開いているサウンドは先に閉じるので、実行後はすべてのサウンドバッファが空になります。
^
stat は 0、またはエラーコードになります。VSK_DS_NODEVICE (1) と VSK_DS_COOPLEVEL (2) ではサウンドは閉じたままです。VSK_DS_NOPRIMARY (3)、VSK_DS_NOPRIMARYBUF (31)、VSK_DS_FORMAT (4)、VSK_DS_BADFORMAT〜VSK_DS_UNSUPPORTED (41〜46) では、デバイス本来のフォーマットでサウンドが開いているので、音は鳴ります。

%sample
	tazu_dsinit 22050, 2, 16
	if stat = 1 | stat = 2 : mes "no sound"

%href
tazu_dsexit
tazu_dsload



%index
tazu_dsexit
サウンドを閉じる

%group
サウンドデバイス

%prm
(パラメータなし)

%inst
すべてのサウンドバッファを停止して解放し、DirectSound を閉じます。スクリプトの終了前に呼び出してください。
^
stat は 0 になります。サウンドが開いていなかったときは VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsexit

%href
tazu_dsinit



%index
tazu_dsfree
サウンドバッファを解放

%group
サウンドデバイス

%prm
slot
slot : サウンドバッファの番号 0〜255

%inst
バッファの音を止めて解放します。
^
stat は 0 (空のバッファでも 0)、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsfree 3

%href
tazu_dsload



%index
tazu_dsdup
読み込んだ音を別のバッファと共有

%group
サウンドデバイス

%prm
src, dst
src : 音の入ったバッファ 0〜255
dst : 複製を受け取るバッファ 0〜255

%inst
dst を解放し、src の音の複製を入れます。データをもう 1 つ持たずに、同じ音を同時に 2 つ鳴らせます。src が空のときは dst も空のままです。
^
stat は 0、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsdup 3, 4

%href
tazu_dsload
tazu_dsplay



;------------------------------------------------------------------ サウンドの読み込み

%index
tazu_dsload
WAV ファイルをサウンドバッファに読み込む

%group
サウンドの読み込み

%prm
"name", size, slot, "archive"
"name"    : RIFF WAVE ファイル (通常またはマスクされたもの)、またはパックの中の名前
size      : 読み込むバイト数。ファイルより大きい値ならファイル全体を読み込む
slot      : 0〜255
"archive" : パックの指定 "ファイル名,オフセット"、または ""

%inst
バッファを解放し、ファイル本来のフォーマットで音を読み込みます。
^
tazu_dsload_pack name, size, slot は、ファイル名を文字列型の変数で受け取り、HSP 本体に埋め込まれたデータから読み込みます。
^
stat は 0 になり、失敗したとき (サウンドが開いていない、ファイルがない、WAV でない、フォーマットを受け付けない) は VSK_FAIL (1) になります。そのときバッファは空になります。

%sample
	tazu_dsload "shot.wav", 1000000, 3, ""
	tazu_dsplay 3, 0, 0

%href
tazu_dsloadB
tazu_dsplay



%index
tazu_dsloadB
サウンドバンクの中の音をバッファに読み込む

%group
サウンドの読み込み

%prm
"name", n, slot, "archive"
"name"    : サウンドバンク ("QVWV") のファイル名、またはパックの中の名前
n         : バンクの中の音の番号 (0 から)
slot      : 0〜255
"archive" : パックの指定、または ""

%inst
バンクの n 番目の音について、tazu_dsload と同じことをします。
^
tazu_dsloadB_pack name, n, slot は、バンクの名前を文字列型の変数で受け取り、HSP 本体に埋め込まれたデータから読み込みます。
^
stat は 0、または VSK_FAIL (1) になります。失敗したときバッファは空になります。

%sample
	repeat 8
		tazu_dsloadB "se.bank", cnt, cnt, ""
	loop

%href
tazu_dsload



;------------------------------------------------------------------ サウンドの再生

%index
tazu_dsplay
サウンドバッファを再生

%group
サウンドの再生

%prm
slot, pos, loop
slot : 0〜255
pos  : 再生を始める位置 (音の先頭からのバイト数)
loop : 0 で 1 回だけ再生、それ以外でループ再生

%inst
pos から再生を始めます。すでに再生中のバッファでも同じです。
^
stat は 0 になり、サウンドが開いていないときは VSK_DS_NOTOPEN (1)、バッファに何も読み込まれていないときは VSK_DS_EMPTYSLOT (2) になります。

%sample
	tazu_dsplay 0, 0, 1      ; BGM をループ再生

%href
tazu_dsstop
tazu_dsstat



%index
tazu_dsstop
サウンドバッファを停止

%group
サウンドの再生

%prm
slot
slot : 0〜255

%inst
バッファの音を止めます。再生位置は止めた場所のままです。
^
stat は 0、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsstop 0

%href
tazu_dsplay
tazu_dsstopall



%index
tazu_dsstopall
すべての音を停止

%group
サウンドの再生

%prm
(パラメータなし)

%inst
256 個のバッファをすべて止めます。
^
stat は 0、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsstopall

%href
tazu_dsstop



%index
tazu_dsstat
音が再生中かどうかを調べる

%group
サウンドの再生

%prm
slot
slot : 0〜255

%inst
stat に、バッファの状態を表すビットが代入されます。VSK_SND_PLAYING (1)、VSK_SND_BUFFERLOST (2)、VSK_SND_LOOPING (4) の組み合わせです。空のバッファや、サウンドが開いていないときは 0 になります。

%sample
	tazu_dsstat 3
	if (stat & VSK_SND_PLAYING) = 0 : tazu_dsplay 3, 0, 0

%href
tazu_dsplay



%index
tazu_dssetvol
サウンドバッファの音量を設定

%group
サウンドの再生

%prm
slot, vol
slot : 0〜255
vol  : 減衰量 (1/100 デシベル単位)。VSK_VOL_MIN (-10000)〜VSK_VOL_MAX (0)

%inst
stat は 0 (値を受け付けなかったときも 0)、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dssetvol 0, -1500

%href
tazu_dssetpan
tazu_dssetfreq



%index
tazu_dssetpan
サウンドバッファのパンを設定

%group
サウンドの再生

%prm
slot, pan
slot : 0〜255
pan  : VSK_PAN_LEFT (-10000)〜VSK_PAN_RIGHT (10000)。0 で中央

%inst
stat は 0、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dssetpan 3, x * 20000 / 320 - 10000

%href
tazu_dssetvol



%index
tazu_dssetfreq
サウンドバッファの再生周波数を設定

%group
サウンドの再生

%prm
slot, freq
slot : 0〜255
freq : 1 秒あたりのサンプル数 (Hz)。大きいほど速く、高い音になる

%inst
stat は 0、または VSK_DS_NOTOPEN (1) になります。

%sample
	tazu_dsgetfreq 3 : f = stat
	tazu_dssetfreq 3, f * 2

%href
tazu_dsgetfreq



%index
tazu_dsgetfreq
サウンドバッファの再生周波数を調べる

%group
サウンドの再生

%prm
slot
slot : 0〜255

%inst
stat に周波数 (Hz) が代入されます。空のバッファや、サウンドが開いていないときは 0 になります。

%sample
	tazu_dsgetfreq 3 : mes stat

%href
tazu_dssetfreq



%index
tazu_dsgetpos
サウンドバッファの再生位置を調べる

%group
サウンドの再生

%prm
wpos, slot
wpos : 書き込み位置 (バイト数) を受け取る数値型の変数 (チェックせずに書き込むので、必ず変数を渡す)
slot : 0〜255

%inst
stat に、音の先頭からの再生位置 (バイト数) が代入されます。空のバッファや、サウンドが開いていないときは 0 になります (そのとき wpos は変わりません)。

%sample
	wpos = 0
	tazu_dsgetpos wpos, 3 : mes stat

%href
tazu_dsplay



;------------------------------------------------------------------ タイマーとバッファの XOR

%index
tazu_KWSupportSet
tazu_KWSupportXOR の対象バッファを指定

%group
タイマーとバッファの XOR

%prm
buf
buf : tazu_KWSupportXOR が書き換える変数

%inst
プラグインは変数のアドレスを覚えておくので、対象にしている間は変数のサイズを変えないでください。
^
stat は 0 になります。

%sample
	sdim data, 1024
	tazu_KWSupportSet data

%href
tazu_KWSupportXOR



%index
tazu_KWSupportXOR
バッファを対象に XOR してチェックサムを得る

%group
タイマーとバッファの XOR

%prm
src, len
src : キーのバイト列を入れた変数
len : バイト数 (両方の変数のサイズ以下)

%inst
src の len バイトを、tazu_KWSupportSet で指定した対象バッファに XOR します。同じ src でもう一度実行すると、対象は元に戻ります。
^
stat に、結果のチェックサム (0〜$FFFFFFF) が代入されます。4 バイトごとの先頭のバイトと、最後の 1〜3 バイトをすべて足した値です。長さが 0 以下のときは何も変えません (チェックサムは 0)。

%sample
	tazu_KWSupportXOR key, 1024 : sum = stat

%href
tazu_KWSupportSet



%index
tazu_countset
ミリ秒のストップウォッチを開始

%group
タイマーとバッファの XOR

%prm
(パラメータなし)

%inst
現在の時刻を、tazu_count と tazu_countlook の基準にします。
^
stat は 0 になります。

%sample
	tazu_countset

%href
tazu_count
tazu_countlook



%index
tazu_count
前回の基準からのミリ秒を得て、基準を更新

%group
タイマーとバッファの XOR

%prm
(パラメータなし)

%inst
stat に、tazu_countset か前回の tazu_count からのミリ秒数が代入されます (どちらも実行していなければ、プラグインが読み込まれてからのミリ秒数)。現在の時刻が新しい基準になります。フレームレートを一定に保つのに便利です。

%sample
	tazu_count : ms = stat
	if ms < 16 : await 16 - ms

%href
tazu_countset
tazu_countlook



%index
tazu_countlook
前回の基準からのミリ秒を得る

%group
タイマーとバッファの XOR

%prm
(パラメータなし)

%inst
stat に、基準 (tazu_countset、最後の tazu_count、どちらもなければプラグインの読み込み) からのミリ秒数が代入されます。基準は変わりません。

%sample
	tazu_countlook : if stat > 3000 : goto *timeout

%href
tazu_count



%index
tazu_counter
システムのミリ秒カウンタ

%group
タイマーとバッファの XOR

%prm
(パラメータなし)

%inst
stat に、システムのティックカウントを 0〜$7FFFFFFF に収めた値が代入されます。

%sample
	tazu_counter : randomize stat

%href
tazu_count



;------------------------------------------------------------------ ジョイスティック・システムカラー・ファイル

%index
tazu_JoyGet
ジョイスティックの状態を取得

%group
ジョイスティック・システムカラー・ファイル

%prm
v, mask, joy
v    : ビットを受け取る数値型の変数
mask : ここで指定したビットは、オンになったときだけ返す
joy  : ジョイスティック 0 または 1 (それ以外の番号は 0 を読む)

%inst
v にジョイスティックの状態が代入されます。VSK_JOY_LEFT (1)、VSK_JOY_UP (2)、VSK_JOY_RIGHT (4)、VSK_JOY_DOWN (8)、VSK_JOY_BUTTON1〜VSK_JOY_BUTTON4 (16、32、64、128) の組み合わせです。mask に含まれるビットは、前回読んだときにオフだった場合だけ v に現れるので、押しっぱなしのボタンを 1 回の押下として扱えます。ジョイスティックを読めないときは v が VSK_JOY_NONE (-1) になります。
^
stat は 0 になります。

%sample
	tazu_JoyGet j, VSK_JOY_BUTTON1, 0
	if j >= 0 : if j & VSK_JOY_BUTTON1 : gosub *shoot

%href
tazu_counter



%index
tazu_GetSysColor
システムカラーを取得

%group
ジョイスティック・システムカラー・ファイル

%prm
index
index : システムの色番号 (5 ウィンドウ、8 ウィンドウの文字、15 ボタンの表面 など)

%inst
stat に、色が $00BBGGRR の形で代入されます。

%sample
	tazu_GetSysColor 15 : c = stat
	color c & 255, c >> 8 & 255, c >> 16 & 255

%href
tazu_JoyGet



%index
tazu_frename
ファイル名を変更

%group
ジョイスティック・システムカラー・ファイル

%prm
"old", "new"
"old" : 今のファイル名
"new" : 新しいファイル名 (別のフォルダへ移動することもできる)

%inst
新しい名前のファイルがすでにあるときは、置き換えません。
^
stat は 0 になり、名前を変更できなかったときは VSK_FAIL (1) になります。

%sample
	tazu_frename "save.tmp", "save.dat"

%href
tazu_fattrib



%index
tazu_fattrib
ファイルの属性を設定

%group
ジョイスティック・システムカラー・ファイル

%prm
0, "name", bits
"name" : ファイル名
bits   : VSK_ATTR_READONLY (1)、VSK_ATTR_HIDDEN (2)、VSK_ATTR_SYSTEM (4)、VSK_ATTR_ARCHIVE (32)、VSK_ATTR_NORMAL (128) を足した値

%inst
stat は 0、または VSK_FAIL (1) になります。

%sample
	tazu_fattrib 0, "save.dat", VSK_ATTR_READONLY

%href
tazu_fgetattr



%index
tazu_fgetattr
ファイルの属性を取得

%group
ジョイスティック・システムカラー・ファイル

%prm
v, "name"
v      : 属性のビットを受け取る数値型の変数
"name" : ファイル名またはフォルダ名

%inst
stat は 0 になり、ファイルがないときは VSK_FAIL (1) になります (そのとき v は変わりません)。フォルダでは VSK_ATTR_DIRECTORY (16) が立っています。

%sample
	tazu_fgetattr a, "save.dat"
	if stat = 0 : if a & VSK_ATTR_READONLY : mes "read only"

%href
tazu_fattrib



;------------------------------------------------------------------ 背景マップ

%index
tazu_InitBGMAP
背景マップを指定

%group
背景マップ

%prm
map, w, h
map  : w * h バイトを持つ変数。16 x 16 ドットのタイル 1 枚に 1 バイト、上の行から順に並べる
w, h : マップのサイズ (タイル単位)

%inst
プラグインは変数のアドレスを覚えておきます。マップはクリアしません。変数は w * h バイト以上確保し、マップとして使っている間はサイズを変えないでください。
^
stat は 0 になります。

%sample
	sdim map, 40 * 30
	tazu_InitBGMAP map, 40, 30

%href
tazu_SetBGMAP
tazu_GetBGMAP
tazu_ChkBGMAP



%index
tazu_ChkBGMAP
座標の並びを背景マップと判定

%group
背景マップ

%prm
pts, n, limit
pts   : ドット座標を x0, y0, x1, y1, ... と並べた数値型の配列
n     : 座標の数
limit : 0〜255。バイトが limit 以上のタイルに当たったものとする

%inst
ドット (x, y) はタイル (x / 16, y / 16) の上にあります。マップの外の座標は無視します。
^
stat は、どれかの座標が limit 以上のタイルの上にあれば 1、なければ 0 になります。

%sample
	dim pts, 8
	pts = x, y, x + 15, y, x, y + 15, x + 15, y + 15
	tazu_ChkBGMAP pts, 4, 1 : if stat : mes "wall"

%href
tazu_InitBGMAP



%index
tazu_SetBGMAP
マップのタイルを 1 枚書き込む

%group
背景マップ

%prm
x, y, value
x, y  : タイルの位置
value : 0〜255 (下位 8bit を書き込む)

%inst
マップの外のタイルには書き込みません。stat は 0 になります。

%sample
	tazu_SetBGMAP 3, 4, 1

%href
tazu_GetBGMAP



%index
tazu_GetBGMAP
マップのタイルを 1 枚読み込む

%group
背景マップ

%prm
x, y
x, y : タイルの位置

%inst
stat に、タイルのバイト (0〜255) が代入されます。マップの外のタイルでは 0 になります。

%sample
	tazu_GetBGMAP x / 16, y / 16 : t = stat

%href
tazu_SetBGMAP
