// Exports of the utility services: timers, buffer XOR, joystick, system colours, file
// attributes and the background tile map.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_KWSupportSet);
VSK_EXPORT(tazu_KWSupportXOR);
VSK_EXPORT(tazu_countset);
VSK_EXPORT(tazu_count);
VSK_EXPORT(tazu_countlook);
VSK_EXPORT(tazu_counter);
VSK_EXPORT(tazu_JoyGet);
VSK_EXPORT(tazu_GetSysColor);
VSK_EXPORT(tazu_frename);
VSK_EXPORT(tazu_fattrib);
VSK_EXPORT(tazu_fgetattr);
VSK_EXPORT(tazu_InitBGMAP);
VSK_EXPORT(tazu_SetBGMAP);
VSK_EXPORT(tazu_GetBGMAP);
VSK_EXPORT(tazu_ChkBGMAP);
