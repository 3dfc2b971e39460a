// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/richardson.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace travek5 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The orders a fit may find: beyond them the three results follow no power law worth the name.
constexpr double kLowestOrder = 0.05, kHighestOrder = 12;

// (h1^p - h2^p) / (h2^p - h3^p) for h1 > h2 > h3 > 0: rises with p.
double differenceRatio(double h1, double h2, double h3, double p) {
  return (std::pow(h1, p) - std::pow(h2, p)) / (std::pow(h2, p) - std::pow(h3, p));
}

// The order p for which three results at h1 > h2 > h3 follow R0 + K h^p; NaN when none does.
double fittedOrder(const StepResult& a, const StepResult& b, const StepResult& c) {
  const double q = (a.value - b.value) / (b.value - c.value);
  if (!std::isfinite(q) || q <= 0) return kNaN;
  double lo = kLowestOrder, hi = kHighestOrder;
  if (differenceRatio(a.dt, b.dt, c.dt, lo) > q || differenceRatio(a.dt, b.dt, c.dt, hi) < q)
    return kNaN;
  for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
    const double mid = 0.5 * (lo + hi);
    (differenceRatio(a.dt, b.dt, c.dt, mid) < q ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The weighted least-squares line R = R0 + K x with x = h^p: its intercept R0 and the
// weighted sum of its squared residuals.
struct WeightedLine {
  double intercept, residuals;
};
WeightedLine fitLine(const std::vector<StepResult>& r, const std::vector<double>& w, double p) {
  double sw = 0, sx = 0, sy = 0;
  for (size_t k = 0; k < r.size(); ++k) {
    sw += w[k];
    sx += w[k] * std::pow(r[k].dt, p);
    sy += w[k] * r[k].value;
  }
  const double mx = sx / sw, my = sy / sw;
  double sxx = 0, sxy = 0, syy = 0;
  for (size_t k = 0; k < r.size(); ++k) {
    const double dx = std::pow(r[k].dt, p) - mx, dy = r[k].value - my;
    sxx += w[k] * dx * dx;
    sxy += w[k] * dx * dy;
    syy += w[k] * dy * dy;
  }
  return {my - sxy / sxx * mx, syy - sxy * sxy / sxx};
}

double residualsFor(const std::vector<StepResult>& r, const std::vector<double>& w, double p) {
  return fitLine(r, w, p).residuals;
}

// The order that fits four or more results best (least weighted squared residuals): a scan
// of the range on a logarithmic grid, then golden-section search around the best grid point.
// NaN when the best order lies at an end of the range.
double bestOrder(const std::vector<StepResult>& r, const std::vector<double>& w) {
  constexpr int kGrid = 400;
  const auto gridOrder = [](int k) {
    return kLowestOrder * std::pow(kHighestOrder / kLowestOrder, static_cast<double>(k) / kGrid);
  };
  int best = 0;
  double bestValue = residualsFor(r, w, gridOrder(0));
  for (int k = 1; k <= kGrid; ++k) {
    const double value = residualsFor(r, w, gridOrder(k));
    if (value < bestValue) {
      bestValue = value;
      best = k;
    }
  }
  if (best == 0 || best == kGrid) return kNaN;
  double lo = gridOrder(best - 1), hi = gridOrder(best + 1);
  const double golden = 0.5 * (std::sqrt(5.0) - 1);
  double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
  double fa = residualsFor(r, w, a), fb = residualsFor(r, w, b);
  for (int k = 0; k < 200 && hi - lo > 1e-14 * hi; ++k) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - golden * (hi - lo);
      fa = residualsFor(r, w, a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + golden * (hi - lo);
      fb = residualsFor(r, w, b);
    }
  }
  return 0.5 * (lo + hi);
}

// The estimate and order from results sorted by falling time step: three results fix the
// order exactly, more are fitted by least squares.
bool estimateOf(const std::vector<StepResult>& r, const std::vector<double>& w, double order,
                double& estimate, double& p) {
  p = order;
  if (std::isnan(p)) p = r.size() == 3 ? fittedOrder(r[0], r[1], r[2]) : bestOrder(r, w);
  if (!std::isfinite(p)) return false;
  estimate = fitLine(r, w, p).intercept;
  return std::isfinite(estimate);
}

}  // namespace

Extrapolation extrapolateToZeroStep(std::vector<StepResult> r, double order) {
  Extrapolation out;
  out.steps = static_cast<int>(r.size());
  std::sort(r.begin(), r.end(),
            [](const StepResult& a, const StepResult& b) { return a.dt > b.dt; });
  for (size_t k = 0; k < r.size(); ++k) {
    if (!(r[k].dt > 0) || !std::isfinite(r[k].dt)) {
      out.error = "a time step is not a positive number";
      return out;
    }
    if (k > 0 && r[k].dt == r[k - 1].dt) {
      out.error = "two results have the same time step";
      return out;
    }
    if (!std::isfinite(r[k].value)) {
      out.error = "a result is missing";
      return out;
    }
  }
  const bool fit = std::isnan(order);
  if (r.size() < (fit ? 3u : 2u)) {
    out.error = fit ? "fitting the order needs three time steps (or give the order)"
                    : "extrapolation needs two time steps";
    return out;
  }
  if (!fit && !(order > 0 && std::isfinite(order))) {
    out.error = "the order must be a positive number";
    return out;
  }
  bool weighted = true;
  for (const StepResult& s : r) weighted = weighted && s.standardError > 0;
  std::vector<double> w(r.size(), 1.0);
  if (weighted)
    for (size_t k = 0; k < r.size(); ++k) w[k] = 1 / (r[k].standardError * r[k].standardError);

  if (!estimateOf(r, w, order, out.estimate, out.order)) {
    out.error =
        "the results follow no power law R0 + K dt^p (their differences change sign, or the "
        "best p is not between 0.05 and 12)";
    return out;
  }
  out.ok = true;
  out.orderFitted = fit;

  // Propagated error: the estimate's derivative by each result (central differences through
  // the whole procedure, the order fit included), times that result's standard error.
  double variance = 0;
  for (size_t k = 0; k < r.size(); ++k) {
    const double se = r[k].standardError;
    if (!std::isfinite(se)) {
      variance = kNaN;
      break;
    }
    const double step = 1e-6 * std::max(1.0, std::fabs(r[k].value));
    std::vector<StepResult> up = r, down = r;
    up[k].value += step;
    down[k].value -= step;
    double eUp = 0, eDown = 0, pUnused = 0;
    if (!estimateOf(up, w, order, eUp, pUnused) || !estimateOf(down, w, order, eDown, pUnused)) {
      variance = kNaN;
      break;
    }
    const double derivative = (eUp - eDown) / (2 * step);
    variance += derivative * derivative * se * se;
  }
  out.standardError = std::sqrt(variance);

  out.twoPoint = kNaN;
  out.change = kNaN;
  if (r.size() >= 3) {
    const double whole = std::max(1.0, std::round(out.order));
    const StepResult& a = r[r.size() - 2];
    const StepResult& b = r[r.size() - 1];
    const double ha = std::pow(a.dt, whole), hb = std::pow(b.dt, whole);
    out.twoPoint = (ha * b.value - hb * a.value) / (ha - hb);
    out.change = out.estimate - out.twoPoint;
  }
  return out;
}

}  // namespace travek5
