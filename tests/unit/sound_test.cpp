/*
 * Checks the exported sound calls against a scripted DirectSound in ds, which logs its calls and
 * can be told to fail. A test opens the device, usually loads wave files written to disk into
 * slots, and calls the exports. It then compares three things: the return value, the slots of the
 * global g_sound, and the log. Numbers come back negated: a status from dsinit and dsstat, a
 * frequency or position from the getters. The device has to be open before a load, and a slot
 * loaded before it can play.
 */
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "formats/dpm.h"
#include "platform/native/dsound_controls.h"
#include "sound/exports.h"
#include "support/fixtures.h"
#include "support/screens.h"
#include "support/sound_fixtures.h"

using namespace vsk;
using namespace vsk::test;
using fixture::Bytes;
namespace ds = vsk::dsound;

namespace {

// A made-up handle that is compared as a number with the argument of SetCooperativeLevel. Nothing
// here opens a window behind it.
void* const kWindow = reinterpret_cast<void*>(0x1234);

// Returns a copy of the samples a buffer holds. A buffer without state or bytes gives empty Bytes,
// which the chunk test relies on: it compares a failed load's slot with an empty expected value.
Bytes buffer_bytes(IDirectSoundBuffer* b) {
  ds::BufferState* s = ds::state(b);
  return s != nullptr && s->bytes != nullptr ? *s->bytes : Bytes{};
}

// Fixture that gives each test a closed device, no open archive and an empty call log. The sound
// table and the archive state are globals, so without this a test would depend on those run before
// it in the same process.
class Sound : public ::testing::Test {
 protected:
  // Clearing g_dpm matters as much as clearing g_sound: once an archive is open, later loads look
  // into it whatever archive text they pass, so one left open could answer for a plain file.
  void SetUp() override {
    g_sound = {};
    g_dpm = {};
    ds::reset();
    // dsinit takes the window from this record and hands it to SetCooperativeLevel.
    screen.rec.hwnd = kWindow;
  }
  // Faults are checked before the reset, so that misuse of DirectSound anywhere in the test fails
  // it even when the return values were right.
  void TearDown() override {
    EXPECT_EQ(ds::faults(), 0);
    ds::reset();
  }

  // Opens the device with a stereo 16-bit format unless told otherwise and returns the raw result
  // of dsinit. A rate of 0 or more takes the priority level and sets a format; a negative one
  // takes the normal level.
  std::int32_t open(std::int64_t rate = 22050, std::int64_t channels = 2, std::int64_t bits = 16) {
    return tazu_dsinit(screen.arg(), I(rate), I(channels), I(bits));
  }
  // Files of this test alone: tests run side by side in one directory.
  std::string file(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("sound_") + info->name() + "_" + name;
  }
  // Writes the file and returns its path, ready to pass to a loader. A failed write is reported
  // but does not stop the test.
  std::string put(const std::string& name, const Bytes& bytes) {
    const std::string path = file(name);
    EXPECT_TRUE(files.write(path, bytes));
    return path;
  }
  // Loads a wave file, reading at most count bytes. The archive text goes in as a local copy
  // because dsload may write into it: it cuts "name,offset" at the comma. Callers that want to see
  // that change must call tazu_dsload directly, as LoaderOpensTheArchiveFirst does.
  std::int32_t load(const std::string& path, std::int64_t count, std::int64_t slot,
                    const char* archive = "") {
    std::string text = archive;
    return tazu_dsload(A(path.c_str()), I(count), I(slot), A(text.data()));
  }
  // The same for one sound of a bank. The number counts from 0, so the last of three sounds is 2;
  // the archive text is again a writable copy.
  std::int32_t load_bank(const std::string& path, std::int64_t number, std::int64_t slot,
                         const char* archive = "") {
    std::string text = archive;
    return tazu_dsloadB(A(path.c_str()), I(number), I(slot), A(text.data()));
  }
  // A sound in the slot, loaded from a plain file.
  IDirectSoundBuffer* sound_in(std::int64_t slot, const Bytes& samples) {
    // The table is indexed directly below, so the slot must be 0 to 255 and the device open. The
    // count is the exact file size. The file name carries the slot number, so sounds in different
    // slots do not share a file.
    const Bytes w = fixture::simple_wave(samples);
    EXPECT_EQ(load(put("s" + std::to_string(slot), w), I(w.size()), slot), 0);
    return g_sound.soundTable[slot].buffer;
  }
  // Counts the secondary buffers still referenced. Released buffers stay in the list with refs at
  // 0, so a count above the number of filled slots means that a load or free lost one.
  int secondary_alive() {
    int n = 0;
    for (const ds::BufferState* s : ds::buffers()) n += !s->primary && s->refs > 0;
    return n;
  }

