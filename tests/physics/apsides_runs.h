// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run made in the test process as `travek5-cli run` makes it (parameter-menu values, then the
// run driver), with a revolution record at every aphelion, and the apsides of one of its bodies
// read back from the records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "figures/apsides.h"
#include "platform/toolkit.h"
#include "sim/run.h"
#include "sim/run_support.h"

namespace travek5::testing {

// Test 1's Mercury: its Kepler period about the Sun, s (what steps per revolution count).
constexpr double kMercuryPeriod = 7600543;

struct RunSpec {
  int test = 1;
  int planet = 1;
  double c = 0;     // km/s, 0: instantaneous
  double dt = 100;  // s
  double v = 0;     // km/s
  double phi = 0;   // degrees
  int end = 3;      // revolutions of body 1
  int subtest = 1;
  int method = 0;  // 0 euler (the old step), 1 wh (kick-Kepler-kick)
  int gr = 0;      // 1: with the post-Newtonian term of body 0's field
};

// Runs `spec` in `folder` (which must hold the ephemeris) and writes its records and its log;
// `inspect`, when given, sees the program after the run (its start state, masses, gconst).
inline void runWithRecords(const TempFolder& folder, const RunSpec& spec,
                           const std::function<void(const Program&)>& inspect = nullptr) {
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), spec.test);
  p->menuc = spec.c;
  p->menutdelta = spec.dt;
  p->menuv = spec.v;
  p->menuphi = spec.phi;
  p->menuend = spec.end;
  p->menusavecond = 1;
  p->menudispcond = 0;
  p->menuplanet = spec.planet;
  p->menumethod = spec.method;
  p->menugr = spec.gr;
  p->star2 = spec.planet;
  p->subtest = static_cast<Integer>(spec.subtest);
  FILENAMES(*p);
  MAIN(*p);
  ASSERT_EQ(p->runErrorNumber, 0) << p->runErrorMessage;
  ASSERT_EQ(p->endc[1], spec.end);
  if (inspect) inspect(*p);
}

// The apsides of `body` of sub test `subtest` in `folder`, as `travek5-cli apsides` reads them.
inline ApsidesTable apsidesOfRun(const TempFolder& folder, int subtest, int body,
                                 ApsidesRunParameters* parameters = nullptr) {
  ScriptedToolkit tk;
  auto p = startedProgram(tk, folder.dir(), 0);
  p->subtest = static_cast<Integer>(subtest);
  FILENAMES(*p);
  ApsidesTable table;
  ApsidesRunParameters run;
  std::string error;
  EXPECT_TRUE(loadApsides(*p, body, table, run, error)) << error;
  if (parameters) *parameters = run;
  return table;
}

// A rate difference of two runs with its standard error, arcsec per century.
struct Difference {
  double rate, standardError;
};
inline Difference difference(const RateEstimate& a, const RateEstimate& b) {
  return {a.slope - b.slope,
          std::sqrt(a.standardError * a.standardError + b.standardError * b.standardError)};
}

}  // namespace travek5::testing
