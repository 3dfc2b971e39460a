// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver's part for the integration method (the parameter table's `method` row): which
// method a run uses, the set-up and the steps of the kick-Kepler-kick method (`wh`), and its
// revolution analysis on the dense output.
//
// With steps of a large part of an orbit, the passages and nodes are found in each step on the
// dense output (sim/wh_dense.h: the curve through the synchronised states of the step's two ends
// and the one before): an aphelion or perihelion where the distance from body 0 stops growing or
// shrinking (r . v of the synchronised states changes sign across the step), the ascending node
// where the planet's height z becomes positive, each dated on the dense output by regula falsi.
// A passage is then analysed by the same code as the old method's, on three points of the dense
// output around it spaced by kWhRecordSpacing (the passage in the middle), with the simulated
// time of the last of them and that spacing as the time step: the body report, the run log and
// the revolution records get what they get from the old method (a record's positions one and
// two "steps" back are these points, its time-step field the spacing). The run's own step is
// the command's and the log header's; the record's step count is the number of `wh` steps
// taken.
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/fpfaults.h"
#include "platform/numtext.h"
#include "setup/setup.h"
#include "sim/run_loop.h"
#include "sim/wh_dense.h"
#include "sim/wh_step.h"

namespace travek5 {

namespace {

constexpr int kRootSteps = 16;  // steps of the root finder that dates an event at most
// Change of the root finder's estimate, as a fraction of the step, below which the estimate is
// taken as converged: 1e-13 of a step is below 1e-6 s for every step up to 10^7 s, and the
// finder's superlinear convergence puts the estimate after such a change at the rounding of
// the fraction (measured: 3 to 4 evaluations for an aphelion of Mercury at 48 steps per
// revolution, against 5 to 7 when it goes on until the bracket stops moving).
constexpr double kRootConverged = 1e-13;

// r . v of a planet relative to body 0 at the fraction s of the latest step, from the dense
// output of the two.
double radialRate(const WhDense& sun, const WhDense& planet, double s) {
  double x0[3], v0[3], xi[3], vi[3];
  whDenseState(sun, s, x0, v0);
  whDenseState(planet, s, xi, vi);
  double g = 0;
  for (int k = 0; k < 3; ++k) g = (xi[k] - x0[k]) * (vi[k] - v0[k]) + g;
  return g;
}

double heightAt(const WhDense& planet, double s) {
  double x[3];
  whDensePosition(planet, s, x);
  return x[2];
}

// The root in [0, 1] of f, whose values at 0 and 1 (f0, f1) have opposite signs (or f1 is 0):
// the Illinois form of regula falsi, which keeps the root bracketed and converges
// superlinearly, at most kRootSteps steps; it ends when an estimate moves by less than
// kRootConverged.
template <class F>
double root(F f, double f0, double f1) {
  double a = 0, b = 1, fa = f0, fb = f1;
  int side = 0;
  double previous = -1;  // the estimate before (none yet)
  for (int k = 0; k < kRootSteps; ++k) {
    if (fb == fa) break;
    const double c = b - fb * (b - a) / (fb - fa);
    if (!(c > a && c < b)) break;  // converged to the rounding of the bracket
    if (std::fabs(c - previous) < kRootConverged) return c;
    previous = c;
    const double fc = f(c);
    if ((fc < 0) == (fb < 0)) {
      b = c, fb = fc;
      if (side == -1) fa = fa * 0.5;
      side = -1;
    } else {
      a = c, fa = fc;
      if (side == 1) fb = fb * 0.5;
      side = 1;
    }
    if (fc == 0) return c;
  }
  return std::fabs(fa) < std::fabs(fb) ? a : b;
}

// r . v of planet i about body 0 in a synchronised state.
double radialRateOf(const WhBodies& b, int i) {
  const double rx = b.x[i] - b.x[0], ry = b.y[i] - b.y[0], rz = b.z[i] - b.z[0];
  return rx * (b.vx[i] - b.vx[0]) + ry * (b.vy[i] - b.vy[0]) + rz * (b.vz[i] - b.vz[0]);
}

// Sets the positions xt0, xt1, xt2 of bodies 0 and i to the dense output at the times
// t + h, t, t - h (t at the fraction s of the step, h the record spacing), the simulated time
// to t + h and the time step to h, for the passage code; restores all of it when it goes.
class PassageView {
 public:
  PassageView(Program& p, int i, const WhDense& sun, const WhDense& planet, double s, double h)
      : p_(p), i_(i) {
    const WhState& w = *p.wh;
    tsim_ = p.tsim;
    tdelta_ = p.tdelta;
    for (int b : {0, i}) {
      const int k = b == 0 ? 0 : 1;
      saved_[k][0] = p.xt0[b], saved_[k][1] = p.xt1[b], saved_[k][2] = p.xt2[b];
      saved_[k][3] = p.yt0[b], saved_[k][4] = p.yt1[b], saved_[k][5] = p.yt2[b];
      saved_[k][6] = p.zt0[b], saved_[k][7] = p.zt1[b], saved_[k][8] = p.zt2[b];
      const WhDense& d = b == 0 ? sun : planet;
      double a[3], m[3], c[3];
      whDensePosition(d, s + h / w.dt, a);
      whDensePosition(d, s, m);
      whDensePosition(d, s - h / w.dt, c);
      p.xt0[b] = a[0], p.xt1[b] = m[0], p.xt2[b] = c[0];
      p.yt0[b] = a[1], p.yt1[b] = m[1], p.yt2[b] = c[1];
      p.zt0[b] = a[2], p.zt1[b] = m[2], p.zt2[b] = c[2];
    }
    p.tsim = (p.tcnt - 1 + s) * w.dt + h;
    p.tdelta = h;
  }
  ~PassageView() {
    for (int b : {0, i_}) {
      const int k = b == 0 ? 0 : 1;
      p_.xt0[b] = saved_[k][0], p_.xt1[b] = saved_[k][1], p_.xt2[b] = saved_[k][2];
      p_.yt0[b] = saved_[k][3], p_.yt1[b] = saved_[k][4], p_.yt2[b] = saved_[k][5];
      p_.zt0[b] = saved_[k][6], p_.zt1[b] = saved_[k][7], p_.zt2[b] = saved_[k][8];
    }
    p_.tsim = tsim_;
    p_.tdelta = tdelta_;
  }
  PassageView(const PassageView&) = delete;
  PassageView& operator=(const PassageView&) = delete;

