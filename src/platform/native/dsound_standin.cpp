// The DirectSound stand-in: buffers are byte vectors, every call is logged, results come
// from the test script or else behave as DirectSound documents them. Objects stay known
// until reset(), so that calls after a release are caught instead of crashing.
#include "platform/native/dsound_standin.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/native/dsound_controls.h"

namespace vsk::dsound {
namespace {

struct World {
  Script script;
  std::vector<Call> calls;
  std::vector<BufferState*> buffers;
  std::vector<DeviceState*> devices;
  // The sample bytes, one vector for each buffer created with data. Duplicates point to their
  // original's vector, so ownership sits here and not in the buffer states.
  std::vector<std::vector<std::uint8_t>*> storage;
  int faults = 0;
  // Regions handed out by the last successful Lock, for checking Unlock.
  void* lockPtr1 = nullptr;
  // One record for all buffers, not one for each: the next successful Lock on any buffer replaces
  // it, so an Unlock is checked against the latest Lock.
  void* lockPtr2 = nullptr;
  DWORD lockLen1 = 0;
  DWORD lockLen2 = 0;
};
// Never destroyed, so that objects a test leaves behind stay reachable at exit.
World& g_world = *new World;

constexpr DWORD kMinBufferBytes = 4;
constexpr DWORD kMaxBufferBytes = 0x0FFFFFFF;
constexpr DWORD kMinFrequency = 100;
constexpr DWORD kMaxFrequency = 200000;
// The full description, and the DirectX 3 one without the 3D algorithm, at this build's sizes
// (36 and 20 bytes on the 32-bit host).
constexpr DWORD kDescSize = sizeof(DSBUFFERDESC);
// The offset of the first field left out equals the size of everything before it.
constexpr DWORD kDescSize1 = offsetof(DSBUFFERDESC, guid3DAlgorithm);

// Removes what it returns, so an entry counts for one call. To make the third call fail, a test
// queues two DS_OK and then the error.
HRESULT next(std::vector<HRESULT>& results) {
  if (results.empty()) return DS_OK;
  const HRESULT r = results.front();
  results.erase(results.begin());
  return r;
}

// The reference points into the growing log and holds only until the next log() call, which may
// move the entries. Callers fill in desc and format through it at once. There is room for 7
// arguments, the number Lock passes.
Call& log(Op op, const void* object, std::initializer_list<std::uintptr_t> args) {
  Call c;
  c.op = op;
  c.object = object;
  int i = 0;
  for (std::uintptr_t a : args) c.args[i++] = a;
  g_world.calls.push_back(c);
  return g_world.calls.back();
}

template <class T>
std::uintptr_t n(T* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// The state of a buffer that still has references; otherwise counts a fault and gives null. It
// compares addresses and never looks into the object, so an unknown or null pointer is merely not
// found.
BufferState* live(const IDirectSoundBuffer* b) {
  for (BufferState* s : g_world.buffers) {
    if (s->self == b) {
      if (s->refs > 0) return s;
      break;
    }
  }
  ++g_world.faults;
  return nullptr;
}

// The same check for devices, counting into the same fault total.
DeviceState* live(const IDirectSound* d) {
  for (DeviceState* s : g_world.devices) {
    if (s->self == d) {
      if (s->refs > 0) return s;
      break;
    }
  }
  ++g_world.faults;
  return nullptr;
}

// Plain PCM, mono or stereo, 8 or 16 bits, with a block size that fits: 2 channels of 16 bits need
// 2 * 16 / 8 = 4. The average byte rate is not looked at.
bool format_accepted(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= kMinFrequency &&
         f.nSamplesPerSec <= kMaxFrequency;
}

// The new state starts with one reference and no bytes. A primary buffer stays without bytes,
// which is how Lock and SetCurrentPosition come to refuse it.
BufferState* make_buffer(IDirectSound* device) {
  auto* s = new BufferState;
  s->self = new IDirectSoundBuffer;
  s->device = device;
  s->volume = g_world.script.newVolume;
  s->pan = g_world.script.newPan;
  g_world.buffers.push_back(s);
  return s;
}

}  // namespace

Script& script() { return g_world.script; }
const std::vector<Call>& calls() { return g_world.calls; }
// Returns copies, so the result stays as it is while later calls are logged.
std::vector<Call> calls(Op op) {
  std::vector<Call> out;
  for (const Call& c : g_world.calls)
    if (c.op == op) out.push_back(c);
  return out;
}
// Empties the log alone; objects, script and fault count stay.
void clear_calls() { g_world.calls.clear(); }
const std::vector<BufferState*>& buffers() { return g_world.buffers; }
const std::vector<DeviceState*>& devices() { return g_world.devices; }
// Unlike live(), this also finds released buffers and counts no fault, so a test can inspect a
// buffer after its release.
BufferState* state(IDirectSoundBuffer* b) {
  for (BufferState* s : g_world.buffers)
    if (s->self == b) return s;
  return nullptr;
}
int live_buffers() {
  int count = 0;
  for (const BufferState* s : g_world.buffers) count += s->refs > 0;
  return count;
}
int faults() { return g_world.faults; }

// The objects have to be deleted before the assignment, which drops the lists that lead to them.
// Pointers a test still holds to buffers, devices or states dangle afterwards.
void reset() {
  for (BufferState* s : g_world.buffers) {
    delete s->self;
    delete s;
  }
  for (DeviceState* s : g_world.devices) {
    delete s->self;
    delete s;
  }
  for (auto* v : g_world.storage) delete v;
  g_world = World{};
}

}  // namespace vsk::dsound

using namespace vsk::dsound;

// The call is logged before the script is asked, so failed attempts show in the log too.
HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
  log(Op::DirectSoundCreate, nullptr, {n(device), n(ds), n(outer)});
  const HRESULT r = next(g_world.script.create);
  if (r != DS_OK) {
    *ds = nullptr;
    return r;
  }
  auto* s = new DeviceState;
  s->self = new IDirectSound;
  g_world.devices.push_back(s);
  *ds = s->self;
  return DS_OK;
}