  TestScreen screen{4, 4};
  fixture::TempFiles files;
};

// The files, bank and archive are valid, so the closed device is the one reason left for a load to
// fail. Commands answer -1, while the three queries answer 0, which callers cannot tell from a
// stopped sound or an empty slot.
TEST_F(Sound, EveryExportBeforeOpen) {
  std::int32_t pos = 77;
  const std::string wave = put("w.wav", fixture::simple_wave(fixture::pattern(64)));
  const std::string bank =
      put("b.qvw", fixture::sound_bank({fixture::simple_wave(fixture::pattern(8))}));
  fixture::Dpmx archive;
  archive.entries = {{"x.wav", fixture::simple_wave(fixture::pattern(8))}};
  const std::string text = put("pack.bin", fixture::dpmx(archive)) + ",0";
  struct Case {
    const char* name;
    std::int32_t result;
    std::int32_t expected;
  };
  // The exports run here, while the array is being filled, in the order of its rows. The loop
  // below merely compares stored results.
  const Case cases[] = {
      {"dsexit", tazu_dsexit(0, 0, 0, 0), -1},
      {"dsfree", tazu_dsfree(I(3), 0, 0, 0), -1},
      {"dsdup", tazu_dsdup(I(1), I(2), 0, 0), -1},
      {"dsload", load(wave, 1000, 3, text.c_str()), -1},
      {"dsloadB", load_bank(bank, 0, 3, text.c_str()), -1},
      {"dsplay", tazu_dsplay(I(3), 0, I(1), 0), -1},
      {"dsstop", tazu_dsstop(I(3), 0, 0, 0), -1},
      {"dsstopall", tazu_dsstopall(0, 0, 0, 0), -1},
      {"dssetvol", tazu_dssetvol(I(3), I(-100), 0, 0), -1},
      {"dssetpan", tazu_dssetpan(I(3), I(100), 0, 0), -1},
      {"dssetfreq", tazu_dssetfreq(I(3), I(11025), 0, 0), -1},
      {"dsstat", tazu_dsstat(I(3), 0, 0, 0), 0},
      {"dsgetfreq", tazu_dsgetfreq(I(3), 0, 0, 0), 0},
      {"dsgetpos", tazu_dsgetpos(A(&pos), I(3), 0, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  EXPECT_EQ(pos, 77);
  EXPECT_TRUE(ds::calls().empty());
  EXPECT_EQ(g_dpm.isOpen, 0);  // the archive text was not even looked at
}

// The table gives statuses as positive numbers, and dsinit returns them negated. Failures up to
// the cooperative level close the device again; later ones, 3 and above, report an error but leave
// it open, so a caller may still load and play. Format errors with a code of their own give 41 to
// 46, other format errors 4.
TEST_F(Sound, DsinitStatusTable) {
  struct Case {
    const char* name;
    std::int64_t rate;
    void (*arrange)();
    std::int32_t status;
    bool open;
  };
  const Case cases[] = {
      {"success", 22050, [] {}, 0, true},
      {"normal level", -1, [] {}, 0, true},
      {"create fails", 22050, [] { ds::script().create = {DSERR_NODRIVER}; }, 1, false},
      {"priority refused", 22050, [] { ds::script().cooperative = {DSERR_INVALIDPARAM}; }, 2,
       false},
      {"normal refused", -1, [] { ds::script().cooperative = {DSERR_GENERIC}; }, 2, false},
      {"primary fails", 22050, [] { ds::script().createBuffer = {DSERR_OUTOFMEMORY}; }, 3, true},
      {"primary missing", 22050, [] { ds::script().createBufferGivesNothing = true; }, 31, true},
      {"bad format", 22050, [] { ds::script().setFormat = {DSERR_BADFORMAT}; }, 41, true},
      {"invalid call", 22050, [] { ds::script().setFormat = {DSERR_INVALIDCALL}; }, 42, true},
      {"invalid param", 22050, [] { ds::script().setFormat = {DSERR_INVALIDPARAM}; }, 43, true},
      {"out of memory", 22050, [] { ds::script().setFormat = {DSERR_OUTOFMEMORY}; }, 44, true},
      {"priority needed", 22050, [] { ds::script().setFormat = {DSERR_PRIOLEVELNEEDED}; }, 45,
       true},
      {"unsupported", 22050, [] { ds::script().setFormat = {DSERR_UNSUPPORTED}; }, 46, true},
      {"other", 22050, [] { ds::script().setFormat = {DSERR_GENERIC}; }, 4, true},
      {"other DirectSound code", 22050, [] { ds::script().setFormat = {DSERR_BUFFERLOST}; }, 4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgetting the device of the last round makes this a first open, not a close and reopen. The
    // failure is arranged after the reset so that it applies to this round's open.
    g_sound = {};
    ds::reset();
    c.arrange();
    EXPECT_EQ(open(c.rate), -c.status);
    EXPECT_EQ(g_sound.soundDevice != nullptr, c.open);
    // The primary buffer's values are read only once its format is set.
    const bool formatSet = c.rate >= 0 && c.status == 0;
    EXPECT_EQ(ds::calls(ds::Op::GetVolume).size(), formatSet ? 1u : 0u);
    EXPECT_EQ(ds::calls(ds::Op::GetFrequency).size(), formatSet ? 1u : 0u);
    // A device that is given up is released.
    if (!c.open && !ds::devices().empty()) {
      EXPECT_EQ(ds::devices().back()->refs, 0);
    }
    // Open means the other exports go ahead: an empty slot, not the closed result.
    EXPECT_EQ(tazu_dsplay(I(0), 0, 0, 0), c.open ? -2 : -1);
    EXPECT_EQ(tazu_dsstopall(0, 0, 0, 0), c.open ? 0 : -1);
    EXPECT_EQ(ds::faults(), 0);
  }
}

// Pins down the whole opening sequence with its arguments. The order matters: SetFormat on the
// primary buffer needs the priority level, and volume, pan and frequency are read once the format
// is in place.
TEST_F(Sound, DsinitCallsAtPriorityLevel) {
  ds::script().newVolume = -700;
  ds::script().newPan = 1200;
  ASSERT_EQ(open(44100, 2, 16), 0);
  const auto& log = ds::calls();
  // Fatal on purpose: the checks below index the log up to entry 7.
  ASSERT_EQ(log.size(), 8u);
  const ds::Op order[] = {ds::Op::DirectSoundCreate,
                          ds::Op::SetCooperativeLevel,
                          ds::Op::SetSpeakerConfig,
                          ds::Op::CreateSoundBuffer,
                          ds::Op::SetFormat,
                          ds::Op::GetVolume,
                          ds::Op::GetPan,
                          ds::Op::GetFrequency};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(log[i].op, order[i]) << i;
  EXPECT_EQ(log[0].args[0], 0u);
  // The device pointer is written straight into g_sound, with no local variable in between. The
  // same holds for the primary buffer below.
  EXPECT_EQ(log[0].args[1], reinterpret_cast<std::uintptr_t>(&g_sound.soundDevice));
  EXPECT_EQ(log[0].args[2], 0u);
  EXPECT_EQ(log[1].args[0], reinterpret_cast<std::uintptr_t>(kWindow));
  EXPECT_EQ(log[1].args[1], DSSCL_PRIORITY);
  EXPECT_EQ(log[2].args[0], 0x00140004u);
  const DSBUFFERDESC& d = log[3].desc;
  EXPECT_EQ(d.dwSize, sizeof(DSBUFFERDESC));  // the full description, not the DirectX 3 one
  EXPECT_EQ(d.dwFlags, DSBCAPS_PRIMARYBUFFER);
  // DirectSound wants a primary buffer described with size 0 and no format. That is why the format
  // follows in a separate SetFormat call.
  EXPECT_EQ(d.dwBufferBytes, 0u);
  EXPECT_EQ(d.dwReserved, 0u);
  EXPECT_EQ(d.lpwfxFormat, nullptr);
  const GUID zero{};
  EXPECT_EQ(std::memcmp(&d.guid3DAlgorithm, &zero, sizeof zero), 0);
  EXPECT_EQ(log[3].args[1], reinterpret_cast<std::uintptr_t>(&g_sound.primarySlot.buffer));
  EXPECT_EQ(log[3].args[2], 0u);
  // The derived fields are 16 / 8 * 2 = 4 bytes per frame and 44100 * 4 = 176400 bytes per second.
  const WAVEFORMATEX want{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  ASSERT_TRUE(log[4].hasFormat);
  EXPECT_EQ(std::memcmp(&log[4].format, &want, sizeof want), 0);
  EXPECT_EQ(log[4].object, g_sound.primarySlot.buffer);
  // The odd values -700 and 1200 were scripted above, so finding them here shows that the slot
  // holds what the buffer reported and not a default.
  EXPECT_EQ(g_sound.primarySlot.volume, -700);
  EXPECT_EQ(g_sound.primarySlot.pan, 1200);
  EXPECT_EQ(g_sound.primarySlot.frequency, 44100u);
}

// Bits are divided by 8 before the channels are multiplied in: 12 bits in stereo give 12 / 8 = 1,
// then 1 * 2 = 2 bytes per frame, and 8000 * 2 = 16000 bytes per second. Multiplying first would
// give 3. Channels and bits keep their low 16 bits, so 0x10002 is 2. The byte rate keeps 32:
// 0x7FFFFFFF * 4 = 0x1FFFFFFFC becomes 0xFFFFFFFC.
TEST_F(Sound, DsinitFormatArithmetic) {
  struct Case {
    std::int64_t rate, channels, bits;
    WAVEFORMATEX want;
  };
  const Case cases[] = {
      {22050, 2, 16, {1, 2, 22050, 88200, 4, 16, 0}},
      {11025, 1, 8, {1, 1, 11025, 11025, 1, 8, 0}},
      {8000, 2, 12, {1, 2, 8000, 16000, 2, 12, 0}},
      {0, 2, 16, {1, 2, 0, 0, 4, 16, 0}},  // rate 0 still takes the priority path
      {48000, 0x10002, 0x20010, {1, 2, 48000, 192000, 4, 16, 0}},     // low 16 bits
      {0x7FFFFFFF, 2, 16, {1, 2, 0x7FFFFFFF, 0xFFFFFFFC, 4, 16, 0}},  // low 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    g_sound = {};
    ds::reset();
    EXPECT_EQ(open(c.rate, c.channels, c.bits), 0);
    auto levels = ds::calls(ds::Op::SetCooperativeLevel);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].args[1], DSSCL_PRIORITY);
    auto formats = ds::calls(ds::Op::SetFormat);
    ASSERT_EQ(formats.size(), 1u);
    // Compares the whole structure, so the extra size at its end must be 0 as well.
    EXPECT_EQ(std::memcmp(&formats[0].format, &c.want, sizeof c.want), 0);
  }
}

// With a negative rate the log ends after create and SetCooperativeLevel: no speaker setting, no
// primary buffer and no format, although channels and bits were passed.
TEST_F(Sound, DsinitNormalLevelSetsNothingElse) {
  ASSERT_EQ(open(-1), 0);
  ASSERT_EQ(ds::calls().size(), 2u);
  EXPECT_EQ(ds::calls()[1].op, ds::Op::SetCooperativeLevel);
  EXPECT_EQ(ds::calls()[1].args[1], DSSCL_NORMAL);
  EXPECT_EQ(g_sound.primarySlot.buffer, nullptr);
  // Loads work at this level too.
  EXPECT_NE(sound_in(4, fixture::pattern(32)), nullptr);
}

// The two sounds sit in the first and last slots, so a closing loop that stops one short at either
// end would miss one of them.
TEST_F(Sound, DsinitWhileOpenClosesFirst) {
  ASSERT_EQ(open(), 0);
  IDirectSoundBuffer* a = sound_in(0, fixture::pattern(16));
  IDirectSoundBuffer* z = sound_in(255, fixture::pattern(16, 1));
  IDirectSound* first = g_sound.soundDevice;
  ds::clear_calls();
  ASSERT_EQ(open(), 0);
  // Six entries at least, since the new open adds more after its create. The old primary buffer
  // has no release of its own: the device release follows directly on that of the last sound.
  const auto& log = ds::calls();
  // Stop and release of each sound, the old device, and only then the new one.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].op, ds::Op::Stop);
  EXPECT_EQ(log[0].object, a);
  EXPECT_EQ(log[1].op, ds::Op::BufferRelease);
  EXPECT_EQ(log[2].object, z);
  EXPECT_EQ(log[3].op, ds::Op::BufferRelease);
  EXPECT_EQ(log[4].op, ds::Op::DeviceRelease);
  EXPECT_EQ(log[4].object, first);
  EXPECT_EQ(log[5].op, ds::Op::DirectSoundCreate);
  for (const SoundSlot& s : g_sound.soundTable) EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(secondary_alive(), 0);
  EXPECT_NE(g_sound.soundDevice, first);
}

TEST_F(Sound, DsexitReleasesSlotsThenDevice) {
  ASSERT_EQ(open(), 0);
  IDirectSoundBuffer* primary = g_sound.primarySlot.buffer;
  // Loaded in falling slot order, so that order of creation and slot order differ. In the buffer
  // list 0 is the primary, 1 is slot 200 and 2 is slot 7.
  sound_in(200, fixture::pattern(16));
  sound_in(7, fixture::pattern(16));
  ds::clear_calls();
  EXPECT_EQ(tazu_dsexit(0, 0, 0, 0), 0);
  const auto& log = ds::calls();
  // Two calls for each of the two sounds, stop and release, and one for the device. Releasing the
  // device last matters, as it takes along buffers that are still alive.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].object, ds::buffers()[2]->self);  // slot 7 first: ascending order
  EXPECT_EQ(log[2].object, ds::buffers()[1]->self);
  EXPECT_EQ(log[4].op, ds::Op::DeviceRelease);
  EXPECT_EQ(g_sound.soundDevice, nullptr);
  EXPECT_EQ(g_sound.soundTable[7].buffer, nullptr);
  EXPECT_EQ(g_sound.soundTable[200].buffer, nullptr);
  // The primary buffer is left to the device, which takes it along.
  EXPECT_EQ(g_sound.primarySlot.buffer, primary);
  // Only the primary may be swept up by the device. A secondary buffer marked so would mean that
  // its slot was not released first.
  for (const ds::BufferState* s : ds::buffers()) EXPECT_EQ(s->sweptByDevice, s->primary);
  EXPECT_EQ(tazu_dsexit(0, 0, 0, 0), -1);
}

// Follows slots through freeing and duplication. Freeing an empty slot succeeds without effect,
// and dsdup frees its destination before it looks at the source.
TEST_F(Sound, DsfreeAndDsdup) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(tazu_dsfree(I(9), 0, 0, 0), 0);
  ds::script().newVolume = -300;
  IDirectSoundBuffer* a = sound_in(1, fixture::pattern(40));
  const SoundSlot loaded = g_sound.soundTable[1];

  // Duplicate: the device is asked for it straight into the destination slot.
  ds::script().newVolume = 0;
  IDirectSoundBuffer* old = sound_in(2, fixture::pattern(8));
  // A marker that no loader wrote: slot 1 was loaded with -300 and slot 2 with 0. If dsdup copied
  // the source's values or read them back from the new buffer, the 1 would be gone afterwards.
  g_sound.soundTable[2].volume = 1;
  ds::clear_calls();
  EXPECT_EQ(tazu_dsdup(I(1), I(2), 0, 0), 0);
  EXPECT_EQ(ds::state(old)->refs, 0);
  auto dups = ds::calls(ds::Op::DuplicateSoundBuffer);
  ASSERT_EQ(dups.size(), 1u);
  EXPECT_EQ(dups[0].args[0], reinterpret_cast<std::uintptr_t>(a));
  // The destination is the slot's own pointer, so it must have been freed by then, or the old
  // buffer would be overwritten and lost.
  EXPECT_EQ(dups[0].args[1], reinterpret_cast<std::uintptr_t>(&g_sound.soundTable[2].buffer));
  IDirectSoundBuffer* dup = g_sound.soundTable[2].buffer;
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(ds::state(dup)->original, ds::state(a));
  EXPECT_EQ(g_sound.soundTable[2].volume, 1);  // value fields are the loaders' alone

  // From an empty source: the destination is emptied and stays so.
  EXPECT_EQ(tazu_dsdup(I(50), I(2), 0, 0), 0);
  EXPECT_EQ(g_sound.soundTable[2].buffer, nullptr);
  EXPECT_EQ(ds::state(dup)->refs, 0);
  // Onto itself: freed first, so nothing is left to copy.
  sound_in(3, fixture::pattern(8));
  EXPECT_EQ(tazu_dsdup(I(3), I(3), 0, 0), 0);
  EXPECT_EQ(g_sound.soundTable[3].buffer, nullptr);

  // Freeing stops, releases and keeps the values.
  ds::clear_calls();
  EXPECT_EQ(tazu_dsfree(I(1), 0, 0, 0), 0);
  ASSERT_EQ(ds::calls().size(), 2u);
  EXPECT_EQ(ds::calls()[0].op, ds::Op::Stop);
  EXPECT_EQ(ds::calls()[1].op, ds::Op::BufferRelease);
  EXPECT_EQ(g_sound.soundTable[1].buffer, nullptr);
  EXPECT_EQ(g_sound.soundTable[1].volume, loaded.volume);
  EXPECT_EQ(g_sound.soundTable[1].frequency, loaded.frequency);
  EXPECT_EQ(secondary_alive(), 0);
}

// Numbers outside 0 to 255 act like empty slots, with -1 from the loaders and -2 from dsplay.
// Slots 0 and 255 are filled because a number cut to its low 8 bits would land there: 256 becomes
// 0 and -1 becomes 255. The call would then show up in the log.
TEST_F(Sound, SlotNumbersOutsideTheTable) {
  ASSERT_EQ(open(), 0);
  sound_in(0, fixture::pattern(16));
  sound_in(255, fixture::pattern(16));
  const std::string wave = put("w.wav", fixture::simple_wave(fixture::pattern(16)));
  const std::string bank =
      put("b.qvw", fixture::sound_bank({fixture::simple_wave(fixture::pattern(8))}));
  std::int32_t pos = 5;
  ds::clear_calls();
  for (std::int64_t n : {-1LL, 256LL, 1LL << 20, static_cast<long long>(INT32_MIN)}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(load(wave, 100, n), -1);
    EXPECT_EQ(load_bank(bank, 0, n), -1);
    EXPECT_EQ(tazu_dsplay(I(n), 0, 0, 0), -2);
    EXPECT_EQ(tazu_dsfree(I(n), 0, 0, 0), 0);
    EXPECT_EQ(tazu_dsdup(I(0), I(n), 0, 0), 0);
    EXPECT_EQ(tazu_dsstop(I(n), 0, 0, 0), 0);
    EXPECT_EQ(tazu_dssetvol(I(n), I(-5), 0, 0), 0);
    EXPECT_EQ(tazu_dssetpan(I(n), I(5), 0, 0), 0);
    EXPECT_EQ(tazu_dssetfreq(I(n), I(8000), 0, 0), 0);
    EXPECT_EQ(tazu_dsstat(I(n), 0, 0, 0), 0);
    EXPECT_EQ(tazu_dsgetfreq(I(n), 0, 0, 0), 0);
    EXPECT_EQ(tazu_dsgetpos(A(&pos), I(n), 0, 0), 0);
  }
  EXPECT_TRUE(ds::calls().empty());
  EXPECT_EQ(pos, 5);
  // A source outside the table is an empty one.
  EXPECT_EQ(tazu_dsdup(I(300), I(0), 0, 0), 0);
  EXPECT_EQ(g_sound.soundTable[0].buffer, nullptr);
  EXPECT_NE(g_sound.soundTable[255].buffer, nullptr);
}

// Follows one load from file to slot. The 301 samples are an odd number on purpose: the buffer
// must have the chunk's length, without the byte that pads the chunk to an even size in the file.
TEST_F(Sound, LoadMakesTheBufferOfTheFile) {
  ASSERT_EQ(open(), 0);
  ds::script().newVolume = -250;
  ds::script().newPan = -40;
  const Bytes samples = fixture::pattern(301);
  const Bytes fmt = fixture::pcm_format(1, 11025, 8);
  const Bytes w = fixture::riff_wave({{"fmt ", fmt}, {"data", samples}});
  ds::clear_calls();
  ASSERT_EQ(load(put("a.wav", w), I(w.size()), 6), 0);
  SoundSlot& slot = g_sound.soundTable[6];
  ASSERT_NE(slot.buffer, nullptr);
  EXPECT_EQ(buffer_bytes(slot.buffer), samples);
  EXPECT_EQ(slot.volume, -250);
  EXPECT_EQ(slot.pan, -40);
  EXPECT_EQ(slot.frequency, 11025u);

  auto creates = ds::calls(ds::Op::CreateSoundBuffer);
  ASSERT_EQ(creates.size(), 1u);
  const DSBUFFERDESC& d = creates[0].desc;
  EXPECT_EQ(d.dwSize, sizeof(DSBUFFERDESC));  // the full description, not the DirectX 3 one
  EXPECT_EQ(d.dwFlags, 0x000181E0u);
  EXPECT_EQ(d.dwBufferBytes, 301u);
  EXPECT_EQ(d.dwReserved, 0u);
  const GUID zero{};
  EXPECT_EQ(std::memcmp(&d.guid3DAlgorithm, &zero, sizeof zero), 0);
  // Compares only the 16 bytes the file has. WAVEFORMATEX is 18 bytes long, and its last field is
  // not part of this format chunk.
  EXPECT_EQ(std::memcmp(&creates[0].format, fmt.data(), fmt.size()), 0);
  // The new buffer goes directly into the table, so each later failure of the load has to release
  // it and clear the slot.
  EXPECT_EQ(creates[0].args[1], reinterpret_cast<std::uintptr_t>(&slot.buffer));
  EXPECT_EQ(creates[0].args[2], 0u);
  auto locks = ds::calls(ds::Op::Lock);
  ASSERT_EQ(locks.size(), 1u);
  // The lock covers the buffer from offset 0 for its full length, with no flags; argument 6 is the
  // flags.
  EXPECT_EQ(locks[0].args[0], 0u);
  EXPECT_EQ(locks[0].args[1], 301u);
  EXPECT_EQ(locks[0].args[6], 0u);
  EXPECT_EQ(ds::calls(ds::Op::Unlock).size(), 1u);  // the stand-in checks its regions
  EXPECT_EQ(ds::calls(ds::Op::Restore).size(), 0u);
  EXPECT_EQ(ds::state(slot.buffer)->locked, 0);
}

// Loads the same samples three ways. The LIST chunk has an odd length, so the format is found only
// if the pad byte after it is skipped.
TEST_F(Sound, PlainMaskedAndSplitLockGiveTheSameSamples) {
  ASSERT_EQ(open(), 0);
  const Bytes samples = fixture::pattern(500, 3);
  const Bytes w = fixture::riff_wave({{"LIST", fixture::pattern(9)},
                                      {"fmt ", fixture::pcm_format(2, 22050, 16)},
                                      {"data", samples}});
  const Bytes m = fixture::masked(w);
  ASSERT_EQ(load(put("plain.wav", w), I(w.size()), 0), 0);
  ASSERT_EQ(load(put("masked.wav", m), I(m.size()), 1), 0);
  // Makes Lock hand out two regions, as DirectSound does when a locked range wraps round the end
  // of a buffer. The samples must then be copied in two pieces.
  ds::script().lockSplit = 123;
  ASSERT_EQ(load(put("masked.wav", m), I(m.size()), 2), 0);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(buffer_bytes(g_sound.soundTable[s].buffer), samples) << s;
  auto unlocks = ds::calls(ds::Op::Unlock);
  ASSERT_EQ(unlocks.size(), 3u);
  // Unlock has to name both regions with their sizes: 123 and 500 - 123 = 377 bytes.
  EXPECT_EQ(unlocks[2].args[1], 123u);
  EXPECT_EQ(unlocks[2].args[3], 377u);
}

TEST_F(Sound, ShortMaskedWaves) {
  ASSERT_EQ(open(), 0);
  // Images of 56 and 100 bytes: their mask reaches into bytes the file does not have.
  for (std::size_t n : {12u, 56u}) {
    SCOPED_TRACE(n);
    const Bytes samples = fixture::pattern(n, 1);
    const Bytes m = fixture::masked(fixture::simple_wave(samples));
    // Guards the premise of the test: should the fixtures grow, the files could become long enough
    // to hold the whole mask and the case would no longer be covered.
    ASSERT_LT(m.size(), 132u);
    ASSERT_EQ(load(put("short.wav", m), I(m.size()), 0), 0);
    EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), samples);
  }
  // "TAZU" alone, and a masked wave cut inside its mask, are not sounds.
  EXPECT_EQ(load(put("magic.wav", {'T', 'A', 'Z', 'U'}), 4, 0), -1);
  const Bytes m = fixture::masked(fixture::simple_wave(fixture::pattern(200)));
  EXPECT_EQ(load(put("cut.wav", Bytes(m.begin(), m.begin() + 40)), 40, 0), -1);
  // The loop left a sound in slot 0, so a null pointer here also shows that the failed loads
  // emptied it.
  EXPECT_EQ(g_sound.soundTable[0].buffer, nullptr);
}

// Format and samples may come in either order, unknown chunks are skipped and an empty data chunk
// does not count. The first format chunk decides, however: one of 12 bytes fails the load even if
// a good one follows.
TEST_F(Sound, ChunkRulesThroughTheLoader) {
  ASSERT_EQ(open(), 0);
  const Bytes fmt = fixture::pcm_format(1, 22050, 8);
  const Bytes s = fixture::pattern(20), t = fixture::pattern(7, 5);
  struct Case {
    const char* name;
    Bytes image;
    Bytes samples;  // empty: the load fails
  };
  const Case cases[] = {
      {"LIST skipped", fixture::riff_wave({{"LIST", s}, {"fmt ", fmt}, {"data", t}}), t},
      {"data before fmt", fixture::riff_wave({{"data", s}, {"fmt ", fmt}}), s},
      {"empty data, then data", fixture::riff_wave({{"fmt ", fmt}, {"data", {}}, {"data", t}}), t},
      {"odd length, pad byte", fixture::riff_wave({{"data", t}, {"fmt ", fmt}}), t},
      {"fmt of 12, then valid fmt",
       fixture::riff_wave({{"fmt ", Bytes(12, 1)}, {"fmt ", fmt}, {"data", s}}),
       {}},
      {"no RIFF",
       [&] {
         Bytes b = fixture::simple_wave(s);
         b[0] = 'X';
         return b;
       }(),
       {}},
      {"no WAVE",
       [&] {
         Bytes b = fixture::simple_wave(s);
         // Byte 11 is the last letter of WAVE, at bytes 8 to 11, so all four letters have to be
         // compared to notice the change.
         b[11] = 'X';
         return b;
       }(),
       {}},
      {"no data", fixture::riff_wave({{"fmt ", fmt}}), {}},
      // DirectSound refuses what it cannot play; the format tag itself is not examined.
      {"format DirectSound refuses",
       [&] {
         Bytes f = fmt;
         f[0] = 0x55;
         return fixture::riff_wave({{"fmt ", f}, {"data", s}});
       }(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sound_in(9, fixture::pattern(16));  // a failed load empties the slot
    const std::int32_t r = load(put("c.wav", c.image), I(c.image.size()), 9);
    EXPECT_EQ(r, c.samples.empty() ? -1 : 0);
    EXPECT_EQ(buffer_bytes(g_sound.soundTable[9].buffer), c.samples);
    // Slot 9 is the one slot in use, so a count of 1 after a success also proves that the sound it
    // replaced was released.
    EXPECT_EQ(secondary_alive(), c.samples.empty() ? 0 : 1);
  }
}

TEST_F(Sound, CountsAndDeclaredSizes) {
  ASSERT_EQ(open(), 0);
  const Bytes samples = fixture::pattern(100);
  const Bytes w = fixture::simple_wave(samples);
  const std::string path = put("a.wav", w);
  // A count past the file's end reads the file.
  ASSERT_EQ(load(path, 1 << 20, 0), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), samples);
  // A count that stops inside the samples loads the samples read.
  ASSERT_EQ(load(path, I(w.size() - 30), 0), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), Bytes(samples.begin(), samples.end() - 30));
  // So does a data chunk that claims more than the file holds.
  Bytes liar = w;
  // Byte 40 holds the length of the data chunk and byte 4 that of the RIFF form. Both claim far
  // more than the file has, so neither can be used as a size without a limit.
  fixture::put_u32(liar, 40, 0x7FFFFFFF);
  fixture::put_u32(liar, 4, 0xFFFFFFFF);
  ASSERT_EQ(load(put("liar.wav", liar), I(liar.size()), 0), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), samples);
  // Non-positive counts and counts whose block size overflows fail.
  for (std::int64_t count : {0LL, -1LL, static_cast<long long>(INT32_MIN), INT32_MAX - 255LL,
                             static_cast<long long>(INT32_MAX)}) {
    sound_in(0, fixture::pattern(8));
    // The block is the count plus 256 zeroed bytes. INT32_MAX - 255 is the smallest count for
    // which that sum passes INT32_MAX.
    EXPECT_EQ(load(path, count, 0), -1) << count;
    EXPECT_EQ(g_sound.soundTable[0].buffer, nullptr);
  }
  // Nothing to read.
  EXPECT_EQ(load(file("missing.wav"), 100, 0), -1);
  EXPECT_EQ(load(put("empty.wav", {}), 100, 0), -1);
  EXPECT_EQ(secondary_alive(), 0);
}

