#include "frame/copy.h"

#include <cstddef>

#if defined(__SSE2__)
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace vsk {
namespace {

using Addr = std::uintptr_t;
inline Addr addr(const void* p) { return reinterpret_cast<Addr>(p); }

#if defined(__SSE2__)

using V = __m128i;
inline V ld(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void st(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline void sta(std::uint8_t* p, V v) { _mm_store_si128(reinterpret_cast<V*>(p), v); }

// What the processor offers beyond SSE2, looked at once.
struct Features {
  bool fastStrings;  // rep movsb as fast as the widest vector loop
  bool avx2;         // 32-byte vectors, enabled by the operating system
  bool avx512bw;     // 64-byte vectors with byte masks, enabled by the operating system
  bool avx512vbmi;   // and byte permutes, with the 16- and 32-byte forms (VL)
};
Features detect() {
  Features f{};
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.fastStrings = ((b >> 9) & 1) != 0;
  __builtin_cpu_init();
  f.avx2 = __builtin_cpu_supports("avx2") != 0;
  f.avx512bw = __builtin_cpu_supports("avx512bw") != 0;
  f.avx512vbmi = f.avx512bw && __builtin_cpu_supports("avx512vl") != 0 &&
                 __builtin_cpu_supports("avx512vbmi") != 0;
  return f;
}
CopyPaths g_paths = CopyPaths::kAll;
Features g_limited;
const Features& features() {
  static const Features f = detect();
  if (g_paths == CopyPaths::kAll) return f;
  g_limited = Features{};
  if (g_paths == CopyPaths::kUpToAvx2) g_limited = Features{f.fastStrings, f.avx2, false, false};
  if (g_paths == CopyPaths::kUpToAvx512bw)
    g_limited = Features{f.fastStrings, f.avx2, f.avx512bw, false};
  return g_limited;
}

// Ascending byte copy in microcode: on processors with fast strings it is the fastest large
// copy and does not slow down when the addresses nearly coincide modulo 4096.
inline void rep_movsb(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}
constexpr std::ptrdiff_t kStringMin = 2048;

// 1 to 64 bytes: everything is loaded before anything is stored.
void move_small(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  if (n >= 16) {
    const V a = ld(s), b = ld(s + n - 16);
    if (n > 32) {
      const V c = ld(s + 16), e = ld(s + n - 32);
      st(d + 16, c);
      st(d + n - 32, e);
    }
    st(d, a);
    st(d + n - 16, b);
  } else if (n >= 8) {
    const V a = _mm_loadl_epi64(reinterpret_cast<const V*>(s));
    const V b = _mm_loadl_epi64(reinterpret_cast<const V*>(s + n - 8));
    _mm_storel_epi64(reinterpret_cast<V*>(d), a);
    _mm_storel_epi64(reinterpret_cast<V*>(d + n - 8), b);
  } else if (n >= 4) {
    const std::uint32_t a = load32(s), b = load32(s + n - 4);
    store32(d, a);
    store32(d + n - 4, b);
  } else {
    const std::uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
    d[0] = a;
    d[n / 2] = b;
    d[n - 1] = c;
  }
}

// More than 64 bytes, ascending, aligned stores. Right for dst <= src and for no overlap: every
// load comes after the stores below it only.
void move_up(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  const V head = ld(s), tail = ld(s + n - 16);
  const std::ptrdiff_t end = n - 16;
  std::ptrdiff_t i = 16 - static_cast<std::ptrdiff_t>(addr(d) & 15);
  for (; i + 64 <= end; i += 64) {
    const V a = ld(s + i), b = ld(s + i + 16), c = ld(s + i + 32), e = ld(s + i + 48);
    sta(d + i, a);
    sta(d + i + 16, b);
    sta(d + i + 32, c);
    sta(d + i + 48, e);
  }
  for (; i < end; i += 16) sta(d + i, ld(s + i));
  st(d + end, tail);
  st(d, head);
}

// More than 64 bytes, descending: right for dst >= src and for no overlap.
void move_down(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  const V head = ld(s), tail = ld(s + n - 16);
  std::ptrdiff_t e = static_cast<std::ptrdiff_t>(((addr(d) + n) & ~Addr{15}) - addr(d));
  for (; e - 64 >= 16; e -= 64) {
    const V a = ld(s + e - 16), b = ld(s + e - 32), c = ld(s + e - 48), f = ld(s + e - 64);
    sta(d + e - 16, a);
    sta(d + e - 32, b);
    sta(d + e - 48, c);
    sta(d + e - 64, f);
  }
  for (; e > 16; e -= 16) sta(d + e - 16, ld(s + e - 16));
  st(d, head);
  st(d + n - 16, tail);
}

// Ascending whole vectors where dst - src >= 16: each vector read sees only bytes that the
// forward loop had already written, or source bytes it never writes.
void forward_apart(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  std::ptrdiff_t i = 0;
  for (; i + 16 <= n; i += 16) st(d + i, ld(s + i));
  if (i < n) st(d + n - 16, ld(s + n - 16));
}

// dst - src = k in 1..15 and n > k: byte i becomes source byte i mod k, so one vector of the
// repeating pattern is stored at every multiple of its whole periods.
void forward_repeat(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n, std::ptrdiff_t k) {
  alignas(16) std::uint8_t pat[16];
  for (int j = 0; j < 16; ++j) pat[j] = s[j % k];
  const V p = _mm_load_si128(reinterpret_cast<const V*>(pat));
  const std::ptrdiff_t period = 16 / k * k;
  std::ptrdiff_t i = 0;
  for (; i + 16 <= n; i += period) st(d + i, p);
  for (; i < n; ++i) d[i] = pat[i % period];
}

// One 16-byte block: source bytes equal to the key keep the target's byte. No branch on the
// pixels: with transparent runs of a few dozen pixels, mispredicted branches cost more than
// the loads they would save.
inline void select_block(std::uint8_t* t, V v, V keys) {
  const V m = _mm_cmpeq_epi8(v, keys);
  st(t, _mm_or_si128(_mm_and_si128(m, ld(t)), _mm_andnot_si128(m, v)));
}

// `blocks` blocks of 64 bytes, each read whole before any of it is written; descending when
// `down`.
void select_blocks_sse2(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t blocks, V keys,
                        bool down) {
  for (std::ptrdiff_t j = 0; j < blocks; ++j) {
    const std::ptrdiff_t i = 64 * (down ? blocks - 1 - j : j);
    const V a = ld(s + i), b = ld(s + i + 16), c = ld(s + i + 32), e = ld(s + i + 48);
    const V ta = ld(t + i), tb = ld(t + i + 16), tc = ld(t + i + 32), te = ld(t + i + 48);
    const V ma = _mm_cmpeq_epi8(a, keys), mb = _mm_cmpeq_epi8(b, keys);
    const V mc = _mm_cmpeq_epi8(c, keys), me = _mm_cmpeq_epi8(e, keys);
    st(t + i, _mm_or_si128(_mm_and_si128(ma, ta), _mm_andnot_si128(ma, a)));
    st(t + i + 16, _mm_or_si128(_mm_and_si128(mb, tb), _mm_andnot_si128(mb, b)));
    st(t + i + 32, _mm_or_si128(_mm_and_si128(mc, tc), _mm_andnot_si128(mc, c)));
    st(t + i + 48, _mm_or_si128(_mm_and_si128(me, te), _mm_andnot_si128(me, e)));
  }
}

__attribute__((target("avx2"))) void select_blocks_avx2(std::uint8_t* t, const std::uint8_t* s,
                                                        std::ptrdiff_t blocks, std::uint8_t k,
                                                        bool down) {
  using W = __m256i;
  const W keys = _mm256_set1_epi8(static_cast<char>(k));
  for (std::ptrdiff_t j = 0; j < blocks; ++j) {
    const std::ptrdiff_t i = 64 * (down ? blocks - 1 - j : j);
    const W a = _mm256_loadu_si256(reinterpret_cast<const W*>(s + i));
    const W b = _mm256_loadu_si256(reinterpret_cast<const W*>(s + i + 32));
    const W ta = _mm256_loadu_si256(reinterpret_cast<const W*>(t + i));
    const W tb = _mm256_loadu_si256(reinterpret_cast<const W*>(t + i + 32));
    _mm256_storeu_si256(reinterpret_cast<W*>(t + i),
                        _mm256_blendv_epi8(a, ta, _mm256_cmpeq_epi8(a, keys)));
    _mm256_storeu_si256(reinterpret_cast<W*>(t + i + 32),
                        _mm256_blendv_epi8(b, tb, _mm256_cmpeq_epi8(b, keys)));
  }
}

// The same with byte-masked stores (the target is neither read nor written where the key is),
// for all n bytes: the part that is not a whole block goes as one masked block, first when
// descending, last when ascending.
__attribute__((target("avx512bw"))) void select_avx512(std::uint8_t* t, const std::uint8_t* s,
                                                       std::ptrdiff_t n, std::uint8_t k,
                                                       bool down) {
  const __m512i keys = _mm512_set1_epi8(static_cast<char>(k));
  const std::ptrdiff_t blocks = n / 64, part = n % 64;
  const std::ptrdiff_t base = down ? part : 0, rest = down ? 0 : 64 * blocks;
  const __mmask64 in = _cvtu64_mask64((std::uint64_t{1} << part) - 1);
  if (down && part != 0) {
    const __m512i v = _mm512_maskz_loadu_epi8(in, s + rest);
    _mm512_mask_storeu_epi8(t + rest, _mm512_mask_cmpneq_epi8_mask(in, v, keys), v);
  }
  for (std::ptrdiff_t j = 0; j < blocks; ++j) {
    const std::ptrdiff_t i = base + 64 * (down ? blocks - 1 - j : j);
    const __m512i v = _mm512_loadu_si512(s + i);
    _mm512_mask_storeu_epi8(t + i, _mm512_cmpneq_epi8_mask(v, keys), v);
  }
  if (!down && part != 0) {
    const __m512i v = _mm512_maskz_loadu_epi8(in, s + rest);
    _mm512_mask_storeu_epi8(t + rest, _mm512_mask_cmpneq_epi8_mask(in, v, keys), v);
  }
}

// Keyed copy of bytes [from, n), ascending, 16 at a time; the last partial block as one
// overlapping vector when `tailVector`, else byte by byte.
void select_rest(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t from, std::ptrdiff_t n,
                 std::uint8_t k, bool tailVector) {
  const V keys = _mm_set1_epi8(static_cast<char>(k));
  std::ptrdiff_t i = from;
  for (; i + 16 <= n; i += 16) select_block(t + i, ld(s + i), keys);
  if (i == n) return;
  if (tailVector && n >= 16) {
    select_block(t + n - 16, ld(s + n - 16), keys);
    return;
  }
  for (; i < n; ++i)
    if (s[i] != k) t[i] = s[i];
}

// Keyed copy, ascending, where every vector read sees what the forward loop would have read
// (see copy_bytes_keyed). `wide`: 64 bytes may be read before any of them is written.
// `tailVector`: the last partial block may be redone as one overlapping vector. `apart`: the
// ranges do not overlap, so any order gives the same bytes; the blocks then go descending when
// the target lies a little ahead of the source modulo 4096, where ascending loads would wait
// for the stores just made to the same low address bits.
void select_run(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::uint8_t k, bool wide,
                bool tailVector, bool apart) {
  const Addr ahead = (addr(t) - addr(s)) & 4095;
  const bool down = apart && ahead != 0 && ahead < 2048;
  if (wide && features().avx512bw) {
    select_avx512(t, s, n, k, down);
    return;
  }
  const std::ptrdiff_t blocks = wide ? n / 64 : 0;
  if (blocks == 0) {
    select_rest(t, s, 0, n, k, tailVector);
    return;
  }
  const std::ptrdiff_t base = down ? n - 64 * blocks : 0;
  if (features().avx2)
    select_blocks_avx2(t + base, s + base, blocks, k, down);
  else
    select_blocks_sse2(t + base, s + base, blocks, _mm_set1_epi8(static_cast<char>(k)), down);
  if (down)
    select_rest(t, s, 0, base, k, true);
  else
    select_rest(t, s, 64 * blocks, n, k, tailVector);
}

// Short rows of a rectangle whose blocks are apart, in their order, each as whole masked
// blocks; key < 0 writes every byte. One call for the rectangle instead of one per row.
__attribute__((target("avx512bw"))) void rows_avx512(std::uint8_t* d, std::ptrdiff_t dStep,
                                                     const std::uint8_t* s, std::ptrdiff_t sStep,
                                                     std::ptrdiff_t n, std::ptrdiff_t rows,
                                                     std::int32_t key) {
  const __m512i keys = _mm512_set1_epi8(static_cast<char>(key));
  if (n <= 64) {
    // A sprite's row: one masked block each, in a loop tight enough for the 32-bit build's
    // few registers.
    const __mmask64 in = _cvtu64_mask64(~std::uint64_t{0} >> (64 - n));
    if (key < 0) {
      for (std::ptrdiff_t r = rows; r > 0; --r, d += dStep, s += sStep)
        _mm512_mask_storeu_epi8(d, in, _mm512_maskz_loadu_epi8(in, s));
      return;
    }
    for (std::ptrdiff_t r = rows; r > 0; --r, d += dStep, s += sStep) {
      const __m512i v = _mm512_maskz_loadu_epi8(in, s);
      _mm512_mask_storeu_epi8(d, _mm512_mask_cmpneq_epi8_mask(in, v, keys), v);
    }
    return;
  }
  const std::ptrdiff_t whole = n / 64, part = n % 64;
  const __mmask64 in = _cvtu64_mask64((std::uint64_t{1} << part) - 1);
  for (std::ptrdiff_t r = 0; r < rows; ++r, d += dStep, s += sStep) {
    for (std::ptrdiff_t j = 0; j < whole; ++j) {
      const __m512i v = _mm512_loadu_si512(s + 64 * j);
      if (key < 0)
        _mm512_storeu_si512(d + 64 * j, v);
      else
        _mm512_mask_storeu_epi8(d + 64 * j, _mm512_cmpneq_epi8_mask(v, keys), v);
    }
    if (part == 0) continue;
    const __m512i v = _mm512_maskz_loadu_epi8(in, s + 64 * whole);
    const __mmask64 out = key < 0 ? in : _mm512_mask_cmpneq_epi8_mask(in, v, keys);
    _mm512_mask_storeu_epi8(d + 64 * whole, out, v);
  }
}
// The same for rows of 16 to 64 bytes with four 16-byte vectors each, the later ones moved
// back to end at the row's end where the row is shorter. Everything of a row is loaded before
// it is stored: bytes that two vectors share come out the same from both.
void rows_sse2(std::uint8_t* d, std::ptrdiff_t dStep, const std::uint8_t* s, std::ptrdiff_t sStep,
               std::ptrdiff_t n, std::ptrdiff_t rows, std::int32_t key) {
  const std::ptrdiff_t o3 = n - 16, o1 = o3 < 16 ? o3 : 16, o2 = o3 < 32 ? o3 : 32;
  if (key < 0) {
    for (std::ptrdiff_t r = rows; r > 0; --r, d += dStep, s += sStep) {
      const V a = ld(s), b = ld(s + o1), c = ld(s + o2), e = ld(s + o3);
      st(d, a);
      st(d + o1, b);
      st(d + o2, c);
      st(d + o3, e);
    }
    return;
  }
  const V keys = _mm_set1_epi8(static_cast<char>(key));
  auto pick = [&](V v, V t) {
    const V m = _mm_cmpeq_epi8(v, keys);
    return _mm_or_si128(_mm_and_si128(m, t), _mm_andnot_si128(m, v));
  };
  for (std::ptrdiff_t r = rows; r > 0; --r, d += dStep, s += sStep) {
    const V a = pick(ld(s), ld(d)), b = pick(ld(s + o1), ld(d + o1));
    const V c = pick(ld(s + o2), ld(d + o2)), e = pick(ld(s + o3), ld(d + o3));
    st(d, a);
    st(d + o1, b);
    st(d + o2, c);
    st(d + o3, e);
  }
}

constexpr std::int64_t kShortRow = 512;
bool rows_kernel(std::uint8_t* d, std::ptrdiff_t dStep, const std::uint8_t* s, std::ptrdiff_t sStep,
                 std::ptrdiff_t n, std::ptrdiff_t rows, std::int32_t key) {
  if (n > kShortRow) return false;
  if (features().avx512bw) {
    rows_avx512(d, dStep, s, sStep, n, rows, key);
    return true;
  }
  if (n < 16 || n > 64) return false;
  rows_sse2(d, dStep, s, sStep, n, rows, key);
  return true;
}

// Ascending byte fill in microcode, the fill counterpart of rep_movsb.
inline void rep_stosb(std::uint8_t* d, std::uint8_t v, std::size_t n) {
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(v) : "memory");
}

// n >= 16; shorter fills are inline in the header.
void fill_run(std::uint8_t* d, std::uint8_t v, std::ptrdiff_t n) {
  const V p = _mm_set1_epi8(static_cast<char>(v));
  if (n >= kStringMin && features().fastStrings) {
    rep_stosb(d, v, static_cast<std::size_t>(n));
    return;
  }
  st(d, p);
  st(d + n - 16, p);
  for (std::ptrdiff_t i = 16 - static_cast<std::ptrdiff_t>(addr(d) & 15); i < n - 16; i += 16)
    sta(d + i, p);
}

#else  // no SSE2: the plain loops

void fill_run(std::uint8_t* d, std::uint8_t v, std::ptrdiff_t n) {
  std::memset(d, v, static_cast<std::size_t>(n));
}

bool rows_kernel(std::uint8_t*, std::ptrdiff_t, const std::uint8_t*, std::ptrdiff_t, std::ptrdiff_t,
                 std::ptrdiff_t, std::int32_t) {
  return false;
}

void move_small(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  std::memmove(d, s, static_cast<std::size_t>(n));
}
void move_up(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) { move_small(d, s, n); }
void move_down(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) { move_small(d, s, n); }
void forward_apart(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n) {
  copy_bytes_forward_ref(d, s, n);
}
void forward_repeat(std::uint8_t* d, const std::uint8_t* s, std::ptrdiff_t n, std::ptrdiff_t) {
  copy_bytes_forward_ref(d, s, n);
}
void select_run(std::uint8_t* t, const std::uint8_t* s, std::ptrdiff_t n, std::uint8_t k, bool,
                bool, bool) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (s[i] != k) t[i] = s[i];
}

#endif

// The kernel entry for the 64-bit geometry of the rectangle copies: the rectangles they hand
// over are parts of buffers, so each figure fits the address width.
bool rows_fast(std::uint8_t* d, std::int64_t dStep, const std::uint8_t* s, std::int64_t sStep,
               std::int64_t n, std::int64_t rows, std::int32_t key) {
  return rows_kernel(d, static_cast<std::ptrdiff_t>(dStep), s, static_cast<std::ptrdiff_t>(sStep),
                     static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(rows), key);
}

// Lowest and one past the highest byte of a block of rows.
struct Span {
  Addr lo, hi;
};
Span span(const std::uint8_t* base, std::int64_t step, std::int64_t n, std::int64_t rows) {
  const std::int64_t last = (rows - 1) * step;
  const Addr b = addr(base);
  return Span{b + static_cast<Addr>(last < 0 ? last : 0),
              b + static_cast<Addr>(last > 0 ? last : 0) + static_cast<Addr>(n)};
}
bool apart(const std::uint8_t* d, std::int64_t dStep, const std::uint8_t* s, std::int64_t sStep,
           std::int64_t n, std::int64_t rows) {
  const Span a = span(d, dStep, n, rows), b = span(s, sStep, n, rows);
  return a.hi <= b.lo || b.hi <= a.lo;
}

// A block whose rows follow each other in memory in both buffers, bottom-up or top-down, and
// which the other block does not touch: its bytes are independent, so it goes as one run from
// its lowest row. Returns false when that does not apply.
template <class Run>
bool as_one_run(std::uint8_t* d, std::int64_t dStep, const std::uint8_t* s, std::int64_t sStep,
                std::int64_t n, std::int64_t rows, Run run) {
  if (rows == 1 || dStep != sStep || (dStep != n && dStep != -n)) return false;
  if (!apart(d, dStep, s, sStep, n, rows)) return false;
  const std::int64_t low = dStep < 0 ? (rows - 1) * dStep : 0;
  run(d + low, s + low, n * rows);
  return true;
}

}  // namespace

void copy_kernels_limit(CopyPaths paths) {
#if defined(__SSE2__)
  g_paths = paths;
#else
  (void)paths;
#endif
}

WideKernels wide_kernels() {
#if defined(__SSE2__)
  const Features& f = features();
  return WideKernels{f.avx2, f.avx512bw, f.avx512vbmi};
#else
  return WideKernels{false, false, false};
#endif
}

void move_bytes(std::uint8_t* d, const std::uint8_t* s, std::int64_t n64) {
  if (n64 <= 0 || d == s) return;
  const auto n = static_cast<std::ptrdiff_t>(n64);
  if (n <= 64) {
    move_small(d, s, n);
    return;
  }
  const Addr da = addr(d), sa = addr(s), un = static_cast<Addr>(n);
#if defined(__SSE2__)
  // Apart only: close overlaps send the string copy down its slow path.
  if (n >= kStringMin && features().fastStrings && (da >= sa + un || sa >= da + un)) {
    rep_movsb(d, s, static_cast<std::size_t>(n));
    return;
  }
#endif
  if (da < sa && da + un > sa) {
    move_up(d, s, n);
  } else if (da > sa && da < sa + un) {
    move_down(d, s, n);
  } else {
    // Apart: ascending stores just behind the loads of the same address modulo 4096 make
    // the loads wait for them; descending, the roles turn round.
    const Addr ahead = (da - sa) & 4095;
    if (ahead != 0 && ahead < 2048)
      move_down(d, s, n);
    else
      move_up(d, s, n);
  }
}

void fill_bytes_long(std::uint8_t* dst, std::uint8_t value, std::int64_t n) {
  fill_run(dst, value, static_cast<std::ptrdiff_t>(n));
}

void fill_bytes_ref(std::uint8_t* dst, std::uint8_t value, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = value;
}

void copy_bytes_forward_ref(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) dst[i] = src[i];
}

