// Double-size transfer (tazu_HGCP320). Even inputs: hostile records on exactly sized buffers,
// many of them too short for the fixed counts. Odd inputs: buffers that hold a few rows, now
// and then 320 x 240 onto 640 x 480 or larger, compared with the plain loop byte for byte,
// apart, one screen or sharing a buffer.
#include "common/input.h"
#include "common/screens.h"
#include "common/seeds.h"
#include "effects/double.h"
#include "frame/exports.h"
#include "frame/selection.h"

using namespace fuzz;

namespace {

void hostile(Input& in) {
  // The fixed counts reach 300 KiB into the target: one input in 16 has buffers that large.
  const bool big = in.byte() < 16;
  HostileSelection sel;
  hostile_selection(in, sel, 700, big ? 1 << 19 : 1 << 14);
  tazu_HGCP320(I(in.hostile(0, 2)), 0, 0, 0);
}

void differential(Input& in) {
  Scene sc;
  sc.layout = static_cast<Scene::Layout>(in.byte() % 3);
  // Mostly buffers far short of the fixed counts, which the export cuts at either buffer's
  // end; one input in 32 the whole 320 x 240 onto 640 x 480 or larger (costly to draw).
  const bool full = in.byte() < 8;
  const int sw = full ? 320 + in.range(0, 8) : in.range(1, 700);
  const int sh = full ? 240 + in.range(0, 4) : in.range(1, 8);
  const int tw = full ? 640 + in.range(0, 8) : in.range(1, 1400);
  const int th = full ? 480 + in.range(0, 4) : in.range(1, 8);
  // One record used twice must hold the target's bytes.
  sc.s.width = sc.layout == Scene::kSame ? tw : sw;
  sc.s.height = sc.layout == Scene::kSame ? th : sh;
  sc.t.width = tw;
  sc.t.height = th;
  const std::size_t ns = std::size_t(sc.s.width) * sc.s.height, nt = std::size_t(tw) * th;
  if (sc.layout == Scene::kShared) {
    (in.coin() ? sc.offS : sc.offT) = static_cast<std::size_t>(in.range(0, 2000));
    sc.a.make(std::max(sc.offS + ns, sc.offT + nt));
    sc.b.make(0);
  } else {
    sc.a.make(ns);
    sc.b.make(sc.layout == Scene::kApart ? nt : 0);
  }
  paint_large(sc.a.p.get(), sc.a.n, in.byte(), 256);
  paint_large(sc.b.p.get(), sc.b.n, in.byte(), 256);
  sc.s.pixels = sc.a.p.get() + sc.offS;
  sc.t.pixels = sc.layout == Scene::kApart ? sc.b.p.get() : sc.a.p.get() + sc.offT;
  const bool blocks = in.coin();
  Scene::Models m;
  sc.models(m);
  model::hgcp320(m.s(), m.t(sc), blocks);
  if (m.bad) return;
  tazu_fset(A(sc.src()), 0, 0, 0);
  tazu_tset(A(sc.tgt()), 0, 0, 0);
  tazu_HGCP320(I(blocks ? 0 : 1), 0, 0, 0);
  sc.check(m, "tazu_HGCP320");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return run_selection_target(data, size, differential, hostile);
}

extern "C" void vsk_fuzz_seeds(std::vector<std::string>* out) { geometry_seeds(out); }
