// SPDX-License-Identifier: GPL-3.0-or-later
// The gravity integrator with finite propagation speed.
//
// Body i is pulled towards the position body j had when the pull now arriving at i left it. That
// retarded position comes from a quadratic through j's positions now, one step ago and two
// steps ago, evaluated at the light time (delay) of the previous step; with c = 0 the pull is
// instantaneous. Velocities are never stored: every position is rebuilt from the start values
// and running sums of the velocities and accelerations (semi-implicit Euler).
//
// Every floating-point operation happens in the order the physics is written, so results are
// identical bit for bit at any optimisation level and in both compiled forms of the step:
//   - the set-up runs once per run and is plain scalar code;
//   - the portable step is the plain double loop over pairs;
//   - the AVX2 step works on lanes of 4 pulled bodies i for one pulling body j, a unit-stride
//     column of the transposed pair tables. Each ax(i) still accumulates its terms in ascending
//     j. Lanes that hold no pair (the diagonal i = j, slots above nstars) compute on safe
//     stand-in values, so whatever those slots hold never raises a floating-point flag, and
//     they are stored back unchanged (except that with c = 0 the retarded tables take the
//     diagonal of the instantaneous ones, as they are copied whole). The lower triangle of the
//     differences is the negated upper one, moved there by 4 x 4 transposes.
#include "sim/integrator.h"

#include <cmath>
#include <cstdint>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "sim/relativity.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define TRAVEK5_AVX2_STEP 1  // compiled for AVX2 through #pragma GCC target below
#endif