void copy_bytes_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  if (n <= 0) return;
  if (!forward_hazard(dst, src, n)) {
    if (n <= 64 && dst != src)
      move_small(dst, src, static_cast<std::ptrdiff_t>(n));
    else
      move_bytes(dst, src, n);
    return;
  }
  const auto k = static_cast<std::ptrdiff_t>(addr(dst) - addr(src));
  if (k >= 16)
    forward_apart(dst, src, static_cast<std::ptrdiff_t>(n));
  else
    forward_repeat(dst, src, static_cast<std::ptrdiff_t>(n), k);
}

void copy_words_forward_ref(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) store32(dst + 4 * i, load32(src + 4 * i));
}

void copy_words_forward(std::uint8_t* dst, const std::uint8_t* src, std::int64_t n) {
  if (n <= 0) return;
  if (!forward_hazard(dst, src, 4 * n)) {
    move_bytes(dst, src, 4 * n);
    return;
  }
  // Sixteen bytes apart or more, a vector reads only whole words already written; closer, the
  // words overlap their own source.
  if (addr(dst) - addr(src) >= 16)
    forward_apart(dst, src, static_cast<std::ptrdiff_t>(4 * n));
  else
    copy_words_forward_ref(dst, src, n);
}

void copy_bytes_keyed_ref(std::uint8_t* t, const std::uint8_t* s, std::int64_t n,
                          std::int32_t key) {
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint8_t v = s[i];
    if (key < 0 || v != key) t[i] = v;
  }
}

