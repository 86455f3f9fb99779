// Mosaic, wrap-around window fill and tiling copies between 8-bit screens.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_mozcopy);
VSK_EXPORT(tazu_fillcopy);
VSK_EXPORT(tazu_tilecopy);
