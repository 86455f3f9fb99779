// Exports of the sprite slot store.
#pragma once

#include "frame/export.h"

// Declares the entry points that share one global slot table.
VSK_EXPORT(chibi_Init);
VSK_EXPORT(chibi_Free);
VSK_EXPORT(chibi_AllFree);
VSK_EXPORT(chibi_GetInfo);
VSK_EXPORT(chibi_Get);
VSK_EXPORT(chibi_GetF);

VSK_EXPORT(chibi_Compress);
VSK_EXPORT(chibi_Put);
VSK_EXPORT(chibi_SetCLIP);
VSK_EXPORT(chibi_PutM);

VSK_EXPORT(chibi_LoadQV);
// An out-of-range entry index fails before the slot is released.
VSK_EXPORT(chibi_LoadQVX);