namespace travek5 {

namespace {

void checkBodies(int nstars) {
  if (nstars < 0 || nstars >= kBodySlots) raiseError(errSubscript, "number of bodies");
}

// Differences of the positions from the sums (x(j) - x(i) + dt ((vsum(j) - vsum(i)) +
// (wsum(j) - wsum(i)) dt)), the lower triangle by antisymmetry.
inline void differencesFromSums(IntegratorState& g, const int n) {
  const double dt = g.dt;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (i < j) {
        g.dx(i, j) =
            (g.x[j] - g.x[i]) + dt * ((g.vsumx[j] - g.vsumx[i]) + (g.wsumx[j] - g.wsumx[i]) * dt);
        g.dy(i, j) =
            (g.y[j] - g.y[i]) + dt * ((g.vsumy[j] - g.vsumy[i]) + (g.wsumy[j] - g.wsumy[i]) * dt);
        g.dz(i, j) =
            (g.z[j] - g.z[i]) + dt * ((g.vsumz[j] - g.vsumz[i]) + (g.wsumz[j] - g.wsumz[i]) * dt);
      } else if (j < i) {
        g.dx(i, j) = -g.dx(j, i);
        g.dy(i, j) = -g.dy(j, i);
        g.dz(i, j) = -g.dz(j, i);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The portable step: the double loop over ordered pairs, i outer, j ascending. Returns false
// when a new position is not finite.

bool stepPortable(IntegratorState& g, const int n, const double c) {
  const double dt = g.dt;
  // 1. Forces from the retarded differences.
  for (int i = 0; i <= n; ++i) {
    g.ax[i] = 0;
    g.ay[i] = 0;
    g.az[i] = 0;
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      if (c == 0) {
        g.dxr(i, j) = g.dx(i, j);
        g.dyr(i, j) = g.dy(i, j);
        g.dzr(i, j) = g.dz(i, j);
      } else {
        const double tau = g.delay(i, j);
        const double h = tau / 2;
        g.dxr(i, j) = (((-3 * g.asumx[j] + g.asumprevx[j]) * dt + g.minus2vx[j]) +
                       (g.asumx[j] - g.asumprevx[j]) * tau) *
                          h +
                      g.dx(i, j);
        g.dyr(i, j) = (((-3 * g.asumy[j] + g.asumprevy[j]) * dt + g.minus2vy[j]) +
                       (g.asumy[j] - g.asumprevy[j]) * tau) *
                          h +
                      g.dy(i, j);
        g.dzr(i, j) = (((-3 * g.asumz[j] + g.asumprevz[j]) * dt + g.minus2vz[j]) +
                       (g.asumz[j] - g.asumprevz[j]) * tau) *
                          h +
                      g.dz(i, j);
      }
      const double r2 =
          g.dxr(i, j) * g.dxr(i, j) + g.dyr(i, j) * g.dyr(i, j) + g.dzr(i, j) * g.dzr(i, j);
      const double d = std::sqrt(r2);
      const double d3 = r2 * d;
      g.delay(i, j) = c != 0 ? d / c : 0;
      const double f = g.gm[j] / d3;
      g.ax[i] = f * g.dxr(i, j) + g.ax[i];
      g.ay[i] = f * g.dyr(i, j) + g.ay[i];
      g.az[i] = f * g.dzr(i, j) + g.az[i];
    }
  }
  // 2. Sums and position history.
  bool finite = true;
  for (int i = 0; i <= n; ++i) {
    g.asumprevx[i] = g.asumx[i];
    g.asumprevy[i] = g.asumy[i];
    g.asumprevz[i] = g.asumz[i];
    g.asumx[i] = g.asumx[i] + g.ax[i];
    g.vsumx[i] = g.vsumx[i] + g.vx[i];
    g.asumy[i] = g.asumy[i] + g.ay[i];
    g.vsumy[i] = g.vsumy[i] + g.vy[i];
    g.asumz[i] = g.asumz[i] + g.az[i];
    g.vsumz[i] = g.vsumz[i] + g.vz[i];
    g.wsumx[i] = g.wsumx[i] + g.asumx[i];
    g.wsumy[i] = g.wsumy[i] + g.asumy[i];
    g.wsumz[i] = g.wsumz[i] + g.asumz[i];
    g.xt2[i] = g.xt1[i];
    g.xt1[i] = g.xt0[i];
    g.yt2[i] = g.yt1[i];
    g.yt1[i] = g.yt0[i];
    g.zt2[i] = g.zt1[i];
    g.zt1[i] = g.zt0[i];
    g.xt0[i] = dt * (dt * g.wsumx[i] + g.vsumx[i]) + g.x[i];
    g.yt0[i] = dt * (dt * g.wsumy[i] + g.vsumy[i]) + g.y[i];
    g.zt0[i] = dt * (dt * g.wsumz[i] + g.vsumz[i]) + g.z[i];
    finite =
        finite && std::isfinite(g.xt0[i]) && std::isfinite(g.yt0[i]) && std::isfinite(g.zt0[i]);
  }
  // 3. Differences from the sums.
  differencesFromSums(g, n);
  return finite;
}

using StepForm = bool (*)(IntegratorState&, double);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The AVX2 step, compiled for AVX2 whatever the rest of the program targets and run only where
// the processor has it. Everything between push_options and pop_options, lambdas included, is
// compiled for AVX2.

#if defined(TRAVEK5_AVX2_STEP)
#pragma GCC push_options
#pragma GCC target("avx2")
// Instruction scheduling before register allocation (register pressure aware) interleaves the
// independent parts of each pair block a little better; it only reorders, the arithmetic of
// every value stays as written (and AVX2 alone has no fused multiply-add to contract into).
#pragma GCC optimize("schedule-insns", "sched-pressure")
namespace {

using V = __m256d;
constexpr int W = 4;  // lanes

V load(const double* p) { return _mm256_load_pd(p); }
void store(double* p, V v) { _mm256_store_pd(p, v); }
V set1(double v) { return _mm256_set1_pd(v); }
V bcast(const double* p) { return _mm256_broadcast_sd(p); }
V add(V a, V b) { return _mm256_add_pd(a, b); }
V sub(V a, V b) { return _mm256_sub_pd(a, b); }
V mul(V a, V b) { return _mm256_mul_pd(a, b); }
V div(V a, V b) { return _mm256_div_pd(a, b); }
V sqrt(V a) { return _mm256_sqrt_pd(a); }
V orv(V a, V b) { return _mm256_or_pd(a, b); }
V xorv(V a, V b) { return _mm256_xor_pd(a, b); }

// a with the lanes set in the 4-bit mask taken from b. The mask is a constant wherever the
// step uses it (its loops are unrolled), so this folds into one immediate blend.
[[gnu::always_inline]] inline V blendLanes(V a, V b, int mask) {
  switch (mask & 15) {
    case 0: return a;
    case 1: return _mm256_blend_pd(a, b, 1);
    case 2: return _mm256_blend_pd(a, b, 2);
    case 3: return _mm256_blend_pd(a, b, 3);
    case 4: return _mm256_blend_pd(a, b, 4);
    case 5: return _mm256_blend_pd(a, b, 5);
    case 6: return _mm256_blend_pd(a, b, 6);
    case 7: return _mm256_blend_pd(a, b, 7);
    case 8: return _mm256_blend_pd(a, b, 8);
    case 9: return _mm256_blend_pd(a, b, 9);
    case 10: return _mm256_blend_pd(a, b, 10);
    case 11: return _mm256_blend_pd(a, b, 11);
    case 12: return _mm256_blend_pd(a, b, 12);
    case 13: return _mm256_blend_pd(a, b, 13);
    case 14: return _mm256_blend_pd(a, b, 14);
    default: return b;
  }
}

// Infinite or NaN lanes (an exponent of all ones), as a lane mask.
V nonFinite(V a) {
  const __m256i e = _mm256_set1_epi64x(0x7FF0000000000000);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_castpd_si256(a), e), e));
}

void transpose(V (&r)[W]) {
  const V t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const V t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
  r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Keeps the compiler from moving loads and stores across this point, and makes it finish the
// sums passed in here. Placed after each pair block of the force loop, it keeps each block's
// code together: left alone, the compiler hoists loads and broadcasts of later blocks and sinks
// the accumulation of every block to the end, and then keeps most of the intermediate vectors
// on the stack. The processor overlaps the independent blocks by itself.
[[gnu::always_inline]] inline void codeBarrier(V (&sums)[3]) {
  asm volatile("" : "+x"(sums[0]), "+x"(sums[1]), "+x"(sums[2]) : : "memory");
}

#define TRAVEK5_UNROLL _Pragma("GCC unroll 16")

// The step for N bodies (nstars = N - 1). All loops have compile-time bounds and are unrolled,
// so every lane mask and every choice between the plain and the masked form of a block is a
// constant. Returns false when a new position is not finite.
template <int N, bool kRetarded>
bool stepAvx2(IntegratorState& g, const double c) {
  static_assert(N >= 1 && N <= kBodySlots && kPadded % W == 0, "bad lane layout");
  constexpr int NB = (N + W - 1) / W;      // lane blocks
  constexpr int kLast = N - (NB - 1) * W;  // bodies in the last block
  constexpr int kFull = (1 << W) - 1;
  // Lanes of block b that hold a body of the run; the others are slots above nstars.
  constexpr auto bodyLanes = [](int b) { return b == NB - 1 ? (1 << kLast) - 1 : kFull; };
  const double dt = g.dt;

  const V zero = _mm256_setzero_pd(), one = set1(1.0), half = set1(0.5), sign = set1(-0.0);
  const V dtv = set1(dt), cv = set1(c);

  // Per-body blocks: a load gives 0 in the slots above nstars, a store leaves them as they are.
  auto loadBodies = [&](const double* a, int b) {
    return blendLanes(zero, load(a + b * W), bodyLanes(b));
  };
  auto storeBodies = [&](double* a, int b, V v) {
    store(a + b * W, bodyLanes(b) == kFull ? v : blendLanes(load(a + b * W), v, bodyLanes(b)));
  };

  const double* const asum[3] = {g.asumx, g.asumy, g.asumz};
  const double* const asumprev[3] = {g.asumprevx, g.asumprevy, g.asumprevz};
  const double* const minus2v[3] = {g.minus2vx, g.minus2vy, g.minus2vz};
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
  double* const diffT[3] = {g.dxT, g.dyT, g.dzT};

  // 1. Forces. Of the retarded difference
  //   (((-3 asum(j) + asumprev(j)) dt + minus2v(j)) + (asum(j) - asumprev(j)) tau) h + dx(i, j)
  // the terms r0 = (-3 asum(j) + asumprev(j)) dt + minus2v(j) and r1 = asum(j) - asumprev(j)
  // depend on the pulling body only. They are taken before section 2 below updates the sums.
  // The force blocks read them back element by element as broadcasts, through a base register
  // other than the stack pointer: such narrow reloads of wide stores addressed relative to the
  // stack pointer run much slower on current x86 processors (which forward stack accesses by
  // renaming) than the same reloads through any other register.
  alignas(32) double terms[2][3][kPadded];
  double(*termsAt)[3][kPadded] = terms;
  asm("" : "+r"(termsAt));
  double(*const r0)[kPadded] = termsAt[0];
  double(*const r1)[kPadded] = termsAt[1];
  if constexpr (kRetarded) {
    const V minus3 = set1(-3.0);
    TRAVEK5_UNROLL
    for (int a = 0; a < 3; ++a) {
      TRAVEK5_UNROLL
      for (int b = 0; b < NB; ++b) {
        const V s = loadBodies(asum[a], b), sp = loadBodies(asumprev[a], b);
        store(r0[a] + b * W, add(mul(add(mul(minus3, s), sp), dtv), loadBodies(minus2v[a], b)));
        store(r1[a] + b * W, sub(s, sp));
      }
    }
  }

  // With c = 0 the pull of j on i and that of i on j have one distance: dx(j, i) = -dx(i, j)
  // exactly, so r2 and r2 d of the pair are the same bits in either order. The cubes r2 d of
  // the pairs are computed first, one square root per unordered pair, into a transposed table
  // (row j, lane i: pair (i, j)); the force blocks divide by them. Lanes that hold no pair get
  // 1, which divides without a floating-point flag. As for the terms above, the table is
  // reached through a base register other than the stack pointer.
  alignas(32) double cubeTable[kRetarded ? 1 : kPadded * kPadded];
  double* cubes = cubeTable;
  asm("" : "+r"(cubes));
  if constexpr (!kRetarded) {
    auto r2At = [&](int at) {
      const V dx = load(g.dxT + at), dy = load(g.dyT + at), dz = load(g.dzT + at);
      return add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz));
    };
    auto cube = [&](V r2) { return mul(r2, sqrt(r2)); };
    // Blocks on the diagonal, first: the first pulls divided below (block 0, rows 0 to 3) wait
    // for their roots; those off the diagonal are needed later. A full block holds 6 pairs:
    // (0, 3), (1, 3), (2, 3) from row 3 with (0, 1) from row 1 in its diagonal lane give one
    // vector; (0, 2), (1, 2) from row 2 fill half of another, shared with the next full block.
    // A block of fewer bodies computes each row, on stand-ins in the lanes without a pair.
    constexpr int kFullBlocks = N / W;
    TRAVEK5_UNROLL
    for (int b = 0; b < kFullBlocks; b += 2) {
      const bool second = b + 1 < kFullBlocks;
      // The packed vector of block b + h: [c03, c13, c23, c01].
      auto packedCubes = [&](int h) {
        const int base = (b + h) * W;
        auto packed = [&](const double* table) {
          return blendLanes(load(table + (base + 3) * kPadded + base),
                            bcast(table + (base + 1) * kPadded + base), 8);
        };
        const V ax = packed(g.dxT), ay = packed(g.dyT), az = packed(g.dzT);
        return cube(add(add(mul(ax, ax), mul(ay, ay)), mul(az, az)));
      };
      const V cA[2] = {packedCubes(0), second ? packedCubes(1) : one};
      // [c02, c12] of block b, then those of block b + 1 (or stand-ins).
      const int at = (b * W + 2) * kPadded + b * W;
      const int next = second ? ((b + 1) * W + 2) * kPadded + (b + 1) * W : 0;
      auto halves = [&](const double* table) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(table + at)),
                                    second ? _mm_load_pd(table + next) : _mm_set1_pd(1.0), 1);
      };
      const V bx = halves(g.dxT), by = halves(g.dyT), bz = halves(g.dzT);
      const V cB = cube(add(add(mul(bx, bx), mul(by, by)), mul(bz, bz)));
      // Rows of block b + h: row 0 [1, c01, c02, c03], row 1 [c01, 1, c12, c13],
      // row 2 [c02, c12, 1, c23], row 3 [c03, c13, c23, 1]; cB holds c02, c12 in lanes 2h and
      // 2h + 1.
      auto storeRows = [&](int h) {
        const V a = cA[h];
        // [c02, c12] of block b + h in both halves, and a with its halves swapped,
        // [c23, c01, c03, c13]; the rows from these with in-lane moves and one insert each
        // (moves across the halves by lane permutes cost several times as much).
        const V bb = h == 0 ? cB : _mm256_permute2f128_pd(cB, cB, 0x11);
        const V swapped = _mm256_permute2f128_pd(a, a, 0x01);
        auto low = [](V v) { return _mm256_castpd256_pd128(v); };
        const V rows[W] = {
            _mm256_insertf128_pd(blendLanes(swapped, one, 1), low(_mm256_unpacklo_pd(bb, a)), 1),
            _mm256_insertf128_pd(_mm256_unpackhi_pd(swapped, one), low(_mm256_unpackhi_pd(bb, a)),
                                 1),
            blendLanes(bb, _mm256_unpacklo_pd(one, a), 12), blendLanes(a, one, 8)};
        const int base = (b + h) * W;
        TRAVEK5_UNROLL
        for (int k = 0; k < W; ++k) store(cubes + (base + k) * kPadded + base, rows[k]);
      };
      storeRows(0);
      if (second) storeRows(1);
    }
    if constexpr (kFullBlocks < NB) {
      constexpr int b = NB - 1;
      TRAVEK5_UNROLL
      for (int k = 0; k < kLast; ++k) {
        const int j = b * W + k;
        const int pairs = bodyLanes(b) & ~(1 << k);
        V c = one;
        if (pairs != 0) {
          const int at = j * kPadded + b * W;
          const V dx = blendLanes(one, load(g.dxT + at), pairs);
          const V dy = blendLanes(one, load(g.dyT + at), pairs);
          const V dz = blendLanes(one, load(g.dzT + at), pairs);
          c = blendLanes(one, cube(add(add(mul(dx, dx), mul(dy, dy)), mul(dz, dz))), pairs);
        }
        store(cubes + j * kPadded + b * W, c);
      }
    }
    // Blocks off the diagonal: rows j of block rb, lanes i of block lb < rb, all of them pairs
    // (i < j); their transpose is the pairs (j, i) in rows of block lb, lanes of block rb.
    TRAVEK5_UNROLL
    for (int rb = 1; rb < NB; ++rb) {
      TRAVEK5_UNROLL
      for (int lb = 0; lb < rb; ++lb) {
        V c[W];
        TRAVEK5_UNROLL
        for (int k = 0; k < W; ++k) {
          const int j = rb * W + k;
          c[k] = j < N ? cube(r2At(j * kPadded + lb * W)) : one;
          if (j < N) store(cubes + j * kPadded + lb * W, c[k]);
        }
        transpose(c);
        TRAVEK5_UNROLL
        for (int k = 0; k < W; ++k) store(cubes + (lb * W + k) * kPadded + rb * W, c[k]);
      }
    }
  }

  // The blocks of pulled bodies one after the other: all pulls on block b in ascending j, then
  // section 2 (sums and position history) of the bodies of block b, which no later block reads.
  V bad = zero;
  TRAVEK5_UNROLL
  for (int b = 0; b < NB; ++b) {
    V acc[3] = {zero, zero, zero};
    TRAVEK5_UNROLL
    for (int j = 0; j < N; ++j) {
      const int at = j * kPadded + b * W;
      // The lanes that hold a pair: not the diagonal, not a slot above nstars. The others
      // compute on dx = 1 and tau = 0 and add f = +0, which leaves every sum as it is. With
      // c = 0 they compute on dx = 0 instead and add f dx = gm(j) 0 = +-0 unmasked, one blend
      // fewer behind each division: a sum that starts at +0 is never -0, so adding a zero of
      // either sign leaves it as it is (a row without any pair still masks f, so a gm(j) that
      // no pair uses is never multiplied).
      const int pairs = bodyLanes(b) & ~(j / W == b ? 1 << (j % W) : 0);
      const bool plain = pairs == kFull;
      V dx = load(g.dxT + at), dy = load(g.dyT + at), dz = load(g.dzT + at);
      // With c = 0 the rows as loaded are the retarded differences: kept in registers, so that
      // their copy below stores them without loading them a second time.
      if constexpr (!kRetarded) asm("" : "+x"(dx), "+x"(dy), "+x"(dz));
      const V loaded[3] = {dx, dy, dz};
      if (!plain) {
        const V standIn = kRetarded ? one : zero;
        dx = blendLanes(standIn, dx, pairs);
        dy = blendLanes(standIn, dy, pairs);
        dz = blendLanes(standIn, dz, pairs);
      }
      V rx = dx, ry = dy, rz = dz;
      if constexpr (kRetarded) {
        V tau = load(g.delayT + at);
        if (!plain) tau = blendLanes(zero, tau, pairs);
        const V h = mul(tau, half);
        rx = add(mul(add(bcast(&r0[0][j]), mul(bcast(&r1[0][j]), tau)), h), dx);
        ry = add(mul(add(bcast(&r0[1][j]), mul(bcast(&r1[1][j]), tau)), h), dy);
        rz = add(mul(add(bcast(&r0[2][j]), mul(bcast(&r1[2][j]), tau)), h), dz);
      }
      V f, d = zero;
      if constexpr (kRetarded) {
        const V r2 = add(add(mul(rx, rx), mul(ry, ry)), mul(rz, rz));
        d = sqrt(r2);
        f = div(bcast(&g.gm[j]), mul(r2, d));
      } else {
        f = div(bcast(&g.gm[j]), load(cubes + at));
      }
      if (!plain && (kRetarded || pairs == 0)) f = blendLanes(zero, f, pairs);
      acc[0] = add(mul(f, rx), acc[0]);
      acc[1] = add(mul(f, ry), acc[1]);
      acc[2] = add(mul(f, rz), acc[2]);
      const V delay = kRetarded ? div(d, cv) : zero;
      if (plain) {
        store(g.dxrT + at, rx);
        store(g.dyrT + at, ry);
        store(g.dzrT + at, rz);
        store(g.delayT + at, delay);
      } else if (!kRetarded && bodyLanes(b) == kFull) {
        // With c = 0 and no slot above nstars in the block, the rows are copied whole, their
        // diagonal lane (which nothing reads) included: no load and blend of the copies.
        store(g.dxrT + at, loaded[0]);
        store(g.dyrT + at, loaded[1]);
        store(g.dzrT + at, loaded[2]);
        store(g.delayT + at, blendLanes(load(g.delayT + at), delay, pairs));
      } else {
        store(g.dxrT + at, blendLanes(load(g.dxrT + at), rx, pairs));
        store(g.dyrT + at, blendLanes(load(g.dyrT + at), ry, pairs));
        store(g.dzrT + at, blendLanes(load(g.dzrT + at), rz, pairs));
        store(g.delayT + at, blendLanes(load(g.delayT + at), delay, pairs));
      }
      codeBarrier(acc);
    }

    // 2. Sums and position history of block b.
    TRAVEK5_UNROLL
    for (int a = 0; a < 3; ++a) {
      const V s = loadBodies(asumw[a], b);
      const V s1 = add(s, acc[a]);
      const V vs1 = add(loadBodies(vsum[a], b), loadBodies(vel[a], b));
      const V ws1 = add(loadBodies(wsum[a], b), s1);
      const V p0 = add(mul(dtv, add(mul(dtv, ws1), vs1)), loadBodies(start[a], b));
      storeBodies(accel[a], b, acc[a]);
      storeBodies(asumprevw[a], b, s);
      storeBodies(asumw[a], b, s1);
      storeBodies(vsum[a], b, vs1);
      storeBodies(wsum[a], b, ws1);
      storeBodies(t2[a], b, load(t1[a] + b * W));
      storeBodies(t1[a], b, load(t0[a] + b * W));
      storeBodies(t0[a], b, p0);
      bad = orv(bad, nonFinite(p0));  // p0 is 0 in the slots above nstars
      // Taken here: left alone, the compiler sinks the check to the end of the step and keeps
      // every p0 on the stack until then.
      asm("" : "+x"(bad));
    }
  }

  // 3. Differences from the sums. Row j of a transposed table is dx(., j); its lanes i < j hold
  // the upper elements (x(j) - x(i)) + dt ((vsum(j) - vsum(i)) + (wsum(j) - wsum(i)) dt), its
  // lanes i > j the negated upper elements of row i. The upper elements are computed a block of
  // 4 rows by 4 lanes at a time, and each block is transposed and negated into its mirror.
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    V pi[NB], vi[NB], wi[NB];
    TRAVEK5_UNROLL
    for (int b = 0; b < NB; ++b) {
      pi[b] = loadBodies(start[a], b);
      vi[b] = loadBodies(vsum[a], b);
      wi[b] = loadBodies(wsum[a], b);
    }
    double* const table = diffT[a];
    TRAVEK5_UNROLL
    for (int rb = 0; rb < NB; ++rb) {  // block of rows j
      TRAVEK5_UNROLL
      for (int lb = 0; lb <= rb; ++lb) {  // block of lanes i
        V r[W];
        TRAVEK5_UNROLL
        for (int k = 0; k < W; ++k) {
          const int j = rb * W + k;
          if (j < N && (lb < rb || k > 0)) {
            const V pj = bcast(&start[a][j]), vj = bcast(&vsum[a][j]), wj = bcast(&wsum[a][j]);
            r[k] = add(sub(pj, pi[lb]), mul(dtv, add(sub(vj, vi[lb]), mul(sub(wj, wi[lb]), dtv))));
          } else {
            r[k] = zero;
          }
        }
        if (lb < rb) {
          // Every lane of this block is an upper element. Its mirror block lies in rows of
          // block lb, all bodies of the run; its lanes above nstars keep their contents.
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) {
            if (rb * W + k < N) store(table + (rb * W + k) * kPadded + lb * W, r[k]);
          }
          transpose(r);
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k)
            storeBodies(table + (lb * W + k) * kPadded, rb, xorv(r[k], sign));
        } else {
          // A block on the diagonal: row k takes its lanes below k from r[k] and its lanes above
          // k from the negated transpose; its diagonal lane and its slots above nstars keep
          // their contents.
          V t[W] = {r[0], r[1], r[2], r[3]};
          transpose(t);
          TRAVEK5_UNROLL
          for (int k = 0; k < W; ++k) {
            const int j = rb * W + k;
            if (j >= N) continue;
            double* const out = table + j * kPadded + rb * W;
            const V v = blendLanes(xorv(t[k], sign), r[k], (1 << k) - 1);
            const int keep = (1 << k) | (kFull & ~bodyLanes(rb));
            store(out, blendLanes(v, load(out), keep));
          }
        }
      }
    }
  }
  return _mm256_movemask_pd(bad) == 0;
}

