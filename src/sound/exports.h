// Exports of the sound family: device, loading and playback.
#pragma once

#include "frame/export.h"

VSK_EXPORT(tazu_dsinit);
VSK_EXPORT(tazu_dsexit);
VSK_EXPORT(tazu_dsfree);
VSK_EXPORT(tazu_dsdup);
VSK_EXPORT(tazu_dsload);
VSK_EXPORT(tazu_dsloadB);
VSK_EXPORT(tazu_dsplay);
VSK_EXPORT(tazu_dsstop);
VSK_EXPORT(tazu_dsstopall);
VSK_EXPORT(tazu_dsstat);
VSK_EXPORT(tazu_dssetvol);
VSK_EXPORT(tazu_dssetpan);
VSK_EXPORT(tazu_dssetfreq);
VSK_EXPORT(tazu_dsgetfreq);
VSK_EXPORT(tazu_dsgetpos);
