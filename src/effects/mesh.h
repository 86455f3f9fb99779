// Checkerboard mesh copies and fills on 8-bit screens.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_meshcpy);
VSK_EXPORT(tazu_meshcopy);
VSK_EXPORT(tazu_meshboxs);
VSK_EXPORT(tazu_MeshBOX);
