// The gravity step: the plain scalar reference against the fast step, for the Sun and seven
// planets (nstars = 7), with the pull travelling at 300000 km/s and with instantaneous pull.
// Compare the pairs from one run (--benchmark_format=json): absolute times are noisy.
#include <benchmark/benchmark.h>

#include <memory>

#include "sim/integrator.h"
#include "support/reference_step.h"

namespace {

using travek5::Integrator;

constexpr int kNstars = 7;
constexpr double kTdelta = 100;
// A realistic planetary state stays stable for many millions of 100 s steps; the state is set
// up again now and then anyway, outside the timed region, so that no run drifts far.
constexpr long kRestart = 1L << 24;

enum class Form { reference, fast };

void setUp(Integrator& g, Form form, double c) {
  double mass[travek5::kPadded] = {};
  travek5::reference::placeSolarSystem(g, kNstars, mass);
  if (form == Form::fast) {
    g.setup(kNstars, travek5::reference::kGconst, mass, kTdelta, c);
  } else {
    travek5::reference::setup(g, kNstars, travek5::reference::kGconst, mass, kTdelta, c);
  }
}

void gravityStep(benchmark::State& state, Form form, double c) {
  auto g = std::make_unique<Integrator>();
  setUp(*g, form, c);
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
      setUp(*g, form, c);
      steps = 0;
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(g->xt0[1]);
  state.SetItemsProcessed(state.iterations());
}

const bool registered = [] {
  benchmark::RegisterBenchmark("GravityStep/reference/8", gravityStep, Form::reference, 300000.0);
  benchmark::RegisterBenchmark("GravityStep/fast/8", gravityStep, Form::fast, 300000.0);
  benchmark::RegisterBenchmark("GravityStepInstant/reference/8", gravityStep, Form::reference, 0.0);
  benchmark::RegisterBenchmark("GravityStepInstant/fast/8", gravityStep, Form::fast, 0.0);
  return true;
}();

}  // namespace
