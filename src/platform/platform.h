// Operating-system services the plugin uses. The DLL takes them from Win32 (platform/win32);
// the native build from a small stand-in of the project's own (platform/native) whose test
// controls live in platform/native/controls.h.
#pragma once
