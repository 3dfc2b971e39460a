// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain scalar form of the integrator's set-up and step: the double loops over bodies and pairs
// written out exactly as the physics reads, one floating-point operation after the other, with
// no vectors, no masks and no hoisting. Tests require the fast integrator to give the same bits;
// benchmarks time both. Header-only so that tests and benchmarks share it.
//
// Also a realistic start state: the Sun and its planets on slightly eccentric, slightly inclined
// orbits at their mean distances, in km and km/s (literal values, so that every build starts
// from the same bits).
#include <cmath>

#include "sim/integrator.h"

namespace travek5::reference {

inline void setup(Integrator& g, int nstars, double gconst, const double* mass, double tdelta,
                  double c) {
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
  const double dt = g.dt;
  // 3. Instantaneous differences and the first delays.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      g.dx(i, j) = g.x[j] - g.x[i];
      g.dy(i, j) = g.y[j] - g.y[i];
      g.dz(i, j) = g.z[j] - g.z[i];
      const double d =
          std::sqrt(g.dx(i, j) * g.dx(i, j) + g.dy(i, j) * g.dy(i, j) + g.dz(i, j) * g.dz(i, j));
      if (c != 0) {
        g.delay(i, j) = d / c;
      } else {
        g.delay(i, j) = 0;
      }
    }
  }
  // 4. Start acceleration (instantaneous pull), velocity and position one step before.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double r2 = g.dx(i, j) * g.dx(i, j) + g.dy(i, j) * g.dy(i, j) + g.dz(i, j) * g.dz(i, j);
      const double d = std::sqrt(r2);
      const double d3 = r2 * d;
      g.ax0[i] = g.ax0[i] + (g.gm[j] / d3) * g.dx(i, j);
      g.ay0[i] = g.ay0[i] + (g.gm[j] / d3) * g.dy(i, j);
      g.az0[i] = g.az0[i] + (g.gm[j] / d3) * g.dz(i, j);
    }
    g.vxt1[i] = g.vx[i] - g.ax0[i] * dt;
    g.vyt1[i] = g.vy[i] - g.ay0[i] * dt;
    g.vzt1[i] = g.vz[i] - g.az0[i] * dt;
    g.xt1[i] = g.x[i] - dt * (g.vx[i] - g.ax0[i] * dt);
    g.yt1[i] = g.y[i] - dt * (g.vy[i] - g.ay0[i] * dt);
    g.zt1[i] = g.z[i] - dt * (g.vz[i] - g.az0[i] * dt);
  }
  // 5. Acceleration one step before the start, velocity and position two steps before.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      if (j == i) continue;
      const double px = g.dx(i, j) - dt * ((g.vx[j] - g.vx[i]) - dt * (g.ax0[j] - g.ax0[i]));
      const double py = g.dy(i, j) - dt * ((g.vy[j] - g.vy[i]) - dt * (g.ay0[j] - g.ay0[i]));
      const double pz = g.dz(i, j) - dt * ((g.vz[j] - g.vz[i]) - dt * (g.az0[j] - g.az0[i]));
      const double r2 = px * px + py * py + pz * pz;
      const double d = std::sqrt(r2);
      const double d3 = r2 * d;
      g.axprev[i] = g.axprev[i] + (g.gm[j] / d3) * px;
      g.ayprev[i] = g.ayprev[i] + (g.gm[j] / d3) * py;
      g.azprev[i] = g.azprev[i] + (g.gm[j] / d3) * pz;
    }
    g.vxt2[i] = g.vx[i] - (g.ax0[i] + g.axprev[i]) * dt;
    g.vyt2[i] = g.vy[i] - (g.ay0[i] + g.ayprev[i]) * dt;
    g.vzt2[i] = g.vz[i] - (g.az0[i] + g.azprev[i]) * dt;
    g.xt2[i] = g.x[i] - dt * (2 * g.vx[i] - dt * (2 * g.ax0[i] + g.axprev[i]));
    g.yt2[i] = g.y[i] - dt * (2 * g.vy[i] - dt * (2 * g.ay0[i] + g.ayprev[i]));
    g.zt2[i] = g.z[i] - dt * (2 * g.vz[i] - dt * (2 * g.az0[i] + g.azprev[i]));
  }
  // 7. Light-time iteration, ten passes.
  for (int pass = 0; pass < 10; ++pass) {
    for (int i = 0; i <= n; ++i) {
      for (int j = 0; j <= n; ++j) {
        if (j == i) continue;
        const double h = g.delay(i, j) / 2;
        g.dxr(i, j) =
            (-3 * g.vxt1[j] + g.vxt2[j] + g.delay(i, j) / dt * (g.vxt1[j] - g.vxt2[j])) * h +
            g.dx(i, j);
        g.dyr(i, j) =
            (-3 * g.vyt1[j] + g.vyt2[j] + g.delay(i, j) / dt * (g.vyt1[j] - g.vyt2[j])) * h +
            g.dy(i, j);
        g.dzr(i, j) =
            (-3 * g.vzt1[j] + g.vzt2[j] + g.delay(i, j) / dt * (g.vzt1[j] - g.vzt2[j])) * h +
            g.dz(i, j);
        const double d = std::sqrt(g.dxr(i, j) * g.dxr(i, j) + g.dyr(i, j) * g.dyr(i, j) +
                                   g.dzr(i, j) * g.dzr(i, j));
        if (c != 0) {
          g.delay(i, j) = d / c;
        } else {
          g.delay(i, j) = 0;
        }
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
  // 9. Differences from the sums.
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

inline void step(Integrator& g, int nstars, double c) {
  const int n = nstars;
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
      if (c != 0) {
        g.delay(i, j) = d / c;
      } else {
        g.delay(i, j) = 0;
      }
      const double f = g.gm[j] / d3;
      g.ax[i] = f * g.dxr(i, j) + g.ax[i];
      g.ay[i] = f * g.dyr(i, j) + g.ay[i];
      g.az[i] = f * g.dzr(i, j) + g.az[i];
    }
  }
  // 2. Update of the sums and the position history.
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
  }
  // 3. Differences from the sums; the lower triangle by antisymmetry.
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

// Start state of bodies 0 (the Sun) to 10, km, km/s, kg. Bodies 1 to 9 go round the Sun at the
// mean distances of the planets, a few degrees out of the x-y plane; the Sun's velocity cancels
// the momentum of planets 1 to 7; body 10 is a heavy outer body (three Jupiter masses).
struct BodyState {
  double x, y, z, vx, vy, vz, mass;
};

inline constexpr BodyState kSolarSystem[kBodySlots] = {
    {-524363.221651, 923988.851679, 58322.1558841, -0.0143284726929, -0.00361527062813,
     -0.00026055311087, 1.9891e+30},
    {20983805.2797, 53969500.7257, 659394.646291, -45.957281767, 17.8659187756, 0.218284235231,
     3.3022e+23},
    {-54628690.6991, 93378795.0873, 2282128.59596, -31.590599748, -18.4701777842, -0.451401422072,
     4.869e+24},
    {-148100920.276, 21097095.7484, 773595.38263, -4.26626703355, -29.9088402294, -1.09670738462,
     5.9742e+24},
    {-165468418.51, -156581697.997, -7658122.648, 17.0932584304, -18.0202736214, -0.881338415081,
     6.4191e+23},
    {68100315.4001, -773867166.785, -47331743.569, 13.5934804933, 1.19176812141, 0.072891660917,
     1.8988e+27},
    {1193133557.39, -785032783.37, -57649203.9904, 5.38579783072, 8.14170872149, 0.597889714746,
     5.685e+26},
    {2731955395.11, 892419956.006, 76507378.5964, -2.18015528234, 6.62539091938, 0.567996365396,
     8.6625e+25},
    {1561401377.35, 4205008714.25, 412304709.312, -5.32052601993, 1.95680197444, 0.191866111125,
     1.0278e+26},
    {-3072007300.73, 5025104158.69, 554776664.001, -4.10844992972, -2.48138312068, -0.273947246928,
     1.5e+22},
    {3590788555.77, -8786868362.99, -383642957.941, 3.52954530244, 1.43961835344, 0.0628550947396,
     3e+27},
};

inline constexpr double kGconst = 6.672E-20;

// Puts bodies 0 to nstars of kSolarSystem into g's start state and their masses into mass.
inline void placeSolarSystem(Integrator& g, int nstars, double* mass) {
  for (int i = 0; i <= nstars; ++i) {
    g.x[i] = kSolarSystem[i].x;
    g.y[i] = kSolarSystem[i].y;
    g.z[i] = kSolarSystem[i].z;
    g.vx[i] = kSolarSystem[i].vx;
    g.vy[i] = kSolarSystem[i].vy;
    g.vz[i] = kSolarSystem[i].vz;
    mass[i] = kSolarSystem[i].mass;
  }
}

}  // namespace travek5::reference