// The step of two bodies on two-lane vectors: lane i is the pull on body i (the pair (0, 1) in
// lane 0, the pair (1, 0) in lane 1), so one square root and two divisions serve both pairs.
// The arithmetic of every lane is that of the portable step.
template <bool kRetarded>
bool stepTwo(IntegratorState& g, const double c) {
  using V2 = __m128d;
  constexpr int k01 = 1 * kPadded + 0, k10 = 0 * kPadded + 1;  // places of (0, 1) and (1, 0)
  const double dt = g.dt;
  const V2 dtv = _mm_set1_pd(dt);
  // The pair of a table: (0, 1) in lane 0, (1, 0) in lane 1.
  auto loadPair = [](const double* t) { return _mm_loadh_pd(_mm_load_sd(t + k01), t + k10); };
  auto storePair = [](double* t, V2 v) {
    _mm_storel_pd(t + k01, v);
    _mm_storeh_pd(t + k10, v);
  };
  // Lane i the value of the other body, 1 - i: the pulling body of lane i.
  auto pulling = [](const double* a) {
    const V2 v = _mm_load_pd(a);
    return _mm_shuffle_pd(v, v, 1);
  };
  double* const diff[3] = {g.dxT, g.dyT, g.dzT};
  double* const diffr[3] = {g.dxrT, g.dyrT, g.dzrT};
  const double* const asum[3] = {g.asumx, g.asumy, g.asumz};
  const double* const asumprev[3] = {g.asumprevx, g.asumprevy, g.asumprevz};
  const double* const minus2v[3] = {g.minus2vx, g.minus2vy, g.minus2vz};

  // 1. Forces.
  V2 r[3];
  const V2 tau = kRetarded ? loadPair(g.delayT) : _mm_setzero_pd();
  const V2 h = _mm_mul_pd(tau, _mm_set1_pd(0.5));  // tau / 2, exactly
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    r[a] = loadPair(diff[a]);
    if constexpr (kRetarded) {
      const V2 s = pulling(asum[a]), sp = pulling(asumprev[a]);
      const V2 r0 = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(-3.0), s), sp), dtv),
                               pulling(minus2v[a]));
      const V2 r1 = _mm_sub_pd(s, sp);
      r[a] = _mm_add_pd(_mm_mul_pd(_mm_add_pd(r0, _mm_mul_pd(r1, tau)), h), r[a]);
    }
  }
  const V2 r2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(r[0], r[0]), _mm_mul_pd(r[1], r[1])),
                           _mm_mul_pd(r[2], r[2]));
  const V2 d = _mm_sqrt_pd(r2);
  storePair(g.delayT, kRetarded ? _mm_div_pd(d, _mm_set1_pd(c)) : _mm_setzero_pd());
  const V2 f = _mm_div_pd(pulling(g.gm), _mm_mul_pd(r2, d));
  V2 acc[3];
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    storePair(diffr[a], r[a]);
    acc[a] = _mm_add_pd(_mm_mul_pd(f, r[a]), _mm_setzero_pd());
  }

  // 2. Sums and position history.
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
  const __m128i exponent = _mm_set1_epi64x(0x7FF0000000000000);
  __m128i bad = _mm_setzero_si128();
  TRAVEK5_UNROLL
  for (int a = 0; a < 3; ++a) {
    const V2 s = _mm_load_pd(asumw[a]);
    const V2 s1 = _mm_add_pd(s, acc[a]);
    const V2 vs1 = _mm_add_pd(_mm_load_pd(vsum[a]), _mm_load_pd(vel[a]));
    const V2 ws1 = _mm_add_pd(_mm_load_pd(wsum[a]), s1);
    const V2 p0 =
        _mm_add_pd(_mm_mul_pd(dtv, _mm_add_pd(_mm_mul_pd(dtv, ws1), vs1)), _mm_load_pd(start[a]));
    _mm_store_pd(accel[a], acc[a]);
    _mm_store_pd(asumprevw[a], s);
    _mm_store_pd(asumw[a], s1);
    _mm_store_pd(vsum[a], vs1);
    _mm_store_pd(wsum[a], ws1);
    _mm_store_pd(t2[a], _mm_load_pd(t1[a]));
    _mm_store_pd(t1[a], _mm_load_pd(t0[a]));
    _mm_store_pd(t0[a], p0);
    // Infinite or NaN: an exponent of all ones.
    const __m128i e = _mm_and_si128(_mm_castpd_si128(p0), exponent);
    bad = _mm_or_si128(bad, _mm_cmpeq_epi64(e, exponent));

    // 3. The difference dx(0, 1) from the sums and dx(1, 0) = -dx(0, 1).
    const double u = (start[a][1] - start[a][0]) +
                     dt * ((_mm_cvtsd_f64(_mm_unpackhi_pd(vs1, vs1)) - _mm_cvtsd_f64(vs1)) +
                           (_mm_cvtsd_f64(_mm_unpackhi_pd(ws1, ws1)) - _mm_cvtsd_f64(ws1)) * dt);
    diff[a][k01] = u;
    diff[a][k10] = -u;
  }
  return _mm_movemask_pd(_mm_castsi128_pd(bad)) == 0;
}

