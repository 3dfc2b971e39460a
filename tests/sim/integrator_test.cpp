// SPDX-License-Identifier: GPL-3.0-or-later
// The gravity integrator against its plain scalar form: every compiled form of the step must give
// the same bits as the double loop over pairs, after thousands of steps, with and without a
// finite propagation speed; faults become run-time errors; a fixed start state gives stored
// bits in every build (optimised or not).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "sim/integrator.h"
#include "support/error_of.h"
#include "support/reference_step.h"

namespace travek5 {
namespace {

using Path = Integrator::Path;

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Every value of the integrator that belongs to bodies 0 to nstars and their pairs.
std::vector<uint64_t> stateBits(const Integrator& g, int nstars) {
  std::vector<uint64_t> bits;
  const double* const bodyTables[] = {
      g.xt0,       g.yt0,       g.zt0,   g.xt1,   g.yt1,   g.zt1,   g.xt2,   g.yt2,
      g.zt2,       g.vsumx,     g.vsumy, g.vsumz, g.asumx, g.asumy, g.asumz, g.asumprevx,
      g.asumprevy, g.asumprevz, g.wsumx, g.wsumy, g.wsumz, g.ax,    g.ay,    g.az};
  for (const double* table : bodyTables) {
    for (int i = 0; i <= nstars; ++i) bits.push_back(bitsOf(table[i]));
  }
  for (int i = 0; i <= nstars; ++i) {
    for (int j = 0; j <= nstars; ++j) {
      if (i == j) continue;
      for (double v : {g.dx(i, j), g.dy(i, j), g.dz(i, j), g.dxr(i, j), g.dyr(i, j), g.dzr(i, j),
                       g.delay(i, j)}) {
        bits.push_back(bitsOf(v));
      }
    }
  }
  return bits;
}

struct Runs {
  std::unique_ptr<Integrator> reference = std::make_unique<Integrator>();
  std::unique_ptr<Integrator> fast = std::make_unique<Integrator>();
};

// Both integrators from the same start state; slots above nstars hold NaN in the fast one, which
// no compiled form may read into a result or a floating-point flag.
Runs startBoth(int nstars, double c, double tdelta, Path path) {
  Runs r;
  double mass[kPadded] = {};
  reference::placeSolarSystem(*r.reference, nstars, mass);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double* table : {r.fast->x, r.fast->y, r.fast->z, r.fast->vx, r.fast->vy, r.fast->vz}) {
    for (int i = 0; i < kPadded; ++i) table[i] = nan;
  }
  for (int k = 0; k < kPadded * kPadded; ++k) {
    r.fast->dxT[k] = r.fast->dyT[k] = r.fast->dzT[k] = r.fast->delayT[k] = nan;
  }
  reference::placeSolarSystem(*r.fast, nstars, mass);
  EXPECT_TRUE(r.fast->selectPath(path));
  reference::setup(*r.reference, nstars, reference::kGconst, mass, tdelta, c);
  r.fast->setup(nstars, reference::kGconst, mass, tdelta, c);
  return r;
}

std::vector<Path> availablePaths() {
  std::vector<Path> paths;
  for (Path path : {Path::Avx2, Path::Portable}) {
    if (Integrator::pathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

const char* nameOf(Path path) { return path == Path::Avx2 ? "AVX2" : "portable"; }

TEST(Integrator, FastStepGivesTheBitsOfThePlainDoubleLoop) {
  struct Case {
    int nstars;
    double c;
    int steps;
  };
  // Sun and seven planets with and without retardation, Sun and one planet, Sun and two
  // planets, and every other body count for a shorter stretch (each has its own lane layout,
  // and with c = 0 its own packing of the pairs that share a square root).
  std::vector<Case> cases = {{7, 300000, 5000}, {7, 0, 5000},      {1, 300000, 5000},
                             {1, 0, 3000},      {2, 300000, 5000}, {2, 0, 3000}};
  for (int n : {0, 3, 4, 5, 6, 8, 9, 10}) {
    cases.push_back({n, 300000, 400});
    cases.push_back({n, 0, 400});
  }
  for (Path path : availablePaths()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << nameOf(path) << " step, nstars " << c.nstars << ", c " << c.c);
      Runs r = startBoth(c.nstars, c.c, 100, path);
      ASSERT_EQ(stateBits(*r.fast, c.nstars), stateBits(*r.reference, c.nstars)) << "after set-up";
      for (int s = 0; s < c.steps; ++s) {
        reference::step(*r.reference, c.nstars, c.c);
        r.fast->step(c.nstars, c.c);
      }
      ASSERT_EQ(stateBits(*r.fast, c.nstars), stateBits(*r.reference, c.nstars))
          << "after " << c.steps << " steps";
    }
  }
}

// With the post-Newtonian term (its passes are scalar code around the step) every compiled form
// gives the same bits too, and the term changes the state.
TEST(Integrator, RelativisticStepGivesTheSameBitsInEveryForm) {
  for (const int nstars : {1, 7}) {
    for (const double c : {0.0, 300000.0}) {
      SCOPED_TRACE(::testing::Message() << "nstars " << nstars << ", c " << c);
      std::vector<std::vector<uint64_t>> results;
      for (Path path : availablePaths()) {
        Runs r = startBoth(nstars, c, 100, path);
        for (int s = 0; s < 3000; ++s) {
          r.fast->stepRelativistic(nstars, c);
          r.reference->step(nstars, c);
        }
        EXPECT_NE(r.fast->xt0[1], r.reference->xt0[1]) << nameOf(path) << ": the term did nothing";
        results.push_back(stateBits(*r.fast, nstars));
      }
      for (const auto& bits : results) EXPECT_EQ(bits, results.front());
    }
  }
}

// Bits of a fixed start state after 2000 steps of 300 s, as every build must give them (the
// same arithmetic in the same order, no contraction into fused multiply-adds).
TEST(Integrator, FixedStartGivesStoredBitsInEveryBuild) {
  struct Stored {
    double c;
    uint64_t x1, y3, z7, dxr17;
  };
  const Stored stored[] = {
      {300000, 0xc15efc95e1115258, 0x414743a99c81ff28, 0x4192526f8d0e94b1, 0x41e467cc2e9a193d},
      {0, 0xc15efc95ef8ec41c, 0x414743a9993e51f0, 0x4192526f8d0e92fe, 0x41e467c1f8edf12f},
  };
  for (Path path : availablePaths()) {
    for (const Stored& s : stored) {
      SCOPED_TRACE(::testing::Message() << nameOf(path) << " step, c " << s.c);
      Runs r = startBoth(7, s.c, 300, path);
      for (int k = 0; k < 2000; ++k) r.fast->step(7, s.c);
      const Integrator& g = *r.fast;
      EXPECT_EQ(bitsOf(g.xt0[1]), s.x1);
      EXPECT_EQ(bitsOf(g.yt0[3]), s.y3);
      EXPECT_EQ(bitsOf(g.zt0[7]), s.z7);
      EXPECT_EQ(bitsOf(g.dxr(1, 7)), s.dxr17);
    }
  }
}

using testing::errorOf;

TEST(Integrator, FaultsBecomeRunTimeErrors) {
  for (Path path : availablePaths()) {
    SCOPED_TRACE(nameOf(path));
    for (double c : {0.0, 300000.0}) {
      SCOPED_TRACE(::testing::Message() << "c " << c);
      double mass[kPadded] = {};

      // Two bodies at one point at the start: division by zero in the set-up.
      auto g = std::make_unique<Integrator>();
      ASSERT_TRUE(g->selectPath(path));
      reference::placeSolarSystem(*g, 2, mass);
      g->x[2] = g->x[1];
      g->y[2] = g->y[1];
      g->z[2] = g->z[1];
      try {
        g->setup(2, reference::kGconst, mass, 100, c);
        ADD_FAILURE() << "set-up with two bodies at one point went through";
      } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), errDivisionByZero);
      }

      // Two bodies that meet during the run: division by zero in the step.
      g = std::make_unique<Integrator>();
      ASSERT_TRUE(g->selectPath(path));
      reference::placeSolarSystem(*g, 2, mass);
      g->setup(2, reference::kGconst, mass, 100, c);
      g->dx(1, 2) = g->dy(1, 2) = g->dz(1, 2) = 0;
      g->dx(2, 1) = g->dy(2, 1) = g->dz(2, 1) = 0;
      g->delay(1, 2) = g->delay(2, 1) = 0;
      g->asumx[2] = g->asumy[2] = g->asumz[2] = 0;
      g->asumprevx[2] = g->asumprevy[2] = g->asumprevz[2] = 0;
      g->minus2vx[2] = g->minus2vy[2] = g->minus2vz[2] = 0;
      g->minus2vx[1] = g->minus2vy[1] = g->minus2vz[1] = 0;
      g->asumx[1] = g->asumy[1] = g->asumz[1] = 0;
      g->asumprevx[1] = g->asumprevy[1] = g->asumprevz[1] = 0;
      EXPECT_EQ(errorOf([&] { g->step(2, c); }), errDivisionByZero);

      // A velocity far beyond any orbit: the set-up overflows.
      g = std::make_unique<Integrator>();
      ASSERT_TRUE(g->selectPath(path));
      reference::placeSolarSystem(*g, 2, mass);
      g->vx[1] = 1e306;
      EXPECT_EQ(errorOf([&] { g->setup(2, reference::kGconst, mass, 100, c); }), errOverflow);

      // A run that has run away: the next position overflows in the step.
      g = std::make_unique<Integrator>();
      ASSERT_TRUE(g->selectPath(path));
      reference::placeSolarSystem(*g, 2, mass);
      g->setup(2, reference::kGconst, mass, 100, c);
      g->vsumx[1] = 1e307;
      EXPECT_EQ(errorOf([&] { g->step(2, c); }), errOverflow);

      // A NaN brought in from outside (a damaged snapshot) raises no flag but is caught.
      g = std::make_unique<Integrator>();
      ASSERT_TRUE(g->selectPath(path));
      reference::placeSolarSystem(*g, 2, mass);
      g->setup(2, reference::kGconst, mass, 100, c);
      clearFloatingPointFaults();
      g->vsumx[1] = std::numeric_limits<double>::quiet_NaN();
      EXPECT_EQ(errorOf([&] { g->step(2, c); }), errOverflow);
    }
  }
  // A body count beyond the tables.
  auto g = std::make_unique<Integrator>();
  EXPECT_EQ(errorOf([&] { g->step(kBodySlots, 0); }), errSubscript);
}

