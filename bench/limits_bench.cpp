// SPDX-License-Identifier: GPL-3.0-or-later
// Yardsticks for the step benchmarks, measured in the same run so that ratios can be read from
// one JSON output:
//
// PlainStep/2: a plain scalar step of exactly two bodies (the Sun and Mercury, c = 300000 km/s),
//   written for two bodies with scalar variables and compiled with the program's flags. It does
//   what the program's step does (retarded differences, pull, light time, sums, position
//   history, the difference of the new positions, the finite check) and no more; the run of
//   test 1 (RunLoop/test1) is compared with it.
// DividerLimit/sqrt_2div/64 and DividerLimit/sqrt_div/64: 64 lanes (16 four-lane vectors, the
//   lanes of 8 pulled by 8 pulling bodies) of one square root and two divisions, and of one
//   square root and one division, all independent. The 8-body steps GravityStep/fast/8 and
//   GravityStepInstant/fast/8 need at least these on the one divide/square-root unit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "sim/integrator.h"
#include "support/reference_step.h"

namespace {

using travek5::Integrator;

constexpr double kLight = 300000;  // km/s
constexpr double kTdelta = 100;    // s

// The state of two bodies. Pair tables hold the pair (i, 1 - i) at index i, i the pulled body.
struct alignas(64) TwoBodies {
  double x[2], y[2], z[2], vx[2], vy[2], vz[2], gm[2];
  double dt;
  double xt0[2], yt0[2], zt0[2], xt1[2], yt1[2], zt1[2], xt2[2], yt2[2], zt2[2];
  double vsumx[2], vsumy[2], vsumz[2], asumx[2], asumy[2], asumz[2];
  double asumprevx[2], asumprevy[2], asumprevz[2], wsumx[2], wsumy[2], wsumz[2];
  double minus2vx[2], minus2vy[2], minus2vz[2], ax[2], ay[2], az[2];
  double dx, dy, dz;  // position of body 1 minus position of body 0
  double dxr[2], dyr[2], dzr[2], delay[2];
};

// The retarded difference of one coordinate: body j's quadratic at the light time tau.
inline double retarded(double asum, double asumprev, double minus2v, double dt, double tau,
                       double d) {
  return (((-3 * asum + asumprev) * dt + minus2v) + (asum - asumprev) * tau) * (tau / 2) + d;
}

[[gnu::noinline]] bool plainStep(TwoBodies& s, const double c) {
  const double dt = s.dt;
  for (int i = 0; i < 2; ++i) {
    const int j = 1 - i;
    const double sign = i == 0 ? 1 : -1;  // dx(1, 0) = -dx(0, 1), exactly
    const double tau = s.delay[i];
    const double rx = retarded(s.asumx[j], s.asumprevx[j], s.minus2vx[j], dt, tau, sign * s.dx);
    const double ry = retarded(s.asumy[j], s.asumprevy[j], s.minus2vy[j], dt, tau, sign * s.dy);
    const double rz = retarded(s.asumz[j], s.asumprevz[j], s.minus2vz[j], dt, tau, sign * s.dz);
    const double r2 = rx * rx + ry * ry + rz * rz;
    const double d = std::sqrt(r2);
    s.delay[i] = d / c;
    const double f = s.gm[j] / (r2 * d);
    s.dxr[i] = rx;
    s.dyr[i] = ry;
    s.dzr[i] = rz;
    s.ax[i] = f * rx + 0.0;
    s.ay[i] = f * ry + 0.0;
    s.az[i] = f * rz + 0.0;
  }
  bool finite = true;
  for (int i = 0; i < 2; ++i) {
    s.asumprevx[i] = s.asumx[i];
    s.asumprevy[i] = s.asumy[i];
    s.asumprevz[i] = s.asumz[i];
    s.asumx[i] = s.asumx[i] + s.ax[i];
    s.asumy[i] = s.asumy[i] + s.ay[i];
    s.asumz[i] = s.asumz[i] + s.az[i];
    s.vsumx[i] = s.vsumx[i] + s.vx[i];
    s.vsumy[i] = s.vsumy[i] + s.vy[i];
    s.vsumz[i] = s.vsumz[i] + s.vz[i];
    s.wsumx[i] = s.wsumx[i] + s.asumx[i];
    s.wsumy[i] = s.wsumy[i] + s.asumy[i];
    s.wsumz[i] = s.wsumz[i] + s.asumz[i];
    s.xt2[i] = s.xt1[i];
    s.yt2[i] = s.yt1[i];
    s.zt2[i] = s.zt1[i];
    s.xt1[i] = s.xt0[i];
    s.yt1[i] = s.yt0[i];
    s.zt1[i] = s.zt0[i];
    s.xt0[i] = dt * (dt * s.wsumx[i] + s.vsumx[i]) + s.x[i];
    s.yt0[i] = dt * (dt * s.wsumy[i] + s.vsumy[i]) + s.y[i];
    s.zt0[i] = dt * (dt * s.wsumz[i] + s.vsumz[i]) + s.z[i];
    finite =
        finite && std::isfinite(s.xt0[i]) && std::isfinite(s.yt0[i]) && std::isfinite(s.zt0[i]);
  }
  s.dx = (s.x[1] - s.x[0]) + dt * ((s.vsumx[1] - s.vsumx[0]) + (s.wsumx[1] - s.wsumx[0]) * dt);
  s.dy = (s.y[1] - s.y[0]) + dt * ((s.vsumy[1] - s.vsumy[0]) + (s.wsumy[1] - s.wsumy[0]) * dt);
  s.dz = (s.z[1] - s.z[0]) + dt * ((s.vsumz[1] - s.vsumz[0]) + (s.wsumz[1] - s.wsumz[0]) * dt);
  return finite;
}

// The two-body state as the program's set-up leaves it for the Sun and Mercury.
TwoBodies startOfTwoBodies(const Integrator& g) {
  TwoBodies s{};
  for (int i = 0; i < 2; ++i) {
    s.x[i] = g.x[i], s.y[i] = g.y[i], s.z[i] = g.z[i];
    s.vx[i] = g.vx[i], s.vy[i] = g.vy[i], s.vz[i] = g.vz[i];
    s.gm[i] = g.gm[i];
    s.xt0[i] = g.xt0[i], s.yt0[i] = g.yt0[i], s.zt0[i] = g.zt0[i];
    s.xt1[i] = g.xt1[i], s.yt1[i] = g.yt1[i], s.zt1[i] = g.zt1[i];
    s.xt2[i] = g.xt2[i], s.yt2[i] = g.yt2[i], s.zt2[i] = g.zt2[i];
    s.vsumx[i] = g.vsumx[i], s.vsumy[i] = g.vsumy[i], s.vsumz[i] = g.vsumz[i];
    s.asumx[i] = g.asumx[i], s.asumy[i] = g.asumy[i], s.asumz[i] = g.asumz[i];
    s.asumprevx[i] = g.asumprevx[i], s.asumprevy[i] = g.asumprevy[i],
    s.asumprevz[i] = g.asumprevz[i];
    s.wsumx[i] = g.wsumx[i], s.wsumy[i] = g.wsumy[i], s.wsumz[i] = g.wsumz[i];
    s.minus2vx[i] = g.minus2vx[i], s.minus2vy[i] = g.minus2vy[i], s.minus2vz[i] = g.minus2vz[i];
    s.delay[i] = g.delay(i, 1 - i);
  }
  s.dt = g.dt;
  s.dx = g.dx(0, 1), s.dy = g.dy(0, 1), s.dz = g.dz(0, 1);
  return s;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void plainTwoBodyStep(benchmark::State& state) {
  auto g = std::make_unique<Integrator>();
  double mass[travek5::kPadded] = {};
  travek5::reference::placeSolarSystem(*g, 1, mass);
  g->setup(1, travek5::reference::kGconst, mass, kTdelta, kLight);
  const TwoBodies start = startOfTwoBodies(*g);
  // On the heap, as the program's state is, at a fixed place within its cache lines.
  auto state2 = std::make_unique<TwoBodies>(start);
  TwoBodies& s = *state2;
  // The yardstick must compute what the program computes: the same bits after 1000 steps.
  for (int k = 0; k < 1000; ++k) {
    plainStep(s, kLight);
    g->step(1, kLight);
  }
  for (int i = 0; i < 2; ++i) {
    if (!sameBits(s.xt0[i], g->xt0[i]) || !sameBits(s.zt0[i], g->zt0[i]) ||
        !sameBits(s.delay[i], g->delay(i, 1 - i)) || !sameBits(s.dyr[i], g->dyr(i, 1 - i))) {
      state.SkipWithError("the plain two-body step does not give the program's bits");
      return;
    }
  }
  s = start;
  long steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(plainStep(s, kLight));
    benchmark::ClobberMemory();
    if (++steps == 1L << 26) {  // about 200 years of Mercury's orbit; start again
      s = start;
      steps = 0;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

#if defined(__x86_64__) && defined(__GNUC__)
}  // namespace
#include <immintrin.h>
namespace {

// Squared distances of the 64 lanes, in the range of planetary distances (km^2), and the
// numerators of the pull.
struct DividerLanes {
  alignas(32) double r2[64];
  alignas(32) double gm[64];
  alignas(32) double out[64];
  alignas(32) double cube[64];  // r2 d
  DividerLanes() {
    for (int k = 0; k < 64; ++k) {
      r2[k] = 3.3e15 * (1 + k * 37 % 64);
      gm[k] = 1.3e11 * (1 + k % 7);
      out[k] = 0;
      cube[k] = r2[k] * std::sqrt(r2[k]);
    }
  }
};

// 7 vectors of r2 sqrt(r2), then 16 vectors of gm divided by the cubes.
[[gnu::target("avx2")]] void dividerLimitSharedRoots(benchmark::State& state) {
  DividerLanes lanes;
  for (auto _ : state) {
    for (int k = 0; k < 28; k += 4) {
      const __m256d r2 = _mm256_load_pd(lanes.r2 + k);
      _mm256_store_pd(lanes.cube + k, _mm256_mul_pd(r2, _mm256_sqrt_pd(r2)));
    }
    for (int k = 0; k < 64; k += 4)
      _mm256_store_pd(lanes.out + k,
                      _mm256_div_pd(_mm256_load_pd(lanes.gm + k), _mm256_load_pd(lanes.cube + k)));
    asm volatile("" : : "r"(&lanes) : "memory");
  }
  state.SetItemsProcessed(state.iterations());
}

template <bool kTwoDivisions>
[[gnu::target("avx2")]] void dividerLimit(benchmark::State& state) {
  DividerLanes lanes;
  const __m256d c = _mm256_set1_pd(kLight);
  for (auto _ : state) {
    for (int k = 0; k < 64; k += 4) {
      const __m256d r2 = _mm256_load_pd(lanes.r2 + k);
      const __m256d d = _mm256_sqrt_pd(r2);
      __m256d v = _mm256_div_pd(_mm256_load_pd(lanes.gm + k), d);
      if constexpr (kTwoDivisions) v = _mm256_add_pd(v, _mm256_div_pd(d, c));
      _mm256_store_pd(lanes.out + k, v);
    }
    // The lanes may have changed: the next pass loads them again and computes every lane.
    asm volatile("" : : "r"(&lanes) : "memory");
  }
  state.SetItemsProcessed(state.iterations());
}

const bool dividerRegistered = [] {
  if (!__builtin_cpu_supports("avx2")) return false;
  benchmark::RegisterBenchmark("DividerLimit/sqrt_2div/64", dividerLimit<true>);
  benchmark::RegisterBenchmark("DividerLimit/sqrt_div/64", dividerLimit<false>);
  benchmark::RegisterBenchmark("DividerLimit/sqrt28_div/64", dividerLimitSharedRoots);
  return true;
}();
#endif

}  // namespace

BENCHMARK(plainTwoBodyStep)->Name("PlainStep/2");
