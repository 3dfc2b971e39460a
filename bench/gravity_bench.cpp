// SPDX-License-Identifier: GPL-3.0-or-later
// The gravity step: the plain scalar reference against the fast step, for the Sun and seven
// planets (nstars = 7, the benchmarks ending in /8), with the pull travelling at 300000 km/s
// and with instantaneous pull; the same for the Sun with one and with two planets (/2 and /3,
// the bodies of tests 1 and 2), which have forms of their own. Compare the pairs from one run
// (--benchmark_format=json): absolute times are noisy.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sim/integrator.h"
#include "support/reference_step.h"

namespace {

using travek5::Integrator;

constexpr double kTdelta = 100;
// A realistic planetary state stays stable for many millions of 100 s steps; the state is set
// up again now and then anyway, outside the timed region, so that no run drifts far.
constexpr long kRestart = 1L << 24;

enum class Form { reference, fast };

void setUp(Integrator& g, int nstars, Form form, double c) {
  double mass[travek5::kPadded] = {};
  travek5::reference::placeSolarSystem(g, nstars, mass);
  if (form == Form::fast) {
    g.setup(nstars, travek5::reference::kGconst, mass, kTdelta, c);
  } else {
    travek5::reference::setup(g, nstars, travek5::reference::kGconst, mass, kTdelta, c);
  }
}

void gravityStep(benchmark::State& state, int bodies, Form form, double c) {
  const int kNstars = bodies - 1;
  auto g = std::make_unique<Integrator>();
  setUp(*g, kNstars, form, c);
  long steps = 0;
  for (auto _ : state) {
    if (form == Form::fast) {
      g->step(kNstars, c);
    } else {
      travek5::reference::step(*g, kNstars, c);
    }
    benchmark::ClobberMemory();
    if (++steps == kRestart) {
      state.PauseTiming();
      setUp(*g, kNstars, form, c);
      steps = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(g->xt0[1]);
  state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
  for (int bodies : {8, 2, 3}) {
    for (Form form : {Form::reference, Form::fast}) {
      const std::string suffix =
          (form == Form::fast ? "/fast/" : "/reference/") + std::to_string(bodies);
      benchmark::RegisterBenchmark(("GravityStep" + suffix).c_str(), gravityStep, bodies, form,
                                   300000.0);
      benchmark::RegisterBenchmark(("GravityStepInstant" + suffix).c_str(), gravityStep, bodies,
                                   form, 0.0);
    }
  }
  return true;
}();

}  // namespace
