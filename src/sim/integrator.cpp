// The gravity integrator with finite propagation speed.
//
// Body i is pulled towards the position body j had when the pull now arriving at i left it. That
// retarded position comes from a quadratic through j's positions now, one step ago and two
// steps ago, evaluated at the light time (delay) of the previous step; with c = 0 the pull is
// instantaneous. Velocities are never stored: every position is rebuilt from the start values
// and running sums of the velocities and accelerations (semi-implicit Euler).
//
// Every floating-point operation happens in the order the physics is written, so results are
// identical bit for bit at any optimisation level and in every compiled form of the step:
//   - the set-up runs once per run and is plain scalar code;
//   - the step runs as lanes of W bodies (AVX2: 4, SSE2: 2, scalar: 1). For each pulling body j
//     the pulled bodies i are a unit-stride column of the transposed pair tables. Each ax(i)
//     still accumulates its terms in ascending j. Lanes that hold no pair (the diagonal i = j,
//     slots above nstars) compute on safe stand-in values, so stale slot contents never raise
//     a floating-point flag, and their stored values are put back unchanged;
//   - in the differences, the lower triangle is the negated upper one. Lanes of i > j compute
//     it as -((x(i) - x(j)) + ...), exactly the negation of the upper element.
#include "sim/integrator.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/errors.h"
#include "platform/fpfaults.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRAVEK5_X86_64 1
#if !defined(__clang__)
#define TRAVEK5_AVX2_STEP 1  // compiled for AVX2 through #pragma GCC target below
#endif
#endif

