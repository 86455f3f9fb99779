// Exports of the scaled copies: the zoomed copy and the trapezoid copy of the copy region.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_polycopy);
VSK_EXPORT(tazu_zoomcopy);