 private:
  Program& p_;
  int i_;
  double tsim_ = 0, tdelta_ = 0;
  double saved_[2][9] = {};
};

enum class Event { Aphelion, Perihelion, Node };
struct Found {
  Event kind;
  double s;  // fraction of the step
};

}  // namespace

double methodOfRun(const Program& p) {
  return p.test == p.choiceexec ? p.cmd.method : p.menumethod;
}

void checkMethodRun(const Program& p) {
  const double method = methodOfRun(p);
  // The parameter document's step groups are the euler step's own working values (its retarded
  // separations and summed pulls), which the wh step does not have.
  if (method == 1 && p.printlines > 0)
    raiseError(errInvalidArgument,
               "the parameter document's " + plain(p.printlines) +
                   " print lines hold the euler step's working values, which the wh method "
                   "does not have; nothing was run: set the print lines to 0 or use "
                   "--method euler");
  if (method == 0 || method == 1) return;
  raiseError(errInvalidArgument, "the integration method " + plain(method) +
                                     " is not one a run can use (0 euler, 1 wh); nothing was run");
}

void checkWhBodies(const Program& p, int nstars) {
  const int heavier = whHeavierThanBodyZero(nstars, p.mass);
  if (heavier != 0)
    raiseError(errInvalidArgument,
               "the wh method drifts every planet about body 0, but body " +
                   std::to_string(heavier) +
                   " is heavier than it (the galaxy, say); nothing was run: use --method euler");
}

void whStartRun(Program& p) {
  // runStart has refused a system whose heaviest body is not body 0 (checkWhBodies).
  const int n = p.nstars;
  if (!p.wh) p.wh = std::make_unique<WhState>();
  const WhStart start{p.x, p.y, p.z, p.vx, p.vy, p.vz, p.mass};
  whSetup(*p.wh, n, p.gconst, start, p.tdelta, p.c, p.gr != 0);
}

double whRecordSpacing(double dt) { return std::min(kWhRecordSpacing, dt / 4); }

bool whStepAndAnalyse(Program& p, RunState& rs) {
  WhState& w = *p.wh;
  // The step's fault flags are read once with the analysis': before anything of the step is
  // analysed (a passage, a node, the step markcycle), else at the end; before, only the display
  // positions are copied and the signs of r . v and z compared, which writes nothing.
  whStepFlagsUnread(w, p.gr != 0);
  bool flagsRead = false;
  const auto readFlags = [&] {
    if (flagsRead) return;
    raiseOnFloatingPointFault();
    flagsRead = true;
  };
  const int n = p.nstars;
  // The positions the display and the old tables show: now, and one and two steps back.
  for (int i = 0; i <= n; ++i) {
    p.xt2[i] = p.xt1[i], p.yt2[i] = p.yt1[i], p.zt2[i] = p.zt1[i];
    p.xt1[i] = p.xt0[i], p.yt1[i] = p.yt0[i], p.zt1[i] = p.zt0[i];
    p.xt0[i] = w.now.x[i], p.yt0[i] = w.now.y[i], p.zt0[i] = w.now.z[i];
  }
  const double h = whRecordSpacing(w.dt);
  // The dense output, made for the bodies of a step with an event (body 0's once).
  WhDense sun, planet;
  bool sunMade = false;
  for (int i = 1; i <= n; ++i) {
    // The events of the step in the order of their times.
    Found found[2];  // a passage and a node at most
    int count = 0;
    const WhBodies& before = w.history[(w.head - 1 + kWhHistory) % kWhHistory];
    const double g0 = radialRateOf(before, i), g1 = radialRateOf(w.now, i);
    const bool aphelion = g0 > 0 && !(g1 > 0), perihelion = !aphelion && g0 < 0 && !(g1 < 0);
    const double z0 = before.z[i], z1 = w.now.z[i];
    const bool node = z0 < 0 && z1 > 0;
    if (aphelion || perihelion || node || p.tcnt == p.markcycle) readFlags();
    if (aphelion || perihelion || node) planet = whDenseOf(w, i);
    if ((aphelion || perihelion) && !sunMade) {
      sun = whDenseOf(w, 0);
      sunMade = true;
    }
    const auto rate = [&](double s) { return radialRate(sun, planet, s); };
    if (aphelion)
      found[count++] = {Event::Aphelion, root(rate, g0, g1)};
    else if (perihelion)
      found[count++] = {Event::Perihelion, root(rate, g0, g1)};
    if (node)
      found[count++] = {Event::Node, root([&](double s) { return heightAt(planet, s); }, z0, z1)};
    if (count == 2 && found[1].s < found[0].s) std::swap(found[0], found[1]);
    for (int k = 0; k < count; ++k) {
      const Found& e = found[k];
      if (e.kind == Event::Node) {
        double x[3];
        whDensePosition(planet, e.s, x);
        p.omega[i] = POLAR(p, x[0], x[1], 0);
        continue;
      }
      const double tt = (p.tcnt - 1 + e.s) * w.dt;
      PassageView view(p, i, sun, planet, e.s, h);
      if (e.kind == Event::Aphelion)
        aphelionAt(p, rs, i, tt, p.tcnt);
      else
        perihelionAt(p, rs, i, tt, p.tcnt);
    }
    if (p.tcnt == p.markcycle)
      p.phiend[i] = POLAR(p, p.xt0[i], p.yt0[i], p.zt0[i]) * kDegreesPerRadian;
  }
  raiseOnFloatingPointFault();
  return flagsRead;
}

}  // namespace travek5