namespace travek5 {

namespace {

void checkBodies(int nstars) {
  if (nstars < 0 || nstars >= kBodySlots) raiseError(errSubscript, "number of bodies");
}

// ---------------------------------------------------------------------------------------------
// Lane operations. A mask is a vector whose lanes are all ones (selected) or all zeros;
// blend(a, b, m) takes b in the selected lanes and a elsewhere. Comparisons are quiet: they
// raise no flag on any value.

struct ScalarLanes {
  using V = double;
  static constexpr int W = 1;
  static uint64_t u(V v) { return std::bit_cast<uint64_t>(v); }
  static V d(uint64_t u) { return std::bit_cast<double>(u); }
  static V load(const double* p) { return *p; }
  static V loadu(const double* p) { return *p; }
  static void store(double* p, V v) { *p = v; }
  static V set1(double v) { return v; }
  static V lanes(int first) { return static_cast<double>(first); }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V div(V a, V b) { return a / b; }
  static V sqrt(V a) { return std::sqrt(a); }
  static V andv(V a, V b) { return d(u(a) & u(b)); }
  static V orv(V a, V b) { return d(u(a) | u(b)); }
  static V xorv(V a, V b) { return d(u(a) ^ u(b)); }
  static V blend(V a, V b, V m) { return u(m) != 0 ? b : a; }
  static V mask(bool on) { return d(on ? ~uint64_t{0} : 0); }
  // Only ever applied to small whole numbers.
  static V lt(V a, V b) { return mask(a < b); }
  static V gt(V a, V b) { return mask(a > b); }
  static V ne(V a, V b) { return mask(a != b); }
  static V eqZero(V a) { return mask((u(a) << 1) == 0); }
  // Infinite or NaN (an exponent of all ones).
  static V nonFinite(V a) { return mask((u(a) & 0x7FF0000000000000u) == 0x7FF0000000000000u); }
  static bool any(V m) { return u(m) != 0; }
  static void transpose(V*) {}
};

#if defined(TRAVEK5_X86_64)
struct Sse2Lanes {
  using V = __m128d;
  static constexpr int W = 2;
  static V load(const double* p) { return _mm_load_pd(p); }
  static V loadu(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_store_pd(p, v); }
  static V set1(double v) { return _mm_set1_pd(v); }
  static V lanes(int first) { return _mm_setr_pd(first, first + 1); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V div(V a, V b) { return _mm_div_pd(a, b); }
  static V sqrt(V a) { return _mm_sqrt_pd(a); }
  static V andv(V a, V b) { return _mm_and_pd(a, b); }
  static V orv(V a, V b) { return _mm_or_pd(a, b); }
  static V xorv(V a, V b) { return _mm_xor_pd(a, b); }
  static V blend(V a, V b, V m) { return _mm_or_pd(_mm_and_pd(m, b), _mm_andnot_pd(m, a)); }
  static V lt(V a, V b) { return _mm_cmplt_pd(a, b); }
  static V gt(V a, V b) { return _mm_cmplt_pd(b, a); }
  static V ne(V a, V b) { return _mm_cmpneq_pd(a, b); }
  static V eqZero(V a) {
    const __m128i twice = _mm_slli_epi64(_mm_castpd_si128(a), 1);  // drops the sign
    const __m128i z32 = _mm_cmpeq_epi32(twice, _mm_setzero_si128());
    return _mm_castsi128_pd(_mm_and_si128(z32, _mm_shuffle_epi32(z32, 0xB1)));
  }
  static V nonFinite(V a) {
    const __m128i e = _mm_set1_epi64x(0x7FF0000000000000);
    const __m128i hi = _mm_and_si128(_mm_castpd_si128(a), e);
    const __m128i m32 = _mm_cmpeq_epi32(hi, e);  // the low halves of e are zero: always equal
    return _mm_castsi128_pd(_mm_shuffle_epi32(m32, 0xF5));
  }
  static bool any(V m) { return _mm_movemask_pd(m) != 0; }
  static void transpose(V* r) {
    const V t0 = _mm_unpacklo_pd(r[0], r[1]), t1 = _mm_unpackhi_pd(r[0], r[1]);
    r[0] = t0;
    r[1] = t1;
  }
};
#endif

// ---------------------------------------------------------------------------------------------
// Lane masks for widths up to 4: lanesBelow(k) selects the lanes l < k, lanesAbove(k) the lanes
// l > k (k from -1 to 4).

alignas(32) constexpr uint64_t kMaskTable[16] = {
    ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, 0, 0, 0, 0,
    0,            0,            0,            0,            ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};

inline const double* maskLanes(int offset) { return reinterpret_cast<const double*>(kMaskTable) + offset; }
inline const double* lanesBelow(int k) { return maskLanes(4 - k); }
inline const double* lanesAbove(int k) { return maskLanes(11 - k); }

// ---------------------------------------------------------------------------------------------
// The step over lanes of S::W bodies for N bodies (nstars = N - 1). All loops have compile-time
// bounds and are unrolled, so that every lane mask and every choice between the clean and the
// masked form of a block is a constant. Returns false when a new position is not finite.
//
// Everything lives in this one function: helper functions or lambdas would not be compiled
// for the instruction set of the enclosing instantiation.

#define TRAVEK5_UNROLL _Pragma("GCC unroll 16")

using StepForm = bool (*)(Integrator&, double);
// The forms of the step for 1 to 11 bodies, indexed by nstars.
#define TRAVEK5_STEP_FORMS(S)                                                                 \
  {&stepBodies<S, 1>, &stepBodies<S, 2>, &stepBodies<S, 3>, &stepBodies<S, 4>, &stepBodies<S, 5>, \
   &stepBodies<S, 6>, &stepBodies<S, 7>, &stepBodies<S, 8>, &stepBodies<S, 9>, &stepBodies<S, 10>, \
   &stepBodies<S, 11>}


template <class S, int N>
bool stepBodies(Integrator& g, const double c) {
  using V = typename S::V;
  constexpr int W = S::W;
  constexpr int NB = (N + W - 1) / W;           // lane blocks
  constexpr int kLast = N - (NB - 1) * W;       // bodies in the last block
  constexpr bool kEdge = kLast != W;            // the last block has slots above nstars
  static_assert(kPadded % W == 0 && N >= 1 && N <= kBodySlots, "bad lane layout");
  const bool retarded = c != 0;
  const double dt = g.dt;

  const V zero = S::set1(0.0), one = S::set1(1.0), half = S::set1(0.5), sign = S::set1(-0.0);
  const V dtv = S::set1(dt), cv = S::set1(c);
  // Slots of the last block that hold bodies of the run.
  const V lastValid = S::loadu(lanesBelow(kLast));

  // Per-body array blocks: a load gives 0 in the slots above nstars, a store leaves them as
  // they are (macros, not lambdas, for the reason above).
#define TRAVEK5_BODY(a, b) \
  (kEdge && (b) == NB - 1 ? S::andv(S::load((a) + (b) * W), lastValid) : S::load((a) + (b) * W))
#define TRAVEK5_STORE_BODY(a, b, v)                                                          \
  S::store((a) + (b) * W, kEdge && (b) == NB - 1 ? S::blend(S::load((a) + (b) * W), (v), lastValid) \
                                                 : (v))

  const double* const asum[3] = {g.asumx, g.asumy, g.asumz};
  const double* const asumprev[3] = {g.asumprevx, g.asumprevy, g.asumprevz};
  const double* const minus2v[3] = {g.minus2vx, g.minus2vy, g.minus2vz};
  double* const diffT[3] = {g.dxT, g.dyT, g.dzT};

  // 1. Forces. Of the retarded difference
  //   (((-3 asum(j) + asumprev(j)) dt + minus2v(j)) + (asum(j) - asumprev(j)) tau) h + dx(i, j)
  // the terms r0 = (-3 asum(j) + asumprev(j)) dt + minus2v(j) and r1 = asum(j) - asumprev(j)
  // depend on the pulling body only.
  alignas(32) double r0[3][kPadded], r1[3][kPadded];
  if (retarded) {
    const V minus3 = S::set1(-3.0);
    TRAVEK5_UNROLL
    for (int a = 0; a < 3; ++a) {
      TRAVEK5_UNROLL
      for (int b = 0; b < NB; ++b) {
        const V s = TRAVEK5_BODY(asum[a], b), sp = TRAVEK5_BODY(asumprev[a], b);
        S::store(r0[a] + b * W, S::add(S::mul(S::add(S::mul(minus3, s), sp), dtv), TRAVEK5_BODY(minus2v[a], b)));
        S::store(r1[a] + b * W, S::sub(s, sp));
      }
    }
  }

  V acc[3][NB];
  TRAVEK5_UNROLL
  for (int b = 0; b < NB; ++b) acc[0][b] = acc[1][b] = acc[2][b] = zero;
  TRAVEK5_UNROLL
  for (int j = 0; j < N; ++j) {
    const V gmj = S::set1(g.gm[j]);
    TRAVEK5_UNROLL
    for (int b = 0; b < NB; ++b) {
      const int at = j * kPadded + b * W;
      // A lane holds a pair unless it is the diagonal or a slot above nstars.
      const bool diag = j / W == b;
      const bool edge = kEdge && b == NB - 1;
      if (W == 1 && diag) continue;  // a block of the diagonal alone
      const bool clean = !diag && !edge;
      V m = edge ? lastValid : S::loadu(lanesBelow(W));
      if (diag) m = S::andv(m, S::orv(S::loadu(lanesBelow(j - b * W)), S::loadu(lanesAbove(j - b * W))));
      V dx = S::load(g.dxT + at), dy = S::load(g.dyT + at), dz = S::load(g.dzT + at);
      if (!clean) {
        dx = S::blend(one, dx, m);
        dy = S::blend(one, dy, m);
        dz = S::blend(one, dz, m);
      }
      V rx = dx, ry = dy, rz = dz;
      if (retarded) {
        V tau = S::load(g.delayT + at);
        if (!clean) tau = S::andv(tau, m);
        const V h = S::mul(tau, half);
        rx = S::add(S::mul(S::add(S::set1(r0[0][j]), S::mul(S::set1(r1[0][j]), tau)), h), dx);
        ry = S::add(S::mul(S::add(S::set1(r0[1][j]), S::mul(S::set1(r1[1][j]), tau)), h), dy);
        rz = S::add(S::mul(S::add(S::set1(r0[2][j]), S::mul(S::set1(r1[2][j]), tau)), h), dz);
      }
      const V r2 = S::add(S::add(S::mul(rx, rx), S::mul(ry, ry)), S::mul(rz, rz));
      const V d = S::sqrt(r2);
      const V d3 = S::mul(r2, d);
      const V delay = retarded ? S::div(d, cv) : zero;
      V f = S::div(gmj, d3);
      if (!clean) f = S::andv(f, m);  // adds +0, which leaves every sum as it is
      acc[0][b] = S::add(S::mul(f, rx), acc[0][b]);
      acc[1][b] = S::add(S::mul(f, ry), acc[1][b]);
      acc[2][b] = S::add(S::mul(f, rz), acc[2][b]);
      if (clean) {
        S::store(g.dxrT + at, rx);
        S::store(g.dyrT + at, ry);
        S::store(g.dzrT + at, rz);
        S::store(g.delayT + at, delay);
      } else {
        S::store(g.dxrT + at, S::blend(S::load(g.dxrT + at), rx, m));
        S::store(g.dyrT + at, S::blend(S::load(g.dyrT + at), ry, m));
        S::store(g.dzrT + at, S::blend(S::load(g.dzrT + at), rz, m));
        S::store(g.delayT + at, S::blend(S::load(g.delayT + at), delay, m));
      }
    }
  }

  // 2. Update of the sums and the position history.
  double* const accel[3] = {g.ax, g.ay, g.az};
  double* const asumw[3] = {g.asumx, g.asumy, g.asumz};
  double* const asumprevw[3] = {g.asumprevx, g.asumprevy, g.asumprevz};
  double* const vsum[3] = {g.vsumx, g.vsumy, g.vsumz};
  double* const wsum[3] = {g.wsumx, g.wsumy, g.wsumz};
  const double* const start[3] = {g.x, g.y, g.z};
  const double* const vel[3] = {g.vx, g.vy, g.vz};
  double* const t0[3] = {g.xt0, g.yt0, g.zt0};
  double* const t1[3] = {g.xt1, g.yt1, g.zt1};
  double* const t2[3] = {g.xt2, g.yt2, g.zt2};
  V bad = zero;
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    TRAVEK5_UNROLL
    for (int b = 0; b < NB; ++b) {
      const V s = TRAVEK5_BODY(asumw[a], b);
      const V s1 = S::add(s, acc[a][b]);
      const V vs1 = S::add(TRAVEK5_BODY(vsum[a], b), TRAVEK5_BODY(vel[a], b));
      const V ws1 = S::add(TRAVEK5_BODY(wsum[a], b), s1);
      const V p0 = S::add(S::mul(dtv, S::add(S::mul(dtv, ws1), vs1)), TRAVEK5_BODY(start[a], b));
      TRAVEK5_STORE_BODY(accel[a], b, acc[a][b]);
      TRAVEK5_STORE_BODY(asumprevw[a], b, s);
      TRAVEK5_STORE_BODY(asumw[a], b, s1);
      TRAVEK5_STORE_BODY(vsum[a], b, vs1);
      TRAVEK5_STORE_BODY(wsum[a], b, ws1);
      TRAVEK5_STORE_BODY(t2[a], b, S::load(t1[a] + b * W));
      TRAVEK5_STORE_BODY(t1[a], b, S::load(t0[a] + b * W));
      TRAVEK5_STORE_BODY(t0[a], b, p0);
      const V nonFinite = S::nonFinite(p0);
      bad = S::orv(bad, kEdge && b == NB - 1 ? S::andv(nonFinite, lastValid) : nonFinite);
    }
  }

