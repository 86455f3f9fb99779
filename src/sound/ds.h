// DirectSound as the sound code sees it: the system's in the DLL, the project's stand-in in
// native builds. Both give the same names, so the sound code compiles alike on both sides.
#pragma once

#if defined(_WIN32)
#include <dsound.h>
#include <mmsystem.h>
#include <windows.h>
#else
#include "platform/native/dsound_standin.h"
#endif