// Not logged, as Op has no entry for it; a call on a released device still counts as a fault.
ULONG IDirectSound::AddRef() {
  DeviceState* s = live(this);
  return s ? static_cast<ULONG>(++s->refs) : 0;
}

// A release too many returns 0 and counts a fault instead of taking refs below zero.
ULONG IDirectSound::Release() {
  log(Op::DeviceRelease, this, {});
  DeviceState* s = live(this);
  if (s == nullptr) return 0;
  if (--s->refs == 0) {
    // DirectSound frees what the device still holds when it goes.
    for (BufferState* b : g_world.buffers) {
      // Buffers already released are passed over, so sweptByDevice marks just those the caller
      // left behind. With refs at 0, a later call on one of them counts as a fault.
      if (b->device == this && b->refs > 0) {
        b->refs = 0;
        b->sweptByDevice = true;
      }
    }
  }
  return static_cast<ULONG>(s->refs);
}

HRESULT IDirectSound::SetCooperativeLevel(HWND hwnd, DWORD level) {
  log(Op::SetCooperativeLevel, this, {n(hwnd), level});
  // Checked before the script, so a call on a released device uses up no scripted result.
  if (!live(this)) return DSERR_INVALIDCALL;
  return next(g_world.script.cooperative);
}

HRESULT IDirectSound::SetSpeakerConfig(DWORD config) {
  log(Op::SetSpeakerConfig, this, {config});
  if (!live(this)) return DSERR_INVALIDCALL;
  return DS_OK;
}