void copy_bytes_keyed(std::uint8_t* t, const std::uint8_t* s, std::int64_t n, std::int32_t key) {
  if (key < 0 || key > 255) {
    copy_bytes_forward(t, s, n);
    return;
  }
  if (n <= 0) return;
  const Addr ta = addr(t), sa = addr(s);
  // Target 1 to 15 bytes after the source, inside it: the plain loop reads back bytes it
  // wrote within the same vector.
  if (ta > sa && ta - sa < 16 && forward_hazard(t, s, n)) {
    copy_bytes_keyed_ref(t, s, n, key);
    return;
  }
  // Target less than 64 bytes after the source, inside it: a block of 64 would be read
  // before bytes it depends on were written.
  const bool wide = !(ta > sa && ta - sa < 64 && forward_hazard(t, s, n));
  // Target below the source and overlapping it by less than a vector: the last partial block,
  // redone as a vector, would read source bytes already overwritten.
  const bool tailVector = !(ta < sa && sa - ta < 16 && ta + static_cast<Addr>(n) > sa);
  const Addr un = static_cast<Addr>(n);
  const bool apart = ta >= sa + un || sa >= ta + un;
  select_run(t, s, static_cast<std::ptrdiff_t>(n), static_cast<std::uint8_t>(key), wide, tailVector,
             apart);
}

