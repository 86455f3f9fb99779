// Exports of the formats: the packed-data archive, QV images and the row-XOR codec.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_dpminit);
VSK_EXPORT(tazu_dpmhost);
VSK_EXPORT(tazu_PCP2Load);
VSK_EXPORT(tazu_PCP2BLoad);
VSK_EXPORT(tazu_GetQVXFormat);
VSK_EXPORT(tazu_PCPDecode);
VSK_EXPORT(tazu_PCPDiffPos);
VSK_EXPORT(tazu_PCPSaveA);
VSK_EXPORT(tazu_PCPSaveD);
VSK_EXPORT(tazu_PCPEncode);