#undef TRAVEK5_UNROLL

// The fast step for 1 to 11 bodies, indexed by nstars: with and without retardation; the
// two-lane form for 2 bodies, the AVX2 form for every other count.
template <bool kRetarded>
constexpr StepForm kAvx2Steps[kBodySlots] = {
    &stepAvx2<1, kRetarded>,  &stepTwo<kRetarded>,     &stepAvx2<3, kRetarded>,
    &stepAvx2<4, kRetarded>,  &stepAvx2<5, kRetarded>, &stepAvx2<6, kRetarded>,
    &stepAvx2<7, kRetarded>,  &stepAvx2<8, kRetarded>, &stepAvx2<9, kRetarded>,
    &stepAvx2<10, kRetarded>, &stepAvx2<11, kRetarded>};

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
    case Path::Portable: return true;
  }
  return false;
}

Integrator::Path Integrator::fastestPath() {
  return pathAvailable(Path::Avx2) ? Path::Avx2 : Path::Portable;
}

bool Integrator::selectPath(Path path) {
  if (!pathAvailable(path)) return false;
  path_ = path;
  return true;
}

void setupIntegrator(IntegratorState& g, int nstars, double gconst, const double* mass,
                     double tdelta, double c) {
  checkBodies(nstars);
  clearFloatingPointFaults();
  const int n = nstars;
  // 1, 2.
  for (int i = 0; i <= n; ++i) {
    g.gm[i] = gconst * mass[i];
    g.xt0[i] = g.x[i];
    g.yt0[i] = g.y[i];
    g.zt0[i] = g.z[i];
    g.ax0[i] = 0;
    g.ay0[i] = 0;
    g.az0[i] = 0;
    g.axprev[i] = 0;
    g.ayprev[i] = 0;
    g.azprev[i] = 0;
  }
  g.dt = tdelta;
  const double dt = tdelta;
  // 3. Instantaneous differences and the first delays.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      g.dx(i, j) = g.x[j] - g.x[i];
      g.dy(i, j) = g.y[j] - g.y[i];
      g.dz(i, j) = g.z[j] - g.z[i];
      const double d =
          std::sqrt(g.dx(i, j) * g.dx(i, j) + g.dy(i, j) * g.dy(i, j) + g.dz(i, j) * g.dz(i, j));
      g.delay(i, j) = c != 0 ? d / c : 0;
    }
  }
  // 4. Start acceleration (instantaneous pull, d^3 = r^2 d as in the step), velocity and
  // position one step before the start.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double r2 = g.dx(i, j) * g.dx(i, j) + g.dy(i, j) * g.dy(i, j) + g.dz(i, j) * g.dz(i, j);
      const double d = std::sqrt(r2);
      const double f = g.gm[j] / (r2 * d);
      g.ax0[i] = g.ax0[i] + f * g.dx(i, j);
      g.ay0[i] = g.ay0[i] + f * g.dy(i, j);
      g.az0[i] = g.az0[i] + f * g.dz(i, j);
    }
    g.vxt1[i] = g.vx[i] - g.ax0[i] * dt;
    g.vyt1[i] = g.vy[i] - g.ay0[i] * dt;
    g.vzt1[i] = g.vz[i] - g.az0[i] * dt;
    g.xt1[i] = g.x[i] - dt * (g.vx[i] - g.ax0[i] * dt);
    g.yt1[i] = g.y[i] - dt * (g.vy[i] - g.ay0[i] * dt);
    g.zt1[i] = g.z[i] - dt * (g.vz[i] - g.az0[i] * dt);
  }
  // 5. Acceleration one step before the start, from the differences of that time; velocity
  // and position two steps before the start.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double px = g.dx(i, j) - dt * ((g.vx[j] - g.vx[i]) - dt * (g.ax0[j] - g.ax0[i]));
      const double py = g.dy(i, j) - dt * ((g.vy[j] - g.vy[i]) - dt * (g.ay0[j] - g.ay0[i]));
      const double pz = g.dz(i, j) - dt * ((g.vz[j] - g.vz[i]) - dt * (g.az0[j] - g.az0[i]));
      const double r2 = px * px + py * py + pz * pz;
      const double d = std::sqrt(r2);
      const double f = g.gm[j] / (r2 * d);
      g.axprev[i] = g.axprev[i] + f * px;
      g.ayprev[i] = g.ayprev[i] + f * py;
      g.azprev[i] = g.azprev[i] + f * pz;
    }
    g.vxt2[i] = g.vx[i] - (g.ax0[i] + g.axprev[i]) * dt;
    g.vyt2[i] = g.vy[i] - (g.ay0[i] + g.ayprev[i]) * dt;
    g.vzt2[i] = g.vz[i] - (g.az0[i] + g.azprev[i]) * dt;
    g.xt2[i] = g.x[i] - dt * (2 * g.vx[i] - dt * (2 * g.ax0[i] + g.axprev[i]));
    g.yt2[i] = g.y[i] - dt * (2 * g.vy[i] - dt * (2 * g.ay0[i] + g.ayprev[i]));
    g.zt2[i] = g.z[i] - dt * (2 * g.vz[i] - dt * (2 * g.az0[i] + g.azprev[i]));
  }
  // 7. Light time: ten passes, each pair starting from the delay of the previous pass, with
  // j's motion from its velocities one and two steps before the start.
  for (int pass = 0; pass < 10; ++pass) {
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        if (j == i) continue;
        const double tau = g.delay(i, j);
        const double h = tau / 2;
        g.dxr(i, j) =
            (-3 * g.vxt1[j] + g.vxt2[j] + tau / dt * (g.vxt1[j] - g.vxt2[j])) * h + g.dx(i, j);
        g.dyr(i, j) =
            (-3 * g.vyt1[j] + g.vyt2[j] + tau / dt * (g.vyt1[j] - g.vyt2[j])) * h + g.dy(i, j);
        g.dzr(i, j) =
            (-3 * g.vzt1[j] + g.vzt2[j] + tau / dt * (g.vzt1[j] - g.vzt2[j])) * h + g.dz(i, j);
        const double d = std::sqrt(g.dxr(i, j) * g.dxr(i, j) + g.dyr(i, j) * g.dyr(i, j) +
                                   g.dzr(i, j) * g.dzr(i, j));
        g.delay(i, j) = c != 0 ? d / c : 0;
      }
    }
  }
  // 8. Sums.
  for (int i = 0; i <= n; ++i) {
    g.vsumx[i] = 0;
    g.vsumy[i] = 0;
    g.vsumz[i] = 0;
    g.wsumx[i] = 0;
    g.wsumy[i] = 0;
    g.wsumz[i] = 0;
    g.asumx[i] = 0;
    g.asumy[i] = 0;
    g.asumz[i] = 0;
    g.asumprevx[i] = -g.ax0[i];
    g.asumprevy[i] = -g.ay0[i];
    g.asumprevz[i] = -g.az0[i];
    g.minus2vx[i] = -2 * g.vx[i];
    g.minus2vy[i] = -2 * g.vy[i];
    g.minus2vz[i] = -2 * g.vz[i];
  }
  // 9. Differences from the sums (all 0 here).
  differencesFromSums(g, n);
  raiseOnFloatingPointFault();
}