void copy_rect_bytes_ref(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                         std::int64_t sStep, std::int64_t n, std::int64_t rows) {
  for (std::int64_t r = 0; r < rows; ++r)
    copy_bytes_forward_ref(dst + r * dStep, src + r * sStep, n);
}

void copy_rect_bytes(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                     std::int64_t sStep, std::int64_t n, std::int64_t rows) {
  if (n <= 0 || rows <= 0) return;
  if (as_one_run(dst, dStep, src, sStep, n, rows, move_bytes)) return;
  if (apart(dst, dStep, src, sStep, n, rows) && rows_fast(dst, dStep, src, sStep, n, rows, -1))
    return;
  for (std::int64_t r = 0; r < rows; ++r, dst += dStep, src += sStep)
    copy_bytes_forward(dst, src, n);
}

void copy_rect_words_ref(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                         std::int64_t sStep, std::int64_t words, std::int64_t rows) {
  for (std::int64_t r = 0; r < rows; ++r)
    copy_words_forward_ref(dst + r * dStep, src + r * sStep, words);
}

void copy_rect_words(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                     std::int64_t sStep, std::int64_t words, std::int64_t rows) {
  if (words <= 0 || rows <= 0) return;
  if (as_one_run(dst, dStep, src, sStep, 4 * words, rows, move_bytes)) return;
  for (std::int64_t r = 0; r < rows; ++r, dst += dStep, src += sStep)
    copy_words_forward(dst, src, words);
}