TEST_F(Sound, FormatDirectSoundWouldReadPastTheBlock) {
  ASSERT_EQ(open(), 0);
  // A non-PCM format whose extra bytes reach beyond the load block is refused before
  // DirectSound sees it; within the block it goes to DirectSound, which decides. The format
  // starts at byte 36 of a 54-byte file, followed by 256 zeroed bytes: 18 + 256 bytes fit.
  for (std::uint16_t extra : {256, 257}) {
    Bytes f = fixture::pcm_format(1, 22050, 8);
    // With the PCM tag the extra size is ignored, so another tag is needed to make DirectSound
    // look at it.
    f[0] = 2;
    // Appends the extra size, low byte first, to the 16-byte format: 256 becomes 0, 1 and 257
    // becomes 1, 1.
    f.push_back(static_cast<std::uint8_t>(extra));
    f.push_back(static_cast<std::uint8_t>(extra >> 8));
    const Bytes w = fixture::riff_wave({{"data", fixture::pattern(8)}, {"fmt ", f}});
    ds::clear_calls();
    EXPECT_EQ(load(put("x.wav", w), I(w.size()), 0), -1);
    // The result is -1 both times, so the log has to tell the cases apart. The format ends at 36 +
    // 18 = 54, and the block at 54 + 256 = 310: 256 extra bytes just fit, 257 reach one byte past.
    EXPECT_EQ(ds::calls(ds::Op::CreateSoundBuffer).size(), extra == 256 ? 1u : 0u) << extra;
  }
}