// The order is log, device check, scripted result, then argument checks. A call refused for its
// arguments has therefore used up a scripted result as well.
HRESULT IDirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                        LPUNKNOWN outer) {
  Call& c = log(Op::CreateSoundBuffer, this, {n(desc), n(buffer), n(outer)});
  if (desc != nullptr) {
    c.hasDesc = true;
    std::memcpy(&c.desc, desc, sizeof c.desc);
    if (desc->lpwfxFormat != nullptr) {
      c.hasFormat = true;
      std::memcpy(&c.format, desc->lpwfxFormat, sizeof c.format);
    }
  }
  if (!live(this)) return DSERR_INVALIDCALL;
  const HRESULT r = next(g_world.script.createBuffer);
  *buffer = nullptr;
  if (r != DS_OK) return r;
  // Works once: the flag clears itself, and the next call creates a buffer again.
  if (g_world.script.createBufferGivesNothing) {
    g_world.script.createBufferGivesNothing = false;
    return DS_OK;
  }
  if (desc == nullptr || (desc->dwSize != kDescSize && desc->dwSize != kDescSize1) ||
      outer != nullptr) {
    return DSERR_INVALIDPARAM;
  }
  const bool primary = (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
  if (primary) {
    // A primary buffer takes neither size nor format from the description; its format is changed
    // later through SetFormat.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
  } else {
    if (desc->lpwfxFormat == nullptr || desc->dwBufferBytes < kMinBufferBytes ||
        desc->dwBufferBytes > kMaxBufferBytes) {
      return DSERR_INVALIDPARAM;
    }
    // The copy in the log entry is filled by now, since a null format pointer was refused just
    // above.
    if (!format_accepted(c.format)) return DSERR_BADFORMAT;
  }
  BufferState* s = make_buffer(this);
  s->primary = primary;
  s->desc = c.desc;
  if (primary) {
    // 22050 Hz stereo at 16 bits: 4 bytes a block, so 22050 * 4 = 88200 bytes a second.
    s->format = {WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  } else {
    s->format = c.format;
    s->bytes = new std::vector<std::uint8_t>(desc->dwBufferBytes, 0);
    g_world.storage.push_back(s->bytes);
  }
  s->frequency = s->format.nSamplesPerSec;
  *buffer = s->self;
  return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                           LPDIRECTSOUNDBUFFER* duplicate) {
  log(Op::DuplicateSoundBuffer, this, {n(original), n(duplicate)});
  if (!live(this)) return DSERR_INVALIDCALL;
  if (original == nullptr || duplicate == nullptr) return DSERR_INVALIDPARAM;
  BufferState* o = live(original);
  if (o == nullptr) return DSERR_INVALIDCALL;
  if (o->primary) return DSERR_INVALIDCALL;
  // Status and positions start afresh, while volume, pan and frequency are copied from the
  // original, replacing the script's values. From then on each buffer changes its own.
  BufferState* s = make_buffer(this);
  s->original = o;
  s->desc = o->desc;
  s->format = o->format;
  // The same vector, not a copy: bytes written through one buffer show in the other.
  s->bytes = o->bytes;
  s->volume = o->volume;
  s->pan = o->pan;
  s->frequency = o->frequency;
  *duplicate = s->self;
  return DS_OK;
}

ULONG IDirectSoundBuffer::AddRef() {
  BufferState* s = live(this);
  return s ? static_cast<ULONG>(++s->refs) : 0;
}

// The bytes stay until reset(), so a duplicate remains usable after its original is released.
ULONG IDirectSoundBuffer::Release() {
  log(Op::BufferRelease, this, {});
  BufferState* s = live(this);
  if (s == nullptr) return 0;
  return static_cast<ULONG>(--s->refs);
}

HRESULT IDirectSoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
  Call& c = log(Op::SetFormat, this, {n(format)});
  if (format != nullptr) {
    c.hasFormat = true;
    std::memcpy(&c.format, format, sizeof c.format);
  }
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // Taken before the checks below, so a scripted failure wins over a wrong buffer kind or a null
  // format.
  const HRESULT r = next(g_world.script.setFormat);
  if (r != DS_OK) return r;
  if (!s->primary) return DSERR_INVALIDCALL;
  if (format == nullptr) return DSERR_INVALIDPARAM;
  s->format = c.format;
  s->frequency = c.format.nSamplesPerSec;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LPLONG volume) {
  log(Op::GetVolume, this, {n(volume)});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  *volume = s->volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetPan(LPLONG pan) {
  log(Op::GetPan, this, {n(pan)});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  *pan = s->pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(LPDWORD frequency) {
  log(Op::GetFrequency, this, {n(frequency)});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  *frequency = s->frequency;
  return DS_OK;
}

// No time passes here: after Play a buffer reports playing until Stop, even without looping.
HRESULT IDirectSoundBuffer::GetStatus(LPDWORD status) {
  log(Op::GetStatus, this, {n(status)});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  *status = s->status;
  return DS_OK;
}

// Either pointer may be null. The positions do not advance during play; SetCurrentPosition moves
// both together.
HRESULT IDirectSoundBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  log(Op::GetCurrentPosition, this, {n(play), n(write)});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  if (play != nullptr) *play = s->playPosition;
  if (write != nullptr) *write = s->writePosition;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1,
                                 LPVOID* ptr2, LPDWORD bytes2, DWORD flags) {
  log(Op::Lock, this, {offset, bytes, n(ptr1), n(bytes1), n(ptr2), n(bytes2), flags});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  const HRESULT r = next(g_world.script.lock);
  if (r != DS_OK) return r;
  // The sum is made in 64 bits: in 32, offset 0xFFFFFFFF plus 2 bytes would wrap to 1 and pass. A
  // range that runs past the end is refused, not wrapped round.
  if (s->bytes == nullptr || ptr1 == nullptr || bytes1 == nullptr || bytes == 0 ||
      std::uint64_t{offset} + bytes > s->bytes->size()) {
    return DSERR_INVALIDPARAM;
  }
  // Locking twice is noted as a fault, yet the call goes on and succeeds.
  if (s->locked > 0) ++g_world.faults;
  const DWORD split = g_world.script.lockSplit;
  // With lockSplit 30, a lock of 100 bytes gives regions of 30 and 70, the second starting right
  // after the first. A split of 0, or of 100 and more, gives one region of 100.
  const DWORD first = split != 0 && split < bytes ? split : bytes;
  *ptr1 = s->bytes->data() + offset;
  *bytes1 = first;
  if (ptr2 != nullptr) *ptr2 = first < bytes ? s->bytes->data() + offset + first : nullptr;
  if (bytes2 != nullptr) *bytes2 = bytes - first;
  ++s->locked;
  g_world.lockPtr1 = *ptr1;
  g_world.lockLen1 = first;
  g_world.lockPtr2 = ptr2 ? *ptr2 : nullptr;
  g_world.lockLen2 = bytes - first;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) {
  log(Op::Unlock, this, {n(ptr1), bytes1, n(ptr2), bytes2});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // The caller must hand back exactly the regions Lock gave; for an unsplit lock the second is
  // null with length 0. A mismatch leaves the buffer locked.
  if (s->locked == 0 || ptr1 != g_world.lockPtr1 || bytes1 != g_world.lockLen1 ||
      ptr2 != g_world.lockPtr2 || bytes2 != g_world.lockLen2) {
    ++g_world.faults;
    return DSERR_INVALIDPARAM;
  }
  --s->locked;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Restore() {
  log(Op::Restore, this, {});
  return live(this) ? DS_OK : DSERR_INVALIDCALL;
}

HRESULT IDirectSoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  log(Op::Play, this, {reserved, priority, flags});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // Replaces the whole status, so playing again without the looping flag ends looping.
  s->status = DSBSTATUS_PLAYING | ((flags & DSBPLAY_LOOPING) ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  log(Op::SetCurrentPosition, this, {position});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // The position must lie below the size: a buffer of 100 bytes takes 0 to 99.
  if (s->bytes == nullptr || position >= s->bytes->size()) return DSERR_INVALIDPARAM;
  s->playPosition = position;
  s->writePosition = position;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  log(Op::Stop, this, {});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // The positions stay where they are; stopping does not rewind.
  s->status = 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  // Going through DWORD keeps the logged number the same in 32-bit and 64-bit builds: -600 is
  // logged as 0xFFFFFDA8, without sign extension.
  log(Op::SetVolume, this, {static_cast<std::uintptr_t>(static_cast<DWORD>(volume))});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // DirectSound counts in hundredths of a decibel: 0 is full volume and -10000 is 100 dB down, so
  // nothing above 0 is taken.
  if (volume < -10000 || volume > 0) return DSERR_INVALIDPARAM;
  s->volume = volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetPan(LONG pan) {
  log(Op::SetPan, this, {static_cast<std::uintptr_t>(static_cast<DWORD>(pan))});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // Negative values favour the left channel, positive ones the right, and 0 is the centre.
  if (pan < -10000 || pan > 10000) return DSERR_INVALIDPARAM;
  s->pan = pan;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency) {
  log(Op::SetFrequency, this, {frequency});
  BufferState* s = live(this);
  if (s == nullptr) return DSERR_INVALIDCALL;
  // 0 asks for the format's own sample rate, so it must be handled before the range check, which
  // would refuse it.
  if (frequency == 0) {
    s->frequency = s->format.nSamplesPerSec;
    return DS_OK;
  }
  if (frequency < kMinFrequency || frequency > kMaxFrequency) return DSERR_INVALIDPARAM;
  s->frequency = frequency;
  return DS_OK;
}
