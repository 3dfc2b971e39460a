#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generates the two shipped start ephemerides, data/EPHEM7.DB and data/EPHEM1.DB.

Both files hold the Sun (body 0) and the planets 1 to 9 at Julian day 2440400.5
(1969 June 28, 0 h), heliocentric, in km and km/s, in the frame of the mean ecliptic and
equinox of J2000 (x towards the equinox, z towards the north ecliptic pole).

EPHEM7.DB: the initial conditions of the numerical ephemeris DE405 at its own start epoch
  (Standish and Williams, Explanatory Supplement to the Astronomical Almanac, ch. 8,
  table 8.2), given there in au and au/day in the J2000 equatorial frame; converted with
  1 au = 149597870.691 km and rotated to the ecliptic with the obliquity 84381.448".
EPHEM1.DB: the same epoch computed from the JPL mean Keplerian elements valid 1800-2050
  (E. M. Standish, "Keplerian Elements for Approximate Positions of the Major Planets",
  table 1); velocities from the same Kepler orbit about the Sun, GM = 1.32712440018e11.

File layout (the program reads items separated by commas or line ends):
  1969, 6, 28, 0, 0, 0                      year, month, day, hour, minute, second
  k, a, e                                   body number, semi-major axis (km), eccentricity
  k, x, y, z, vx, vy, vz                    body number, position (km), velocity (km/s)
for k = 0 to 9, every line ended by CR LF. The semi-major axis and eccentricity are only a
reader's aid (the program skips them); they are the mean elements at the epoch. Numbers are
written with Python's shortest round-trip form, so they read back exactly.