// Fails the load at each DirectSound step. The last column says whether a buffer already existed
// at that point; if so, it must be released again. The lock lists give the results of successive
// Lock calls.
TEST_F(Sound, DirectSoundFailuresLeaveTheSlotEmpty) {
  ASSERT_EQ(open(), 0);
  const Bytes w = fixture::simple_wave(fixture::pattern(64));
  const std::string path = put("a.wav", w);
  struct Case {
    const char* name;
    void (*arrange)();
    bool created;
  };
  const Case cases[] = {
      {"create fails", [] { ds::script().createBuffer = {DSERR_OUTOFMEMORY}; }, false},
      {"create gives nothing", [] { ds::script().createBufferGivesNothing = true; }, false},
      {"lock lost twice",
       [] {
         ds::script().lock = {DSERR_BUFFERLOST, DSERR_BUFFERLOST};
       },
       true},
      {"lock fails at once", [] { ds::script().lock = {DSERR_INVALIDCALL}; }, true},
      {"lock fails after restore",
       [] {
         ds::script().lock = {DSERR_BUFFERLOST, DSERR_INVALIDPARAM};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slot is filled before the failure is arranged, since this load would otherwise use up
    // the scripted result.
    IDirectSoundBuffer* before = sound_in(5, fixture::pattern(16));
    const std::size_t made = ds::buffers().size();
    c.arrange();
    ds::clear_calls();
    EXPECT_EQ(load(path, I(w.size()), 5), -1);
    EXPECT_EQ(g_sound.soundTable[5].buffer, nullptr);
    EXPECT_EQ(ds::state(before)->refs, 0);
    // The list also keeps released buffers, so its growth shows whether the failed load got as far
    // as creating one.
    EXPECT_EQ(ds::buffers().size(), made + (c.created ? 1 : 0));
    EXPECT_EQ(secondary_alive(), 0);
    EXPECT_TRUE(ds::calls(ds::Op::Unlock).empty());
    // Clears what is left of the script, or createBufferGivesNothing would break the sound_in call
    // of the next round.
    ds::script() = {};
  }
}

TEST_F(Sound, LostBufferIsRestoredOnce) {
  ASSERT_EQ(open(), 0);
  const Bytes samples = fixture::pattern(64, 8);
  const Bytes w = fixture::simple_wave(samples);
  // One scripted loss: the first Lock fails and the second works. Two losses in a row fail the
  // load, as the test above shows.
  ds::script().lock = {DSERR_BUFFERLOST};
  ds::clear_calls();
  ASSERT_EQ(load(put("a.wav", w), I(w.size()), 0), 0);
  std::vector<ds::Op> ops;
  for (const ds::Call& c : ds::calls()) {
    if (c.op == ds::Op::Lock || c.op == ds::Op::Restore || c.op == ds::Op::Unlock)
      ops.push_back(c.op);
  }
  EXPECT_EQ(ops,
            (std::vector<ds::Op>{ds::Op::Lock, ds::Op::Restore, ds::Op::Lock, ds::Op::Unlock}));
  auto locks = ds::calls(ds::Op::Lock);
  // The second Lock must repeat the first exactly, including the addresses where it stores its
  // regions.
  EXPECT_EQ(std::memcmp(locks[0].args, locks[1].args, sizeof locks[0].args), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), samples);
}

// A bank starts with QVWV and a count at byte 4, then has one 32-bit entry per sound from byte 8.
// Each entry leads to a record: a 32-bit size, then a wave, plain or masked. The bad cases break
// one of these at a time.
TEST_F(Sound, BankEntries) {
  ASSERT_EQ(open(), 0);
  const Bytes s0 = fixture::pattern(30), s1 = fixture::pattern(41, 2), s2 = fixture::pattern(52, 4);
  const Bytes bank =
      fixture::sound_bank({fixture::simple_wave(s0), fixture::masked(fixture::simple_wave(s1)),
                           fixture::simple_wave(s2)});
  const std::string path = put("bank.qvw", bank);
  ASSERT_EQ(load_bank(path, 2, 0), 0);  // count - 1: the last sound
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), s2);
  ASSERT_EQ(load_bank(path, 1, 1), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[1].buffer), s1);
  ASSERT_EQ(load_bank(path, 0, 2), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[2].buffer), s0);

  // Three entries take 12 bytes, and the fixture leaves a gap of 3, so the first record's size is
  // at byte 23 and its wave at 27.
  const std::size_t record0 = 8 + 12 + 3;  // after the table and the gap
  auto with = [&](std::size_t pos, std::uint32_t v) {
    Bytes b = bank;
    fixture::put_u32(b, pos, v);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::int64_t number;
  };
  // The word after the table names a record: a number equal to the count still reads nothing.
  Bytes after = bank;
  // Byte 20 is where entry 3 would be. It gets a copy of entry 1, so a check that let number 3
  // through would load a real sound. Entry 0 would not do: the four bytes written reach byte 23
  // and spoil the first record's size.
  fixture::put_u32(after, 20, static_cast<std::uint32_t>(bank[12] | bank[13] << 8));
  const Case cases[] = {
      {"number equals count", bank, 3},
      {"number equals count, a record after the table", after, 3},
      {"negative number", bank, -1},
      {"number past the table's end", with(4, 0x40000000), 0x3FFFFFFF},
      {"not QVWV", with(0, 0x56575650), 0},
      {"size 0", with(record0, 0), 0},
      {"negative size", with(record0, 0x80000000), 0},
      {"record beyond the file", with(8, 0x00100000), 0},
      {"size beyond the block's range", with(record0, 0x7FFFFF01), 0},
      {"count cut off", Bytes(bank.begin(), bank.begin() + 6), 0},
      {"table cut off", Bytes(bank.begin(), bank.begin() + 10), 0},
      {"record entry broken", with(8, 0x7FFFFFFE), 0},
      {"entry not a wave", with(record0 + 4, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number 0x3FFFFFFF passes the patched count of 0x40000000, so the table position itself
    // must be checked: 8 + 4 * 0x3FFFFFFF is 0x100000004, which 32 bits would cut to 4, inside the
    // file.
    sound_in(3, fixture::pattern(16));
    EXPECT_EQ(load_bank(put("bad.qvw", c.bytes), c.number, 3), -1);
    EXPECT_EQ(g_sound.soundTable[3].buffer, nullptr);
  }
  EXPECT_EQ(load_bank(file("missing.qvw"), 0, 3), -1);
  // Slots 0 to 2 still hold the sounds loaded at the start; slot 3 has ended empty.
  EXPECT_EQ(secondary_alive(), 3);
}

TEST_F(Sound, LoadsFromInsideAnArchive) {
  ASSERT_EQ(open(), 0);
  const Bytes plain = fixture::pattern(90, 1), masked = fixture::pattern(120, 2),
              banked = fixture::pattern(33, 3);
  fixture::Dpmx archive;
  archive.entries = {
      {"hit.wav", fixture::simple_wave(plain)},
      {"masked.wav", fixture::masked(fixture::simple_wave(masked))},
      {"bank.qvw", fixture::sound_bank(
                       {fixture::simple_wave(fixture::pattern(5)), fixture::simple_wave(banked)})},
  };
  // The archive starts 4096 bytes into the file, and the number after the comma says so. Positions
  // inside the archive therefore count from there, not from the start of the file.
  const std::string pack = put("pack.bin", fixture::placed_at(4096, fixture::dpmx(archive)));
  const std::string text = pack + ",4096";
  // The entry is found whatever the case of the request; no plain file of that name exists.
  ASSERT_EQ(load("HIT.wav", 5000, 0, text.c_str()), 0);
  EXPECT_EQ(g_dpm.isOpen, 1);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[0].buffer), plain);
  // The archive opened by the first load stays open, so this text, which names no file, does no
  // harm. The same goes for the empty one below.
  ASSERT_EQ(load("masked.wav", 5000, 1, "ignored now"), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[1].buffer), masked);
  ASSERT_EQ(load_bank("bank.qvw", 1, 2, ""), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[2].buffer), banked);
  // Names the archive does not hold are read as plain files.
  const Bytes other = fixture::pattern(12, 7);
  const std::string path = put("plain.wav", fixture::simple_wave(other));
  ASSERT_EQ(load(path, 1000, 3), 0);
  EXPECT_EQ(buffer_bytes(g_sound.soundTable[3].buffer), other);
}

