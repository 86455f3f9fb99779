// The comparison benchmark's cases: the pictures, the Veskaro calls and the plain loop of
// each job. The same code runs in the native program, which adds the peers a user would
// pick instead, and in the Win32 host, which times the real DLL under Wine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/export.h"
#include "frame/host_screen.h"

namespace vbench {

using Word = vsk::HostArg;
using Fn = std::int32_t(VSK_CALL*)(Word, Word, Word, Word);
// Finds an export by its plain name: the linked code natively, the DLL's table on Windows.
using Finder = Fn (*)(const char* name);

inline Word word(std::int64_t v) { return static_cast<Word>(v); }
inline Word addr(const void* p) { return static_cast<Word>(reinterpret_cast<std::uintptr_t>(p)); }

// Memory whose first byte lies `offset` bytes past a 4096-byte boundary, so that a case fixes
// where its buffers sit relative to each other (the host's screens are page-aligned).
class Block {
 public:
  Block(std::size_t size, std::size_t offset);
  std::uint8_t* data() { return p_; }
  const std::uint8_t* data() const { return p_; }
  std::size_t size() const { return size_; }
  std::size_t offset() const { return offset_; }

 private:
  std::vector<std::uint8_t> mem_;
  std::uint8_t* p_;
  std::size_t size_, offset_;
};

// A screen as the host lays it out: the record (32-bit words on the 32-bit host) and the
// bottom-up pixel buffer.
class Screen {
 public:
  Screen(int w, int h, int bpp = 1, std::size_t offset = 0);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  Word arg() const { return addr(&rec_); }
  void at(int x, int y);
  int width() const { return w_; }
  int height() const { return h_; }
  int bpp() const { return bpp_; }
  std::uint8_t* pixels() { return buf_.data(); }
  const std::uint8_t* pixels() const { return buf_.data(); }
  std::size_t size() const { return buf_.size(); }
  std::size_t offset() const { return buf_.offset(); }
  // First byte of pixel (x, y), y counted from the top.
  std::uint8_t* px(int x, int y) {
    return pixels() + (static_cast<std::size_t>(h_ - 1 - y) * w_ + x) * bpp_;
  }
  const std::uint8_t* px(int x, int y) const {
    return pixels() + (static_cast<std::size_t>(h_ - 1 - y) * w_ + x) * bpp_;
  }
  std::size_t stride() const { return static_cast<std::size_t>(w_) * bpp_; }

 private:
  int w_, h_, bpp_;
  Block buf_;
#if defined(_WIN32) && UINTPTR_MAX == 0xFFFFFFFFu
  std::uint32_t rec_[64];
#else
  vsk::HostScreen rec_{};
#endif
};

// ---------------------------------------------------------------- pictures

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
// A game backdrop: sky bands, hills with texture, detail everywhere.
std::uint8_t scene_at(int x, int y, int w, int h);
// Objects on the see-through colour 0: the key in long runs around them.
std::uint8_t objects_at(int x, int y);
// Detail with single key pixels strewn through it (about one in four).
std::uint8_t speckled_at(int x, int y);
// A 64 x 64 sprite: a shaded ball with a hole, colour 0 around it.
std::uint8_t sprite_at(int x, int y);
void draw(Screen& s, std::uint8_t (*at)(int x, int y));
void draw_scene(Screen& s);
// RGB of a palette index.
void palette(std::uint8_t i, std::uint8_t rgb[3]);
// Full-colour pictures (bytes blue, green, red): the scene, and objects on black.
void draw_colour_scene(Screen& s);
void draw_colour_objects(Screen& s);

// ---------------------------------------------------------------- cases

enum class Kind {
  kCopy,      // tazu_gcopy2 / tazu_gcopy of a whole screen
  kZoom,      // tazu_zoomcopy
  kRotate,    // tazu_rotcopy
  kMosaic,    // tazu_mozcopy
  kMesh,      // tazu_meshcpy
  kFade2,     // tazu_GFade2
  kFade,      // tazu_GFade
  kBlend,     // tazu_gfcopy
  kDarken,    // tazu_gfdec
  kBrighten,  // tazu_gfinc
  kSprite,    // chibi_Put / chibi_PutM x 100
  kQv,        // tazu_PCP2Load
};

// A ratio the case must meet: Veskaro's time over the fastest of the named contenders
// ("|"-separated), at most `max`.
struct Target {
  std::string vs;
  double max;
};

struct Case {
  Kind kind;
  std::string name;            // family.job.size[.layout]
  std::string call;            // the Veskaro call, as a script writes it
  double bytes = 0;            // output bytes per unit: throughput and the memcpy bound
  bool in_place = false;       // a unit changes its own input: each repetition starts afresh
  bool plain_is_peer = false;  // the plain loop is timed as a peer
  std::vector<Target> targets;

