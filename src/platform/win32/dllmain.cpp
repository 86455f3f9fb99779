// The entry routine: all state is zero at load, except the stopwatch, which starts here.
#include <windows.h>

#include "util/state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vsk::timers_at_load();
  return TRUE;
}
