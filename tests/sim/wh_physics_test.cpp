// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick method on the Sun and Mercury of test 1, driven directly: at c = 0 the
// energy stays bounded and the perihelion does not turn; with c = 300000 km/s and the system
// drifting at 10 km/s the turning rate (the finite-c effect) at 48 and at 190 steps per
// revolution agrees with that of a converged run, at four phases of the step grid.
//
// The rate is the change of the osculating longitude of perihelion over 20 whole revolutions,
// between two states at the same point of the orbit, so that its periodic terms cancel: from
// the end of the first revolution to the end of the 21st, so that both states carry the
// method's offset of the elements at that point of the orbit (the start state carries none).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "sim/wh_support.h"

namespace travek5 {
namespace {

using namespace travek5::testing;

constexpr int kRevolutions = 20;

struct Rate {
  double arcsecPerCentury;
  double maxEnergyChange;  // relative, over the run
};

double energyOf(const WhState& w) {
  double e = 0;
  for (int i = 0; i <= w.nstars; ++i) {
    const double v2 =
        w.now.vx[i] * w.now.vx[i] + w.now.vy[i] * w.now.vy[i] + w.now.vz[i] * w.now.vz[i];
    e += 0.5 * w.gm[i] * v2;
    for (int j = 0; j < i; ++j) {
      const double dx = w.now.x[i] - w.now.x[j], dy = w.now.y[i] - w.now.y[j],
                   dz = w.now.z[i] - w.now.z[j];
      e -= w.gm[i] * w.gm[j] / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  return e;
}

// The start state of test 1 moved on by the fraction `phase` of a step of 48 per revolution (in
// steps of at most 400 s of the same method), whatever the step of the run, so that runs at
// every step start from one state; then 21 revolutions at `stepsPerRevolution`.
Rate rateOf(const Program& p, double c, int stepsPerRevolution, double phase,
            int revolutions = kRevolutions) {
  auto w = std::make_unique<WhState>();
  setUpWh(*w, p, 1, c);
  const double mu = w->mu[1];
  const double period = periodOf(relativeOf(*w, 1), mu);
  const double dt = period / stepsPerRevolution;
  if (phase > 0) {
    const double shift = phase * period / 48;
    const int k400 = static_cast<int>(std::ceil(shift / 400));
    setUpWh(*w, p, shift / k400, c);
    for (int k = 0; k < k400; ++k) whStep(*w);
    double x[kPadded], y[kPadded], z[kPadded], vx[kPadded], vy[kPadded], vz[kPadded];
    for (int i = 0; i <= w->nstars; ++i) {
      x[i] = w->now.x[i];
      y[i] = w->now.y[i];
      z[i] = w->now.z[i];
      vx[i] = w->now.vx[i];
      vy[i] = w->now.vy[i];
      vz[i] = w->now.vz[i];
    }
    whSetup(*w, w->nstars, p.gconst, WhStart{x, y, z, vx, vy, vz, p.mass}, dt, c);
  } else {
    setUpWh(*w, p, dt, c);
  }
  const double e0 = energyOf(*w);
  double worst = 0;
  for (long k = 0; k < stepsPerRevolution; ++k) whStep(*w);
  const double w0 = perihelionLongitude(relativeOf(*w, 1), mu);
  const long steps = static_cast<long>(stepsPerRevolution) * revolutions;
  for (long k = 0; k < steps; ++k) {
    whStep(*w);
    worst = std::fmax(worst, std::fabs(energyOf(*w) / e0 - 1));
  }
  const double w1 = perihelionLongitude(relativeOf(*w, 1), mu);
  return {angleDifference(w1, w0) * kArcsecPerRadian * kSecondsPerCentury / (steps * dt), worst};
}

TEST(WhPhysics, TwoBodiesAtInstantPullKeepTheirEnergyAndPerihelion) {
  auto t = initialisedTest(1, 0, 10, 77.4);
  struct Case {
    int steps;
    double rateTolerance;  // arcseconds per century
  };
  for (const Case& k : {Case{48, 0.05}, Case{190, 0.002}}) {
    for (double phase : {0.0, 0.5}) {
      const Rate r = rateOf(*t->p, 0, k.steps, phase, 200);
      EXPECT_LT(std::fabs(r.arcsecPerCentury), k.rateTolerance)
          << k.steps << " steps per revolution, phase " << phase << ": rate " << r.arcsecPerCentury
          << "\"/cy, expected 0";
      EXPECT_LT(r.maxEnergyChange, 1e-7) << k.steps << " steps per revolution: energy";
    }
  }
}

// The finite-c effect (the rate at c = 300000 km/s less that at c = 0) against that of a run at
// 3072 steps per revolution from the same start, at four phases of the 48-step grid. The error
// is the splitting error of the scheme and falls as the square of the step (measured: 0.627,
// 0.156, 0.040"/cy at 48, 96, 190 steps for phi 0; 0.060, 0.015, 0.0038"/cy for phi 77.4). It
// depends on the drift's direction against the line of apsides (Mercury's perihelion lies at
// 77.5 degrees): for phi 77.4 within 0.05 % of the effect at 48 steps and 0.005 % at 190; for
// phi 0 and 180 (effects of about 148 and -55"/cy) within 0.7 and 0.045"/cy.
TEST(WhPhysics, FiniteSpeedEffectConvergesAsTheSquareOfTheStep) {
  struct Case {
    double phi;
    int steps;
    double tolerance;  // arcseconds per century
  };
  const Case cases[] = {
      {77.4, 48, 5e-4 * 470.6}, {77.4, 190, 5e-5 * 470.6}, {0, 48, 0.7}, {0, 190, 0.045},
      {180, 48, 0.7},           {180, 190, 0.045}};
  for (double phase : {0.0, 0.25, 0.5, 0.75}) {
    double errors[2] = {0, 0};  // phi 0 at 48 and 190 steps, for the order of convergence
    for (const Case& k : cases) {
      auto t = initialisedTest(1, 300000, 10, k.phi);
      auto t0 = initialisedTest(1, 0, 10, k.phi);
      const double converged = rateOf(*t->p, 300000, 3072, phase).arcsecPerCentury -
                               rateOf(*t0->p, 0, 3072, phase).arcsecPerCentury;
      const double effect = rateOf(*t->p, 300000, k.steps, phase).arcsecPerCentury -
                            rateOf(*t0->p, 0, k.steps, phase).arcsecPerCentury;
      EXPECT_NEAR(effect, converged, k.tolerance)
          << "phi " << k.phi << ", phase " << phase << ", " << k.steps
          << " steps per revolution: effect " << effect << "\"/cy, converged " << converged;
      if (k.phi == 0) errors[k.steps == 48 ? 0 : 1] = effect - converged;
    }
    // (190 / 48)^2 = 15.7
    EXPECT_NEAR(errors[0] / errors[1], 15.7, 2.5)
        << "phase " << phase << ": errors " << errors[0] << " and " << errors[1]
        << "\"/cy at 48 and 190 steps, expected to fall as the square of the step";
  }
}

}  // namespace
}  // namespace travek5