  virtual ~Case() = default;
  // Module-wide set-up calls (selection, slots, fade window) before the case runs.
  virtual void select() {}
  // Veskaro's output and the plain loop's output back to the starting picture.
  virtual void reset() = 0;
  // The timed Veskaro work.
  virtual void run() = 0;
  // The plain loop of the same job, into `into`: ref() for the check; out() when it is
  // timed, so that every contender writes the same buffer.
  virtual void plain(Screen& into) = 0;
  virtual Screen& out() = 0;
  virtual Screen& ref() = 0;
};

// Screens and parameters the peers read; the fields a kind does not use stay empty.
struct CopyCase : Case {
  int key = -1;        // -1: opaque
  bool words = false;  // tazu_gcopy rather than tazu_gcopy2
  std::unique_ptr<Screen> src, dst, refdst;
};

struct ZoomCase : Case {
  int sw = 0, sh = 0, tw = 0, th = 0;  // region (from 0, 0) and output size
  std::unique_ptr<Screen> src, dst, refdst;
};

struct RotateCase : Case {
  double degrees = 0;  // counter-clockwise on the screen
  int angle = 0;       // the same turn in 256ths
  int draws = 1;       // copies per unit, each of the whole source screen
  std::unique_ptr<Screen> src, dst, refdst;
};

struct EffectCase : Case {  // mosaic, mesh and the two fades
  std::uint8_t pattern[16] = {};
  int level = 0;
  std::unique_ptr<Screen> src, dst, refdst;
};

struct ColourCase : Case {  // the 24-bit window, in place
  int level = 0;            // blend
  int r = 0, g = 0, b = 0;  // darken, brighten
  std::unique_ptr<Screen> window, picture, refwin;
  std::vector<std::uint8_t> start;
};

struct SpriteCase : Case {
  enum Mode { kOpaque, kClear, kKeyed, kCompressed } mode = kOpaque;
  int slot = 0;
  std::vector<std::pair<int, int>> at;  // top-left of each draw
  std::unique_ptr<Screen> sprite, screen, refscreen;
};

struct QvCase : Case {
  std::string file;                 // the QV image
  std::vector<std::uint8_t> index;  // the picture, top row first
  std::unique_ptr<Screen> screen, refscreen;
  ~QvCase() override;
};

// Every case, in table order. Throws std::runtime_error when an export is missing.
std::vector<std::unique_ptr<Case>> make_cases(Finder find, const std::string& temp_dir);

// ---------------------------------------------------------------- measuring

double now_seconds();

// One contender of a case: Veskaro, a peer or the memcpy bound.
struct Contender {
  std::string name;
  void (*run)(void* ctx) = nullptr;
  void (*reset)(void* ctx) = nullptr;  // before each repetition when in place
  void* ctx = nullptr;
  bool in_place = false;
  double best = 0;  // seconds per unit, fastest repetition
  int samples = 0;
};

struct Budget {
  double seconds = 1.0;  // per case, all contenders together
  bool quick = false;    // one repetition each
};

// Times the contenders interleaved, so that a slow spell of the machine hits them alike.
void measure(std::vector<Contender>& contenders, const Budget& budget);

// Compares Veskaro's output with the plain loop's: "" when equal, else where they differ.
std::string compare(const Screen& a, const Screen& b);
std::string compare_bytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n, int width);
std::uint64_t digest(const Screen& s);

// True when the name passes the filters (each matched from the start of a part of the name,
// "copy" or "640x480"; no filters: every case).
bool selected(const std::string& name, const std::vector<std::string>& filters);

}  // namespace vbench
