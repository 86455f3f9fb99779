// Exports of the fade copies: level-spaced and pattern dissolves of the copy region.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_GFade);
VSK_EXPORT(tazu_GFade2);