  // 3. Differences from the sums. Row j of a transposed table is dx(., j); its lanes i < j are
  // the upper elements (x(j) - x(i)) + dt ((vsum(j) - vsum(i)) + (wsum(j) - wsum(i)) dt), its
  // lanes i > j the negated upper elements of row i. The upper elements are computed block by
  // block (W rows by W lanes) and each block is transposed and negated into its mirror block.
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    V pi[NB], vi[NB], wi[NB];
    TRAVEK5_UNROLL
    for (int b = 0; b < NB; ++b) {
      pi[b] = TRAVEK5_BODY(start[a], b);
      vi[b] = TRAVEK5_BODY(vsum[a], b);
      wi[b] = TRAVEK5_BODY(wsum[a], b);
    }
    double* const table = diffT[a];
    TRAVEK5_UNROLL
    for (int rb = 0; rb < NB; ++rb) {      // block of rows j
      TRAVEK5_UNROLL
      for (int lb = 0; lb <= rb; ++lb) {   // block of lanes i
        if (W == 1 && lb == rb) continue;  // the diagonal alone
        V r[W];
        TRAVEK5_UNROLL
        for (int k = 0; k < W; ++k) {
          const int j = rb * W + k;
          if (j < N && (lb < rb || k > 0)) {
            const V pj = S::set1(start[a][j]), vj = S::set1(vsum[a][j]), wj = S::set1(wsum[a][j]);
            r[k] = S::add(S::sub(pj, pi[lb]),
                          S::mul(dtv, S::add(S::sub(vj, vi[lb]), S::mul(S::sub(wj, wi[lb]), dtv))));
          } else {
            r[k] = zero;
          }
        }
        if (lb < rb) {
          // Every lane of this block is an upper element; the lanes of the mirror block that
          // are slots above nstars keep their contents.
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) {
            if (rb * W + k < N) S::store(table + (rb * W + k) * kPadded + lb * W, r[k]);
          }
          S::transpose(r);
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) {
            double* const out = table + (lb * W + k) * kPadded + rb * W;
            const V v = S::xorv(r[k], sign);
            S::store(out, kEdge && rb == NB - 1 ? S::blend(S::load(out), v, lastValid) : v);
          }
        } else {
          // A block on the diagonal: row k takes its upper lanes (below k) from r[k] and its
          // lower lanes from the negated transpose; its diagonal lane and the slots above
          // nstars keep their contents.
          V t[W];
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) t[k] = r[k];
          S::transpose(t);
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) {
            const int j = rb * W + k;
            if (j >= N) continue;
            double* const out = table + j * kPadded + rb * W;
            const V below = S::loadu(lanesBelow(k));
            const V above = S::loadu(lanesAbove(k));
            const V v = S::blend(S::xorv(t[k], sign), r[k], below);
            const V write = rb == NB - 1 && kEdge ? S::andv(S::orv(below, above), lastValid) : S::orv(below, above);
            S::store(out, S::blend(S::load(out), v, write));
          }
        }
      }
    }
  }