TEST_F(Sound, LoaderOpensTheArchiveFirst) {
  ASSERT_EQ(open(), 0);
  fixture::Dpmx archive;
  archive.entries = {{"x.wav", fixture::simple_wave(fixture::pattern(20))}};
  const std::string pack = put("pack.bin", fixture::dpmx(archive));
  std::string text = pack + ",0";
  // The load fails (no such entry or file) but the archive text was handed on first.
  EXPECT_EQ(tazu_dsload(A("nothing.wav"), I(100), I(0), A(text.data())), -1);
  // The loader ended the text at the comma, in the caller's own memory. The std::string still has
  // its old length, so the comparison goes through c_str().
  EXPECT_STREQ(text.c_str(), pack.c_str());
  EXPECT_EQ(g_dpm.isOpen, 1);
  // Only an open sound device gets that far; a bad count still opened the archive.
  g_dpm = {};
  std::string again = pack + ",0";
  EXPECT_EQ(tazu_dsload(A("x.wav"), I(0), I(0), A(again.data())), -1);
  EXPECT_EQ(g_dpm.isOpen, 1);
}

// dsplay is the one call that reports an empty slot, with -2; a closed device gives -1. The others
// return 0, and nothing reaches DirectSound.
TEST_F(Sound, PlaybackOnAnEmptySlot) {
  ASSERT_EQ(open(), 0);
  std::int32_t pos = 9;
  ds::clear_calls();
  EXPECT_EQ(tazu_dsplay(I(4), 0, I(1), 0), -2);
  EXPECT_EQ(tazu_dsstop(I(4), 0, 0, 0), 0);
  EXPECT_EQ(tazu_dssetvol(I(4), I(-100), 0, 0), 0);
  EXPECT_EQ(tazu_dssetpan(I(4), I(100), 0, 0), 0);
  EXPECT_EQ(tazu_dssetfreq(I(4), I(8000), 0, 0), 0);
  EXPECT_EQ(tazu_dsstat(I(4), 0, 0, 0), 0);
  EXPECT_EQ(tazu_dsgetfreq(I(4), 0, 0, 0), 0);
  EXPECT_EQ(tazu_dsgetpos(A(&pos), I(4), 0, 0), 0);
  EXPECT_EQ(tazu_dsstopall(0, 0, 0, 0), 0);
  EXPECT_TRUE(ds::calls().empty());
  EXPECT_EQ(pos, 9);
}

