// Test controls of the DirectSound stand-in: the call log, scripted results, and a view of
// every device and buffer made since the last reset. Not part of the DLL.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/native/dsound_standin.h"

namespace vsk::dsound {

enum class Op {
  DirectSoundCreate,
  SetCooperativeLevel,
  SetSpeakerConfig,
  CreateSoundBuffer,
  DuplicateSoundBuffer,
  DeviceRelease,
  SetFormat,
  GetVolume,
  GetPan,
  GetFrequency,
  GetStatus,
  GetCurrentPosition,
  Lock,
  Unlock,
  Restore,
  SetCurrentPosition,
  Play,
  Stop,
  SetVolume,
  SetPan,
  SetFrequency,
  BufferRelease,
};

// One call as the stand-in saw it. `object` is the device or buffer called; args are the
// plain arguments in order (addresses as numbers); desc and format are copies of what the
// description and format pointers showed at the time of the call.
struct Call {
  Op op;
  const void* object = nullptr;
  std::uintptr_t args[7] = {};
  bool hasDesc = false;
  DSBUFFERDESC desc{};
  bool hasFormat = false;
  WAVEFORMATEX format{};
};

struct BufferState {
  IDirectSoundBuffer* self = nullptr;
  IDirectSound* device = nullptr;
  bool primary = false;
  int refs = 1;
  bool sweptByDevice = false;             // still referenced when its device went away
  const BufferState* original = nullptr;  // for duplicates
  DSBUFFERDESC desc{};
  WAVEFORMATEX format{};
  std::vector<std::uint8_t>* bytes = nullptr;  // shared with duplicates
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency = 0;
  DWORD status = 0;
  DWORD playPosition = 0;
  DWORD writePosition = 0;
  int locked = 0;  // Lock calls not yet matched by Unlock
};

struct DeviceState {
  IDirectSound* self = nullptr;
  int refs = 1;
};

// What the next calls give. A scripted result is used once, oldest first; when none is left
// a call succeeds.
struct Script {
  std::vector<HRESULT> create;            // DirectSoundCreate
  std::vector<HRESULT> cooperative;       // SetCooperativeLevel
  std::vector<HRESULT> createBuffer;      // CreateSoundBuffer
  std::vector<HRESULT> setFormat;         // SetFormat
  std::vector<HRESULT> lock;              // Lock
  bool createBufferGivesNothing = false;  // CreateSoundBuffer succeeds and gives no buffer
  // Lock returns the first `lockSplit` bytes as region 1 and the rest as region 2 (0: one
  // region). DirectSound splits a lock that wraps; the sound code must fill both.
  DWORD lockSplit = 0;
  // What fresh buffers report.
  LONG newVolume = 0;
  LONG newPan = 0;
};

Script& script();
const std::vector<Call>& calls();
// Calls of one kind, in order.
std::vector<Call> calls(Op op);
void clear_calls();

// Every object made since the last reset, in the order of creation.
const std::vector<BufferState*>& buffers();
const std::vector<DeviceState*>& devices();
BufferState* state(IDirectSoundBuffer* b);
int live_buffers();

// Misuse the stand-in noticed: calls on released objects, releases past zero, Unlock without
// a matching Lock or with other regions, Lock of a locked buffer.
int faults();

// Back to the start: no objects, empty log and script, no faults.
void reset();

}  // namespace vsk::dsound
