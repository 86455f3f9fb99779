// Exports of the frame: version, screen selection and block copies.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_GetTazuVER);
VSK_EXPORT(tazu_fset);
VSK_EXPORT(tazu_tset);
VSK_EXPORT(tazu_copyset);
VSK_EXPORT(tazu_gcopy);
VSK_EXPORT(tazu_gcopy2);
VSK_EXPORT(tazu_gcopy2e);