// The position is set before Play, so a sound starts at the right place. Any loop value other than
// 0 loops, negative ones included.
TEST_F(Sound, PlayStopAndStatus) {
  ASSERT_EQ(open(), 0);
  IDirectSoundBuffer* b = sound_in(8, fixture::pattern(400));
  for (std::int64_t loop : {0LL, 1LL, 5LL, -1LL}) {
    ds::clear_calls();
    EXPECT_EQ(tazu_dsplay(I(8), I(100), I(loop), 0), 0);
    ASSERT_EQ(ds::calls().size(), 2u);
    EXPECT_EQ(ds::calls()[0].op, ds::Op::SetCurrentPosition);
    EXPECT_EQ(ds::calls()[0].args[0], 100u);
    EXPECT_EQ(ds::calls()[1].op, ds::Op::Play);
    EXPECT_EQ(ds::calls()[1].args[0], 0u);
    EXPECT_EQ(ds::calls()[1].args[1], 0u);
    EXPECT_EQ(ds::calls()[1].args[2], loop != 0 ? DSBPLAY_LOOPING : 0u) << loop;
    // The status is negated: playing is 1 and looping adds 4, hence -5 for a looping sound and -1
    // for one played once.
    EXPECT_EQ(tazu_dsstat(I(8), 0, 0, 0), loop != 0 ? -5 : -1);
  }
  // A position DirectSound refuses still plays, from wherever it was.
  EXPECT_EQ(tazu_dsplay(I(8), I(5000), 0, 0), 0);
  EXPECT_EQ(tazu_dsstop(I(8), 0, 0, 0), 0);
  EXPECT_EQ(tazu_dsstat(I(8), 0, 0, 0), 0);
  ds::state(b)->status = DSBSTATUS_BUFFERLOST;
  EXPECT_EQ(tazu_dsstat(I(8), 0, 0, 0), -2);
  // Negating this value in 32 bits gives the same value again, so a caller sees a negative number
  // here too.
  ds::state(b)->status = 0x80000000u;  // reported as is, even where it turns the sign
  EXPECT_EQ(tazu_dsstat(I(8), 0, 0, 0), static_cast<std::int32_t>(0x80000000u));
}