void copy_rect_keyed_ref(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                         std::int64_t sStep, std::int64_t n, std::int64_t rows, std::int32_t key) {
  for (std::int64_t r = 0; r < rows; ++r)
    copy_bytes_keyed_ref(dst + r * dStep, src + r * sStep, n, key);
}

void copy_rect_keyed(std::uint8_t* dst, std::int64_t dStep, const std::uint8_t* src,
                     std::int64_t sStep, std::int64_t n, std::int64_t rows, std::int32_t key) {
  if (n <= 0 || rows <= 0) return;
  auto run = [key](std::uint8_t* d, const std::uint8_t* s, std::int64_t m) {
    copy_bytes_keyed(d, s, m, key);
  };
  if (as_one_run(dst, dStep, src, sStep, n, rows, run)) return;
  if (key >= 0 && key <= 255 && apart(dst, dStep, src, sStep, n, rows) &&
      rows_fast(dst, dStep, src, sStep, n, rows, key))
    return;
  for (std::int64_t r = 0; r < rows; ++r, dst += dStep, src += sStep)
    copy_bytes_keyed(dst, src, n, key);
}

void copy_rows_apart(std::uint8_t* dst, std::ptrdiff_t dStep, const std::uint8_t* src,
                     std::ptrdiff_t sStep, std::ptrdiff_t n, std::ptrdiff_t rows,
                     std::int32_t key) {
  if (n <= 0 || rows <= 0) return;
  if (key > 255) key = -1;  // a key no byte can equal
  if (rows_kernel(dst, dStep, src, sStep, n, rows, key)) return;
  for (; rows > 0; --rows, dst += dStep, src += sStep) {
    if (key < 0)
      copy_bytes_forward(dst, src, n);
    else
      copy_bytes_keyed(dst, src, n, key);
  }
}

}  // namespace vsk