void Integrator::setup(int nstars, double gconst, const double* mass, double tdelta, double c) {
  setupIntegrator(*this, nstars, gconst, mass, tdelta, c);
}

namespace {

void stepWith(IntegratorState& g, int nstars, double c, Integrator::Path path) {
  checkBodies(nstars);
#if defined(TRAVEK5_AVX2_STEP)
  const bool finite = path != Integrator::Path::Avx2 ? stepPortable(g, nstars, c)
                      : c != 0                       ? kAvx2Steps<true>[nstars](g, c)
                                                     : kAvx2Steps<false>[nstars](g, c);
#else
  (void)path;
  const bool finite = stepPortable(g, nstars, c);
#endif
#if defined(TRAVEK5_AVX2_STEP)
  // The fault flags that raiseOnFloatingPointFault turns into errors (invalid operation,
  // division by zero, overflow) read straight from MXCSR; the call only when one is set.
  if ((_mm_getcsr() & 0x0D) != 0) raiseOnFloatingPointFault();
#else
  raiseOnFloatingPointFault();
#endif
  // A NaN carried in from outside (a damaged snapshot) raises no flag; it must not go on silently.
  if (!finite) raiseError(errOverflow);
}

// The step with the post-Newtonian term of body 0's field, a pass before and one after the
// Newtonian step, which is left exactly as it is: the term from the state of the step's start
// (each planet's position and velocity relative to body 0; the velocity that of the step's
// rule, v + dt asum), then added to the sums the step has just advanced, and the positions and
// differences formed again from them. So the step is the first-order step with the whole
// acceleration, Newtonian and relativistic, and without the term nothing of it runs.
void stepRelativisticWith(IntegratorState& g, int nstars, double c, Integrator::Path path) {
  checkBodies(nstars);
  const int n = nstars;
  const double dt = g.dt;
  double rx[kPadded], ry[kPadded], rz[kPadded], ux[kPadded], uy[kPadded], uz[kPadded];
  const double u0x = g.vx[0] + dt * g.asumx[0], u0y = g.vy[0] + dt * g.asumy[0],
               u0z = g.vz[0] + dt * g.asumz[0];
  for (int i = 1; i <= n; ++i) {
    rx[i] = g.dx(0, i);
    ry[i] = g.dy(0, i);
    rz[i] = g.dz(0, i);
    ux[i] = (g.vx[i] + dt * g.asumx[i]) - u0x;
    uy[i] = (g.vy[i] + dt * g.asumy[i]) - u0y;
    uz[i] = (g.vz[i] + dt * g.asumz[i]) - u0z;
  }
  double gx[kPadded], gy[kPadded], gz[kPadded];
  relativisticPulls(n, g.gm, rx, ry, rz, ux, uy, uz, gx, gy, gz);
  stepWith(g, nstars, c, path);
  bool finite = true;
  for (int i = 0; i <= n; ++i) {
    g.ax[i] = g.ax[i] + gx[i];
    g.ay[i] = g.ay[i] + gy[i];
    g.az[i] = g.az[i] + gz[i];
    g.asumx[i] = g.asumx[i] + gx[i];
    g.asumy[i] = g.asumy[i] + gy[i];
    g.asumz[i] = g.asumz[i] + gz[i];
    g.wsumx[i] = g.wsumx[i] + gx[i];
    g.wsumy[i] = g.wsumy[i] + gy[i];
    g.wsumz[i] = g.wsumz[i] + gz[i];
    g.xt0[i] = dt * (dt * g.wsumx[i] + g.vsumx[i]) + g.x[i];
    g.yt0[i] = dt * (dt * g.wsumy[i] + g.vsumy[i]) + g.y[i];
    g.zt0[i] = dt * (dt * g.wsumz[i] + g.vsumz[i]) + g.z[i];
    finite =
        finite && std::isfinite(g.xt0[i]) && std::isfinite(g.yt0[i]) && std::isfinite(g.zt0[i]);
  }
  differencesFromSums(g, n);
  raiseOnFloatingPointFault();
  if (!finite) raiseError(errOverflow);
}

}  // namespace

void Integrator::step(int nstars, double c) { stepWith(*this, nstars, c, path_); }

void Integrator::stepRelativistic(int nstars, double c) {
  stepRelativisticWith(*this, nstars, c, path_);
}

void stepIntegrator(IntegratorState& g, int nstars, double c) {
  static const Integrator::Path fastest = Integrator::fastestPath();
  stepWith(g, nstars, c, fastest);
}

void stepIntegratorRelativistic(IntegratorState& g, int nstars, double c) {
  static const Integrator::Path fastest = Integrator::fastestPath();
  stepRelativisticWith(g, nstars, c, fastest);
}

}  // namespace travek5