#undef TRAVEK5_BODY
#undef TRAVEK5_STORE_BODY
  return !S::any(bad);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AVX2: the same step on 4 lanes, compiled for AVX2 whatever the rest of the program targets;
// run only where the processor has it.

#if defined(TRAVEK5_AVX2_STEP)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {
struct Avx2Lanes {
  using V = __m256d;
  static constexpr int W = 4;
  static V load(const double* p) { return _mm256_load_pd(p); }
  static V loadu(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V v) { _mm256_store_pd(p, v); }
  static V set1(double v) { return _mm256_set1_pd(v); }
  static V lanes(int first) { return _mm256_setr_pd(first, first + 1, first + 2, first + 3); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V andv(V a, V b) { return _mm256_and_pd(a, b); }
  static V orv(V a, V b) { return _mm256_or_pd(a, b); }
  static V xorv(V a, V b) { return _mm256_xor_pd(a, b); }
  static V blend(V a, V b, V m) { return _mm256_blendv_pd(a, b, m); }
  static V lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static V gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static V ne(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_OQ); }
  static V eqZero(V a) {
    const __m256i twice = _mm256_slli_epi64(_mm256_castpd_si256(a), 1);  // drops the sign
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(twice, _mm256_setzero_si256()));
  }
  static V nonFinite(V a) {
    const __m256i e = _mm256_set1_epi64x(0x7FF0000000000000);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(a), e), e));
  }
  static bool any(V m) { return _mm256_movemask_pd(m) != 0; }
  static void transpose(V* r) {
    const V t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const V t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
    r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
};
}  // namespace
template bool stepBodies<Avx2Lanes, 1>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 2>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 3>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 4>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 5>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 6>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 7>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 8>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 9>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 10>(Integrator&, double);
template bool stepBodies<Avx2Lanes, 11>(Integrator&, double);
namespace {
constexpr StepForm kAvx2Forms[kBodySlots] = TRAVEK5_STEP_FORMS(Avx2Lanes);
}  // namespace
#pragma GCC pop_options
#endif

