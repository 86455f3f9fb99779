// A stand-in for DirectSound on Linux: the names, values and methods the sound code uses,
// spelled as in the Windows headers. It keeps buffers in memory, logs every call and lets
// tests decide results (dsound_controls.h). Not part of the DLL.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using HRESULT = std::int32_t;
using HWND = void*;
using LPVOID = void*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;

// Fixed-width members make this 16 bytes with no padding (4 + 2 + 2 + 8).
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using LPCGUID = const GUID*;

// Empty because it serves only as the pointee of the outer arguments. The interfaces below do not
// derive from it, so their pointers do not convert to LPUNKNOWN.
struct IUnknown {};
using LPUNKNOWN = IUnknown*;

#pragma pack(push, 1)
// The members add up to 18 bytes. Without the one-byte packing, the DWORD members would round the
// size up to 20 and the assertion below would fail.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;
inline constexpr WORD WAVE_FORMAT_PCM = 1;

// Declared after the packing ends, so it has natural alignment. Its size follows the pointer
// width, 36 bytes with 4-byte pointers and 40 with 8-byte ones, so dwSize has to come from sizeof,
// not a literal.
struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  LPWAVEFORMATEX lpwfxFormat;
  GUID guid3DAlgorithm;
};
using LPCDSBUFFERDESC = const DSBUFFERDESC*;

inline constexpr HRESULT DS_OK = 0;
// The failure codes exceed the range of a signed 32-bit integer, so each is cast and comes out
// negative: 0x80070057 becomes -2147024809. A sign test therefore separates failures from DS_OK.
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

// Single bits, combined with OR in dwFlags: pan and volume control together give 0xC0.
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
inline constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSSPEAKER_STEREO = 4;
// Goes in the high word of a combined configuration: DSSPEAKER_COMBINED(4, 0x14) gives 0x00140004.
inline constexpr DWORD DSSPEAKER_GEOMETRY_WIDE = 0x14;
#define DSSPEAKER_COMBINED(c, g) ((DWORD)(((BYTE)(c)) | ((DWORD)((BYTE)(g))) << 16))

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
// Differs from the play flag for looping, which is 1 and equals DSBSTATUS_PLAYING. A looping
// buffer in play reports 1 | 4 = 5, so test the bits, not equality.
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

// The methods are not virtual, so calls bind at link time and there is no COM method table. No
// data is declared here either, so the buffer's state has to live outside this declaration.
struct IDirectSoundBuffer {
  ULONG AddRef();
  ULONG Release();
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write);
  HRESULT GetVolume(LPLONG volume);
  HRESULT GetPan(LPLONG pan);
  HRESULT GetFrequency(LPDWORD frequency);
  HRESULT GetStatus(LPDWORD status);
  // Two pointer and size pairs, because a locked range may run past the end of the circular buffer
  // and continue at its start. In a 1000-byte buffer, 300 bytes from offset 900 split into 100 and
  // 200.
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2,
               LPDWORD bytes2, DWORD flags);
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT SetCurrentPosition(DWORD position);
  HRESULT SetFormat(LPCWAVEFORMATEX format);
  HRESULT SetVolume(LONG volume);
  HRESULT SetPan(LONG pan);
  HRESULT SetFrequency(DWORD frequency);
  HRESULT Stop();
  // Takes back the pointers Lock gave, with the byte counts actually written to each part.
  HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2);
  HRESULT Restore();
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

struct IDirectSound {
  ULONG AddRef();
  ULONG Release();
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer);
  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* duplicate);
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD level);
  HRESULT SetSpeakerConfig(DWORD config);
};
using LPDIRECTSOUND = IDirectSound*;

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* ds, LPUNKNOWN outer);
