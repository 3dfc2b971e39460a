// SPDX-License-Identifier: GPL-3.0-or-later
// The kick-Kepler-kick step (`wh`) against the old step (the fast form of sim/integrator.h): one
// step each, for the Sun with Mercury (/2) and the Sun with seven planets (/8), with the pull
// travelling at 300000 km/s; and the CPU per revolution of Mercury of what the finite-c
// difference to 0.1 % needs, the old step at dt 400 s (about 19 000 steps per revolution) against
// `wh` at 48 steps per revolution, both for the run at c = 300000 and that at c = 0 (Whole
// rows: one iteration is one revolution of both runs). WhStep/wh_gr and /old_gr: the steps with
// the post-Newtonian term of the Sun's field. Compare rows from one run
// (--benchmark_format=json): absolute times are noisy. WhDense/passage and /node: what the dense
// output costs a passage and a node of the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "sim/integrator.h"
#include "sim/wh_dense.h"
#include "sim/wh_step.h"
#include "support/wh_reference.h"

namespace {

using travek5::Integrator;
using travek5::kPadded;
using travek5::WhState;

constexpr double kC = 300000;
constexpr double kMercuryPeriod = 7.6005e6;  // s
constexpr double kOldDt = 400;               // s
constexpr int kWhStepsPerRevolution = 48;

void setUpWh(WhState& w, int nstars, double dt, double c) {
  travek5::reference::setUpWh(w, nstars, dt, c);
}

void setUpOld(Integrator& g, int nstars, double dt, double c) {
  double mass[kPadded] = {};
  travek5::reference::placeSolarSystem(g, nstars, mass);
  g.setup(nstars, travek5::reference::kGconst, mass, dt, c);
}

// Steps restart from the start state now and then (outside the timed region), so that no run
// drifts far or fills its history differently.
constexpr long kRestart = 1L << 20;

void whStepBench(benchmark::State& state, int bodies, bool relativity) {
  auto w = std::make_unique<WhState>();
  setUpWh(*w, bodies - 1, kMercuryPeriod / kWhStepsPerRevolution, kC);
  long steps = 0;
  for (auto _ : state) {
    travek5::whStep(*w, relativity);
    benchmark::ClobberMemory();
    if (++steps == kRestart) {
      state.PauseTiming();
      setUpWh(*w, bodies - 1, kMercuryPeriod / kWhStepsPerRevolution, kC);
      steps = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(w->now.x[1]);
  state.SetItemsProcessed(state.iterations());
}

void oldStepBench(benchmark::State& state, int bodies, bool relativity) {
  auto g = std::make_unique<Integrator>();
  setUpOld(*g, bodies - 1, kOldDt, kC);
  long steps = 0;
  for (auto _ : state) {
    if (relativity)
      g->stepRelativistic(bodies - 1, kC);
    else
      g->step(bodies - 1, kC);
    benchmark::ClobberMemory();
    if (++steps == kRestart) {
      state.PauseTiming();
      setUpOld(*g, bodies - 1, kOldDt, kC);
      steps = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(g->xt0[1]);
  state.SetItemsProcessed(state.iterations());
}

// One revolution of Mercury at c = 300000 and at c = 0.
void whRevolution(benchmark::State& state, int bodies) {
  auto a = std::make_unique<WhState>(), b = std::make_unique<WhState>();
  const double dt = kMercuryPeriod / kWhStepsPerRevolution;
  setUpWh(*a, bodies - 1, dt, kC);
  setUpWh(*b, bodies - 1, dt, 0);
  for (auto _ : state) {
    for (int k = 0; k < kWhStepsPerRevolution; ++k) {
      travek5::whStep(*a);
      travek5::whStep(*b);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(a->now.x[1] + b->now.x[1]);
}

void oldRevolution(benchmark::State& state, int bodies) {
  auto a = std::make_unique<Integrator>(), b = std::make_unique<Integrator>();
  setUpOld(*a, bodies - 1, kOldDt, kC);
  setUpOld(*b, bodies - 1, kOldDt, 0);
  const long steps = std::lround(kMercuryPeriod / kOldDt);
  long done = 0;
  for (auto _ : state) {
    for (long k = 0; k < steps; ++k) {
      a->step(bodies - 1, kC);
      b->step(bodies - 1, 0);
    }
    benchmark::ClobberMemory();
    done += steps;
    if (done > kRestart * 8) {
      state.PauseTiming();
      setUpOld(*a, bodies - 1, kOldDt, kC);
      setUpOld(*b, bodies - 1, kOldDt, 0);
      done = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(a->xt0[1] + b->xt0[1]);
}

// The dense output's share of one passage of the run (sim/wh_run.cpp): the dense output of the
// planet and of body 0 made once (whDenseOf), then dating the passage takes 3 evaluations of
// r . v (the dense state of each), the record's three points 3 dense positions of each; a node
// makes the planet's dense output and takes 3 heights and its point (4 dense positions).
void whDensePassage(benchmark::State& state, bool node) {
  auto w = std::make_unique<WhState>();
  setUpWh(*w, 1, kMercuryPeriod / kWhStepsPerRevolution, kC);
  for (int k = 0; k < 5; ++k) travek5::whStep(*w);
  double pos[3], vel[3], sum = 0;
  const double s = 0.3;
  for (auto _ : state) {
    const travek5::WhDense planet = travek5::whDenseOf(*w, 1);
    if (node) {
      for (int k = 0; k < 4; ++k) {
        travek5::whDensePosition(planet, s + 0.01 * k, pos);
        sum += pos[2];
      }
    } else {
      const travek5::WhDense sun = travek5::whDenseOf(*w, 0);
      for (int k = 0; k < 3; ++k) {
        for (const travek5::WhDense* d : {&sun, &planet}) {
          travek5::whDenseState(*d, s + 0.01 * k, pos, vel);
          sum += pos[0] * vel[0];
        }
      }
      for (int k = 0; k < 3; ++k) {
        for (const travek5::WhDense* d : {&sun, &planet}) {
          travek5::whDensePosition(*d, s + 0.001 * k, pos);
          sum += pos[1];
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("WhDense/passage", whDensePassage, false);
  benchmark::RegisterBenchmark("WhDense/node", whDensePassage, true);
  for (int bodies : {2, 8}) {
    const std::string n = "/" + std::to_string(bodies);
    benchmark::RegisterBenchmark(("WhStep/wh" + n).c_str(), whStepBench, bodies, false);
    benchmark::RegisterBenchmark(("WhStep/old" + n).c_str(), oldStepBench, bodies, false);
    benchmark::RegisterBenchmark(("WhStep/wh_gr" + n).c_str(), whStepBench, bodies, true);
    benchmark::RegisterBenchmark(("WhStep/old_gr" + n).c_str(), oldStepBench, bodies, true);
    benchmark::RegisterBenchmark(("WhRevolution/wh48" + n).c_str(), whRevolution, bodies)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("WhRevolution/old400" + n).c_str(), oldRevolution, bodies)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
