; seed.as: a palette of 8 entries made by qvtool.
; #include this file, then seed_set gives the current screen these colours.
#module qvpal_seed
#deffunc seed_set
	palette 0, 0, 0, 0
	palette 1, 0, 0, 255
	palette 2, 85, 0, 170
	palette 3, 170, 0, 85
	palette 4, 255, 0, 0
	palette 5, 0, 0, 0
	palette 6, 0, 0, 0
	palette 7, 0, 0, 0, 1
	return
#global