// ---------------------------------------------------------------------------------------------

bool Integrator::pathAvailable(Path path) {
  switch (path) {
    case Path::Avx2:
#if defined(TRAVEK5_AVX2_STEP)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case Path::Sse2:
#if defined(TRAVEK5_X86_64)
      return true;
#else
      return false;
#endif
    case Path::Scalar:
      return true;
  }
  return false;
}

Integrator::Path Integrator::fastestPath() {
  if (pathAvailable(Path::Avx2)) return Path::Avx2;
  if (pathAvailable(Path::Sse2)) return Path::Sse2;
  return Path::Scalar;
}

bool Integrator::selectPath(Path path) {
  if (!pathAvailable(path)) return false;
  path_ = path;
  return true;
}

void Integrator::setup(int nstars, double gconst, const double* mass, double tdelta, double c) {
  checkBodies(nstars);
  clearFloatingPointFaults();
  const int n = nstars;
  // 1, 2.
  for (int i = 0; i <= n; ++i) {
    gm[i] = gconst * mass[i];
    xt0[i] = x[i];
    yt0[i] = y[i];
    zt0[i] = z[i];
    ax0[i] = 0;
    ay0[i] = 0;
    az0[i] = 0;
    axprev[i] = 0;
    ayprev[i] = 0;
    azprev[i] = 0;
  }
  dt = tdelta;
  // 3. Instantaneous differences and the first delays.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      dx(i, j) = x[j] - x[i];
      dy(i, j) = y[j] - y[i];
      dz(i, j) = z[j] - z[i];
      const double d = std::sqrt(dx(i, j) * dx(i, j) + dy(i, j) * dy(i, j) + dz(i, j) * dz(i, j));
      delay(i, j) = c != 0 ? d / c : 0;
    }
  }
  // 4. Start acceleration (instantaneous pull, d^3 = r^2 d as in the step), velocity and
  // position one step before the start.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double r2 = dx(i, j) * dx(i, j) + dy(i, j) * dy(i, j) + dz(i, j) * dz(i, j);
      const double d = std::sqrt(r2);
      const double f = gm[j] / (r2 * d);
      ax0[i] = ax0[i] + f * dx(i, j);
      ay0[i] = ay0[i] + f * dy(i, j);
      az0[i] = az0[i] + f * dz(i, j);
    }
    vxt1[i] = vx[i] - ax0[i] * dt;
    vyt1[i] = vy[i] - ay0[i] * dt;
    vzt1[i] = vz[i] - az0[i] * dt;
    xt1[i] = x[i] - dt * (vx[i] - ax0[i] * dt);
    yt1[i] = y[i] - dt * (vy[i] - ay0[i] * dt);
    zt1[i] = z[i] - dt * (vz[i] - az0[i] * dt);
  }
  // 5. Acceleration one step before the start, from the differences of that time; velocity
  // and position two steps before the start.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double px = dx(i, j) - dt * ((vx[j] - vx[i]) - dt * (ax0[j] - ax0[i]));
      const double py = dy(i, j) - dt * ((vy[j] - vy[i]) - dt * (ay0[j] - ay0[i]));
      const double pz = dz(i, j) - dt * ((vz[j] - vz[i]) - dt * (az0[j] - az0[i]));
      const double r2 = px * px + py * py + pz * pz;
      const double d = std::sqrt(r2);
      const double f = gm[j] / (r2 * d);
      axprev[i] = axprev[i] + f * px;
      ayprev[i] = ayprev[i] + f * py;
      azprev[i] = azprev[i] + f * pz;
    }
    vxt2[i] = vx[i] - (ax0[i] + axprev[i]) * dt;
    vyt2[i] = vy[i] - (ay0[i] + ayprev[i]) * dt;
    vzt2[i] = vz[i] - (az0[i] + azprev[i]) * dt;
    xt2[i] = x[i] - dt * (2 * vx[i] - dt * (2 * ax0[i] + axprev[i]));
    yt2[i] = y[i] - dt * (2 * vy[i] - dt * (2 * ay0[i] + ayprev[i]));
    zt2[i] = z[i] - dt * (2 * vz[i] - dt * (2 * az0[i] + azprev[i]));
  }
  // 7. Light time: ten passes, each pair starting from the delay of the previous pass, with
  // j's motion from its velocities one and two steps before the start.
  for (int pass = 0; pass < 10; ++pass) {
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        if (j == i) continue;
        const double tau = delay(i, j);
        const double h = tau / 2;
        dxr(i, j) = (-3 * vxt1[j] + vxt2[j] + tau / dt * (vxt1[j] - vxt2[j])) * h + dx(i, j);
        dyr(i, j) = (-3 * vyt1[j] + vyt2[j] + tau / dt * (vyt1[j] - vyt2[j])) * h + dy(i, j);
        dzr(i, j) = (-3 * vzt1[j] + vzt2[j] + tau / dt * (vzt1[j] - vzt2[j])) * h + dz(i, j);
        const double d =
            std::sqrt(dxr(i, j) * dxr(i, j) + dyr(i, j) * dyr(i, j) + dzr(i, j) * dzr(i, j));
        delay(i, j) = c != 0 ? d / c : 0;
      }
    }
  }
  // 8. Sums.
  for (int i = 0; i <= n; ++i) {
    vsumx[i] = 0;
    vsumy[i] = 0;
    vsumz[i] = 0;
    wsumx[i] = 0;
    wsumy[i] = 0;
    wsumz[i] = 0;
    asumx[i] = 0;
    asumy[i] = 0;
    asumz[i] = 0;
    asumprevx[i] = -ax0[i];
    asumprevy[i] = -ay0[i];
    asumprevz[i] = -az0[i];
    minus2vx[i] = -2 * vx[i];
    minus2vy[i] = -2 * vy[i];
    minus2vz[i] = -2 * vz[i];
  }
  // 9. Differences from the sums (all 0 here), the lower triangle by antisymmetry.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (i < j) {
        dx(i, j) = (x[j] - x[i]) + dt * ((vsumx[j] - vsumx[i]) + (wsumx[j] - wsumx[i]) * dt);
        dy(i, j) = (y[j] - y[i]) + dt * ((vsumy[j] - vsumy[i]) + (wsumy[j] - wsumy[i]) * dt);
        dz(i, j) = (z[j] - z[i]) + dt * ((vsumz[j] - vsumz[i]) + (wsumz[j] - wsumz[i]) * dt);
      } else if (j < i) {
        dx(i, j) = -dx(j, i);
        dy(i, j) = -dy(j, i);
        dz(i, j) = -dz(j, i);
      }
    }
  }
  raiseOnFloatingPointFault();
}

void Integrator::step(int nstars, double c) {
  checkBodies(nstars);
  StepForm form = nullptr;
  switch (path_) {
#if defined(TRAVEK5_AVX2_STEP)
    case Path::Avx2:
      form = kAvx2Forms[nstars];
      break;
#endif
#if defined(TRAVEK5_X86_64)
    case Path::Sse2: {
      static constexpr StepForm kForms[kBodySlots] = TRAVEK5_STEP_FORMS(Sse2Lanes);
      form = kForms[nstars];
      break;
    }
#endif
    default: {
      static constexpr StepForm kForms[kBodySlots] = TRAVEK5_STEP_FORMS(ScalarLanes);
      form = kForms[nstars];
      break;
    }
  }
  const bool finite = form(*this, c);
  raiseOnFloatingPointFault();
  // A NaN carried in from outside (a damaged snapshot) raises no flag; it must not go on silently.
  if (!finite) raiseError(errOverflow);
}

}  // namespace travek5
