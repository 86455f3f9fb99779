// Double-size transfer of a 320 x 240 picture to 640 x 480.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_HGCP320);
