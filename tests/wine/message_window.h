// A message-only window for the sound device's cooperative level: Wine without a display
// still makes these. One for the process; the desktop window if none can be made.
#pragma once

#include <windows.h>

inline HWND message_window() {
  static const HWND hwnd = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VeskaroMessageWindow";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, wc.lpszClassName, "veskaro", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
    return h != nullptr ? h : GetDesktopWindow();
  }();
  return hwnd;
}