// Every compiled form of the step (each body count has its own) turns a fault into the same
// run-time error: two bodies that meet (division by zero), a position that overflows, and a
// NaN that raises no flag.
TEST(Integrator, FaultsBecomeRunTimeErrorsForEveryBodyCount) {
  for (Path path : availablePaths()) {
    for (int nstars : {1, 2, 3, 4, 7, 8, 10}) {
      for (double c : {0.0, 300000.0}) {
        SCOPED_TRACE(::testing::Message()
                     << nameOf(path) << " step, nstars " << nstars << ", c " << c);
        double mass[kPadded] = {};
        auto fresh = [&] {
          auto g = std::make_unique<Integrator>();
          EXPECT_TRUE(g->selectPath(path));
          reference::placeSolarSystem(*g, nstars, mass);
          g->setup(nstars, reference::kGconst, mass, 100, c);
          return g;
        };

        // Bodies 0 and 1 at one point, neither moving: their retarded difference is 0.
        auto g = fresh();
        for (double* table : {g->dxT, g->dyT, g->dzT, g->delayT})
          table[0 * kPadded + 1] = table[1 * kPadded + 0] = 0;
        for (double* table : {g->asumx, g->asumy, g->asumz, g->asumprevx, g->asumprevy,
                              g->asumprevz, g->minus2vx, g->minus2vy, g->minus2vz}) {
          table[0] = table[1] = 0;
        }
        EXPECT_EQ(errorOf([&] { g->step(nstars, c); }), errDivisionByZero) << "bodies that meet";

        g = fresh();
        g->vsumx[nstars] = 1e307;
        EXPECT_EQ(errorOf([&] { g->step(nstars, c); }), errOverflow) << "a position that overflows";

        g = fresh();
        clearFloatingPointFaults();
        g->vsumz[nstars] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(errorOf([&] { g->step(nstars, c); }), errOverflow) << "a NaN brought in";
      }
    }
  }
}

}  // namespace
}  // namespace travek5