// Loaded in the order 255, 0, 77, so stops in slot order cannot be mistaken for stops in order of
// creation.
TEST_F(Sound, StopAllReachesEverySlotInOrder) {
  ASSERT_EQ(open(), 0);
  IDirectSoundBuffer* last = sound_in(255, fixture::pattern(16));
  IDirectSoundBuffer* first = sound_in(0, fixture::pattern(16));
  IDirectSoundBuffer* mid = sound_in(77, fixture::pattern(16));
  for (auto* b : {first, mid, last}) ds::state(b)->status = DSBSTATUS_PLAYING;
  ds::clear_calls();
  EXPECT_EQ(tazu_dsstopall(0, 0, 0, 0), 0);
  auto stops = ds::calls(ds::Op::Stop);
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].object, first);
  EXPECT_EQ(stops[1].object, mid);
  EXPECT_EQ(stops[2].object, last);
  EXPECT_EQ(ds::state(last)->status, 0u);
}

// The setters talk to the buffer alone: the slot keeps the values from loading, and dsgetfreq asks
// the buffer. After setting 44100 it returns -44100 while the slot still has the loaded frequency.
TEST_F(Sound, SettersPassValuesUnchecked) {
  ASSERT_EQ(open(), 0);
  ds::script().newVolume = -10;
  IDirectSoundBuffer* b = sound_in(2, fixture::pattern(64));
  const DWORD loaded = g_sound.soundTable[2].frequency;
  ds::clear_calls();
  EXPECT_EQ(tazu_dssetvol(I(2), I(-1500), 0, 0), 0);
  EXPECT_EQ(tazu_dssetpan(I(2), I(-10000), 0, 0), 0);
  EXPECT_EQ(tazu_dssetfreq(I(2), I(44100), 0, 0), 0);
  EXPECT_EQ(tazu_dsgetfreq(I(2), 0, 0, 0), -44100);
  EXPECT_EQ(g_sound.soundTable[2].frequency, loaded);
  EXPECT_EQ(ds::state(b)->volume, -1500);
  EXPECT_EQ(ds::state(b)->pan, -10000);
  // Values DirectSound refuses still report success and change nothing there.
  EXPECT_EQ(tazu_dssetvol(I(2), I(100), 0, 0), 0);
  EXPECT_EQ(tazu_dssetpan(I(2), I(20000), 0, 0), 0);
  EXPECT_EQ(tazu_dssetfreq(I(2), I(5), 0, 0), 0);
  EXPECT_EQ(tazu_dsgetfreq(I(2), 0, 0, 0), -44100);
  auto vols = ds::calls(ds::Op::SetVolume);
  // Both calls arrived, so the export passed on the 100 that DirectSound refused, volumes above 0
  // being out of range.
  ASSERT_EQ(vols.size(), 2u);
  EXPECT_EQ(static_cast<LONG>(vols[1].args[0]), 100);
  EXPECT_EQ(ds::calls(ds::Op::SetFrequency).back().args[0], 5u);
  EXPECT_EQ(g_sound.soundTable[2].volume, -10);
}

// The play position is returned negated and the write position is stored through the first
// argument. The second array element is there to show that no more than one 32-bit value is
// written.
TEST_F(Sound, PositionsAndTheWritePosition) {
  ASSERT_EQ(open(), 0);
  IDirectSoundBuffer* b = sound_in(1, fixture::pattern(4000));
  ds::state(b)->playPosition = 1234;
  ds::state(b)->writePosition = 2222;
  std::int32_t var[2] = {-1, -1};
  EXPECT_EQ(tazu_dsgetpos(A(var), I(1), 0, 0), -1234);
  EXPECT_EQ(var[0], 2222);
  EXPECT_EQ(var[1], -1);
  ds::clear_calls();
  EXPECT_EQ(tazu_dsgetpos(0, I(1), 0, 0), -1234);
  ASSERT_EQ(ds::calls().size(), 1u);
  // A null variable is handed on as a null pointer, which DirectSound accepts for a position that
  // is not wanted.
  EXPECT_EQ(ds::calls()[0].args[1], 0u);
}

}  // namespace