Usage: tools/make_ephemerides.py [OUTPUT_FOLDER]   (default: the repository's data/ folder)
"""

import math
import os
import sys

AU_KM = 149597870.691          # km per au (DE405)
DAY_S = 86400.0                # seconds per day
OBLIQUITY_ARCSEC = 84381.448   # obliquity of the ecliptic at J2000
MU_SUN = 1.32712440018e11      # GM of the Sun, km^3/s^2
JD_EPOCH = 2440400.5
JD_J2000 = 2451545.0

NAMES = ["Sun", "Mercury", "Venus", "EM Bary", "Mars", "Jupiter", "Saturn", "Uranus",
         "Neptune", "Pluto"]

# DE405 at JED 2440400.5: heliocentric position (au) and velocity (au/day), J2000 equatorial.
DE405 = {
    1: ((0.3572602064472754, -0.9154904243051842e-1, -0.8598103998694038e-1),
        (0.3367845662193786e-2, 0.2488934284224929e-1, 0.1294407158679597e-1)),
    2: ((0.6082494331856041, -0.3491324431959006, -0.1955443457854069),
        (0.1095242010990884e-1, 0.1561250673986247e-1, 0.6328876451746666e-2)),
    3: ((0.1160149091391665, -0.9266055536403853, -0.4018062776069881),
        (0.1681162005220229e-1, 0.1743131687982032e-2, 0.7559737671361461e-3)),
    4: ((-0.1146885824390927, -0.1328366530833488e1, -0.6061551894193808),
        (0.1448200480794475e-1, 0.2372854923607114e-3, -0.2837498361023970e-3)),
    5: ((-0.5384209406992146e1, -0.8312476561610838, -0.2250947570335499),
        (0.1092363291218498e-2, -0.6523294191192267e-2, -0.2823012267219439e-2)),
    6: ((0.7889889933822818e1, 0.4595710726926013e1, 0.1558431516725090e1),
        (-0.3217203491093664e-2, 0.4330632233555692e-2, 0.1926417463799453e-2)),
    7: ((-0.1826990081497826e2, -0.1162711580219047e1, -0.2503695407425549),
        (0.2215401656274106e-3, -0.3767653558246162e-2, -0.1653243804922394e-2)),
    8: ((-0.1605954509192446e2, -0.2394294829087950e2, -0.9400422780354008e1),
        (0.2643122791576562e-2, -0.1503492080758795e-2, -0.6812710048723478e-3)),
    9: ((-0.3048782211215555e2, -0.8732454301967293, 0.8911296984184755e1),
        (0.3225621959332332e-3, -0.3148747927551605e-2, -0.1080177931593696e-2)),
}

# Mean Keplerian elements, J2000 mean ecliptic and equinox, valid 1800-2050: value at J2000
# and rate per Julian century of a (au), e, I (deg), L (deg), long. perihelion (deg),
# long. ascending node (deg).
ELEMENTS = {
    1: ((0.38709927, 0.20563593, 7.00497902, 252.25032350, 77.45779628, 48.33076593),
        (0.00000037, 0.00001906, -0.00594749, 149472.67411175, 0.16047689, -0.12534081)),
    2: ((0.72333566, 0.00677672, 3.39467605, 181.97909950, 131.60246718, 76.67984255),
        (0.00000390, -0.00004107, -0.00078890, 58517.81538729, 0.00268329, -0.27769418)),
    3: ((1.00000261, 0.01671123, -0.00001531, 100.46457166, 102.93768193, 0.0),
        (0.00000562, -0.00004392, -0.01294668, 35999.37244981, 0.32327364, 0.0)),
    4: ((1.52371034, 0.09339410, 1.84969142, -4.55343205, -23.94362959, 49.55953891),
        (0.00001847, 0.00007882, -0.00813131, 19140.30268499, 0.44441088, -0.29257343)),
    5: ((5.20288700, 0.04838624, 1.30439695, 34.39644051, 14.72847983, 100.47390909),
        (-0.00011607, -0.00013253, -0.00183714, 3034.74612775, 0.21252668, 0.20469106)),
    6: ((9.53667594, 0.05386179, 2.48599187, 49.95424423, 92.59887831, 113.66242448),
        (-0.00125060, -0.00050991, 0.00193609, 1222.49362201, -0.41897216, -0.28867794)),
    7: ((19.18916464, 0.04725744, 0.77263783, 313.23810451, 170.95427630, 74.01692503),
        (-0.00196176, -0.00004397, -0.00242939, 428.48202785, 0.40805281, 0.04240589)),
    8: ((30.06992276, 0.00859048, 1.77004347, -55.12002969, 44.96476227, 131.78422574),
        (0.00026291, 0.00005105, 0.00035372, 218.45945325, -0.32241464, -0.00508664)),
    9: ((39.48211675, 0.24882730, 17.14001206, 238.92903833, 224.06891629, 110.30393684),
        (-0.00031596, 0.00005170, 0.00004818, 145.20780515, -0.04062942, -0.01183482)),
}


def elements_at_epoch(k):
    """The six mean elements of planet k at the epoch: a (au), e, I, L, varpi, Omega (deg)."""
    t = (JD_EPOCH - JD_J2000) / 36525.0
    value, rate = ELEMENTS[k]
    return tuple(v + r * t for v, r in zip(value, rate))


def equatorial_to_ecliptic(vec):
    eps = math.radians(OBLIQUITY_ARCSEC / 3600.0)
    ce, se = math.cos(eps), math.sin(eps)
    x, y, z = vec
    return (x, ce * y + se * z, -se * y + ce * z)


def de405_state(k):
    """Heliocentric ecliptic state of planet k from DE405: km and km/s."""
    r_au, v_aud = DE405[k]
    r = equatorial_to_ecliptic(tuple(c * AU_KM for c in r_au))
    v = equatorial_to_ecliptic(tuple(c * AU_KM / DAY_S for c in v_aud))
    return r + v


def solve_kepler(m, e):
    """Eccentric anomaly E (radians) of mean anomaly m (radians) by Newton's method."""
    ecc_anomaly = m + e * math.sin(m)
    for _ in range(100):
        delta = (m - (ecc_anomaly - e * math.sin(ecc_anomaly))) / (1.0 - e * math.cos(ecc_anomaly))
        ecc_anomaly += delta
        if abs(delta) <= 1e-12:
            return ecc_anomaly
    raise RuntimeError("Kepler's equation did not converge")


def kepler_state(k):
    """Heliocentric ecliptic state of planet k from the mean elements: km and km/s."""
    a_au, e, incl, mean_long, varpi, node = elements_at_epoch(k)
    omega = varpi - node
    m = mean_long - varpi
    m = math.fmod(m, 360.0)
    if m > 180.0:
        m -= 360.0
    elif m < -180.0:
        m += 360.0
    ecc_anomaly = solve_kepler(math.radians(m), e)
    a = a_au * AU_KM
    root = math.sqrt(1.0 - e * e)
    # Position and velocity in the orbital plane (x' towards the perihelion).
    xp = a * (math.cos(ecc_anomaly) - e)
    yp = a * root * math.sin(ecc_anomaly)
    n = math.sqrt(MU_SUN / a ** 3)
    edot = n / (1.0 - e * math.cos(ecc_anomaly))
    vxp = -a * math.sin(ecc_anomaly) * edot
    vyp = a * root * math.cos(ecc_anomaly) * edot
    # Rotation to the ecliptic by the argument of perihelion, the inclination and the node.
    w, i, o = math.radians(omega), math.radians(incl), math.radians(node)
    cw, sw, ci, si, co, so = math.cos(w), math.sin(w), math.cos(i), math.sin(i), math.cos(o), math.sin(o)
    m11 = cw * co - sw * so * ci
    m12 = -sw * co - cw * so * ci
    m21 = cw * so + sw * co * ci
    m22 = -sw * so + cw * co * ci
    m31 = sw * si
    m32 = cw * si

    def rotate(p, q):
        return (m11 * p + m12 * q, m21 * p + m22 * q, m31 * p + m32 * q)

    return rotate(xp, yp) + rotate(vxp, vyp)


def number_text(v):
    """Shortest text that reads back as exactly v; whole zero as 0, exponent with a capital E."""
    if v == 0.0:
        return "0"
    return repr(float(v)).upper()


def ephemeris_text(state_of):
    lines = ["1969, 6, 28, 0, 0, 0"]
    lines.append("0, 0, 0")
    lines.append("0, 0, 0, 0, 0, 0, 0")
    for k in range(1, 10):
        a_au, e = elements_at_epoch(k)[:2]
        lines.append(", ".join([str(k), number_text(a_au * AU_KM), number_text(e)]))
        lines.append(", ".join([str(k)] + [number_text(c) for c in state_of(k)]))
    return "".join(line + "\r\n" for line in lines)


def longitude_deg(state):
    return math.degrees(math.atan2(state[1], state[0])) % 360.0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, os.pardir, "data")
    os.makedirs(out, exist_ok=True)
    for name, state_of in (("EPHEM7.DB", de405_state), ("EPHEM1.DB", kepler_state)):
        path = os.path.join(out, name)
        with open(path, "w", newline="") as f:
            f.write(ephemeris_text(state_of))
        print("wrote", os.path.normpath(path))
    print("planet     longitude difference EPHEM1 - EPHEM7 (arcsec)")
    for k in range(1, 10):
        d = longitude_deg(kepler_state(k)) - longitude_deg(de405_state(k))
        d = (d + 180.0) % 360.0 - 180.0
        print("%-9s  %9.1f" % (NAMES[k], d * 3600.0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
