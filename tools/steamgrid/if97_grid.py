#!/usr/bin/env python3
"""Writes the water-and-steam density grid of the nozzle meter run from IAPWS-IF97.

The grid holds, at each point of its temperature and pressure axes, the density of water (below the saturation
temperature at the point's pressure) or of steam (above it), in lbm/ft3. The densities come from the Industrial
Formulation 1997 for the Thermodynamic Properties of Water and Steam (IAPWS-IF97), written out below from its
published equations and coefficients: region 1 (liquid), region 2 (vapour), region 3 (near the critical point,
solved for density from its Helmholtz form), region 4 (the saturation line) and the boundary between regions 2
and 3. Only the standard library is used.

    tools/steamgrid/if97_grid.py                 writes qdApp/gasprops/steam/SteamGrid.cpp
    tools/steamgrid/if97_grid.py --check         fails when that file is not what this script writes
    tools/steamgrid/if97_grid.py --verify        prints the formulation's own check values and the saturation line
"""

import math
import pathlib
import sys

R = 0.461526  # kJ/(kg K)
T_CRITICAL = 647.096
RHO_CRITICAL = 322.0

# Region 1: I, J, n of the dimensionless Gibbs free energy.
REGION1 = [
    (0, -2, 0.14632971213167), (0, -1, -0.84548187169114), (0, 0, -0.37563603672040e1),
    (0, 1, 0.33855169168385e1), (0, 2, -0.95791963387872), (0, 3, 0.15772038513228),
    (0, 4, -0.16616417199501e-1), (0, 5, 0.81214629983568e-3), (1, -9, 0.28319080123804e-3),
    (1, -7, -0.60706301565874e-3), (1, -1, -0.18990068218419e-1), (1, 0, -0.32529748770505e-1),
    (1, 1, -0.21841717175414e-1), (1, 3, -0.52838357969930e-4), (2, -3, -0.47184321073267e-3),
    (2, 0, -0.30001780793026e-3), (2, 1, 0.47661393906987e-4), (2, 3, -0.44141845330846e-5),
    (2, 17, -0.72694996297594e-15), (3, -4, -0.31679644845054e-4), (3, 0, -0.28270797985312e-5),
    (3, 6, -0.85205128120103e-9), (4, -5, -0.22425281908000e-5), (4, -2, -0.65171222895601e-6),
    (4, 10, -0.14341729937924e-12), (5, -8, -0.40516996860117e-6), (8, -11, -0.12734301741641e-8),
    (8, -6, -0.17424871230634e-9), (21, -29, -0.68762131295531e-18), (23, -31, 0.14478307828521e-19),
    (29, -38, 0.26335781662795e-22), (30, -39, -0.11947622640071e-22), (31, -40, 0.18228094581404e-23),
    (32, -41, -0.93537087292458e-25),
]

# Region 2: I, J, n of the residual part of the dimensionless Gibbs free energy. The ideal-gas part adds 1/pi to
# the derivative by pi, whatever its coefficients.
REGION2 = [
    (1, 0, -0.17731742473213e-2), (1, 1, -0.17834862292358e-1), (1, 2, -0.45996013696365e-1),
    (1, 3, -0.57581259083432e-1), (1, 6, -0.50325278727930e-1), (2, 1, -0.33032641670203e-4),
    (2, 2, -0.18948987516315e-3), (2, 4, -0.39392777243355e-2), (2, 7, -0.43797295650573e-1),
    (2, 36, -0.26674547914087e-4), (3, 0, 0.20481737692309e-7), (3, 1, 0.43870667284435e-6),
    (3, 3, -0.32277677238570e-4), (3, 6, -0.15033924542148e-2), (3, 35, -0.40668253562649e-1),
    (4, 1, -0.78847309559367e-9), (4, 2, 0.12790717852285e-7), (4, 3, 0.48225372718507e-6),
    (5, 7, 0.22922076337661e-5), (6, 3, -0.16714766451061e-10), (6, 16, -0.21171472321355e-2),
    (6, 35, -0.23895741934104e2), (7, 0, -0.59059564324270e-17), (7, 11, -0.12621808899101e-5),
    (7, 25, -0.38946842435739e-1), (8, 8, 0.11256211360459e-10), (8, 36, -0.82311340897998e1),
    (9, 13, 0.19809712802088e-7), (10, 4, 0.10406965210174e-18), (10, 10, -0.10234747095929e-12),
    (10, 14, -0.10018179379511e-8), (16, 29, -0.80882908646985e-10), (16, 50, 0.10693031879409),
    (18, 57, -0.33662250574171), (20, 20, 0.89185845355421e-24), (20, 35, 0.30629316876232e-12),
    (20, 48, -0.42002467698208e-5), (21, 21, -0.59056029685639e-25), (22, 53, 0.37826947613457e-5),
    (23, 39, -0.12768608934681e-14), (24, 26, 0.73087610595061e-28), (24, 40, 0.55414715350778e-16),
    (24, 58, -0.94369707241210e-6),
]

# Region 3: n1 of the logarithmic term, then I, J, n of the dimensionless Helmholtz free energy.
REGION3_N1 = 0.10658070028513e1
REGION3 = [
    (0, 0, -0.15732845290239e2), (0, 1, 0.20944396974307e2), (0, 2, -0.76867707878716e1),
    (0, 7, 0.26185947787954e1), (0, 10, -0.28080781148620e1), (0, 12, 0.12053369696517e1),
    (0, 23, -0.84566812812502e-2), (1, 2, -0.12654315477714e1), (1, 6, -0.11524407806681e1),
    (1, 15, 0.88521043984318), (1, 17, -0.64207765181607), (2, 0, 0.38493460186671),
    (2, 2, -0.85214708824206), (2, 6, 0.48972281541877e1), (2, 7, -0.30502617256965e1),
    (2, 22, 0.39420536879154e-1), (2, 26, 0.12558408424308), (3, 0, -0.27999329698710),
    (3, 2, 0.13899799569460e1), (3, 4, -0.20189915023570e1), (3, 16, -0.82147637173963e-2),
    (3, 26, -0.47596035734923), (4, 0, 0.43984074473500e-1), (4, 2, -0.44476435428739),
    (4, 4, 0.90572070719733), (4, 26, 0.70522450087967), (5, 1, 0.10770512626332),
    (5, 3, -0.32913623258954), (5, 26, -0.50871062041158), (6, 0, -0.22175400873096e-1),
    (6, 2, 0.94260751665092e-1), (6, 26, 0.16436278447961), (7, 2, -0.13503372241348e-1),
    (8, 26, -0.14834345352472e-1), (9, 2, 0.57922953628084e-3), (9, 26, 0.32308904703711e-2),
    (10, 0, 0.80964802996215e-4), (10, 1, -0.16557679795037e-3), (11, 26, -0.44923899061815e-4),
]

# Region 4: the saturation-pressure equation.
N4 = [None, 0.11670521452767e4, -0.72421316703206e6, -0.17073846940092e2, 0.12020824702470e5,
      -0.32325550322333e7, 0.14915108613530e2, -0.48232657361591e4, 0.40511340542057e6,
      -0.23855557567849, 0.65017534844798e3]

# The boundary between regions 2 and 3.
B23 = (0.34805185628969e3, -0.11671859879975e1, 0.10192970039326e-2)


def density_region1(t, p):
    pi, tau = p / 16.53, 1386.0 / t
    gamma_pi = sum(-n * i * (7.1 - pi) ** (i - 1) * (tau - 1.222) ** j for i, j, n in REGION1)
    return p * 1000 / (R * t * pi * gamma_pi)


def density_region2(t, p):
    pi, tau = p, 540.0 / t
    residual_pi = sum(n * i * pi ** (i - 1) * (tau - 0.5) ** j for i, j, n in REGION2)
    return p * 1000 / (R * t * (1 + pi * residual_pi))


def pressure_region3(rho, t):
    delta, tau = rho / RHO_CRITICAL, T_CRITICAL / t
    delta_phi_delta = REGION3_N1 + sum(n * i * delta ** i * tau ** j for i, j, n in REGION3)
    return rho * R * t * delta_phi_delta / 1000


def saturation_pressure(t):
    theta = t + N4[9] / (t - N4[10])
    a = theta * theta + N4[1] * theta + N4[2]
    b = N4[3] * theta * theta + N4[4] * theta + N4[5]
    c = N4[6] * theta * theta + N4[7] * theta + N4[8]
    return (2 * c / (-b + math.sqrt(b * b - 4 * a * c))) ** 4


def saturation_temperature(p):
    beta = p ** 0.25
    e = beta * beta + N4[3] * beta + N4[6]
    f = N4[1] * beta * beta + N4[4] * beta + N4[7]
    g = N4[2] * beta * beta + N4[5] * beta + N4[8]
    d = 2 * g / (-f - math.sqrt(f * f - 4 * e * g))
    return (N4[10] + d - math.sqrt((N4[10] + d) ** 2 - 4 * (N4[9] + N4[10] * d))) / 2


def boundary23_pressure(t):
    return B23[0] + B23[1] * t + B23[2] * t * t


def density_region3(t, p, liquid):
    """The root of p(rho, t) = p on the liquid branch (searched down from 760 kg/m3) or on the vapour branch
    (searched up from 50 kg/m3): the first crossing from that side, then bisection."""
    step = 0.25
    rho = 760.0 if liquid else 50.0  # both well inside the region's range of validity
    f = pressure_region3(rho, t) - p
    while 50.0 <= rho <= 760.0:
        nxt = rho - step if liquid else rho + step
        g = pressure_region3(nxt, t) - p
        if (f > 0) != (g > 0):
            lo, hi = sorted((rho, nxt))
            for _ in range(200):
                mid = (lo + hi) / 2
                if (pressure_region3(mid, t) - p > 0) == (pressure_region3(lo, t) - p > 0):
                    lo = mid
                else:
                    hi = mid
            return (lo + hi) / 2
        rho, f = nxt, g
    raise ValueError(f"no region-3 density at {t} K and {p} MPa")


def density(t, p):
    """kg/m3 at t in K and p in MPa, on the side of the saturation line where the point lies."""
    if t <= 623.15:
        return density_region1(t, p) if p > saturation_pressure(t) else density_region2(t, p)
    if p <= boundary23_pressure(t):
        return density_region2(t, p)
    liquid = t < T_CRITICAL and p > saturation_pressure(t)
    return density_region3(t, p, liquid)


PSIA_IN_MPA = 0.006894757293168361
LBM_PER_FT3_IN_KG_PER_M3 = 16.018463373960138


def kelvin(deg_f):
    return (deg_f - 32) / 1.8 + 273.15


def grid_density(deg_f, psia):
    return density(kelvin(deg_f), psia * PSIA_IN_MPA) / LBM_PER_FT3_IN_KG_PER_M3


PRESSURES = [5.0, 15.0, 25.0] + [50.0 * i for i in range(1, 61)]
TEMPERATURES = [32.05, 35.001, 60.001, 85.001] + [110.0 + 25.0 * i for i in range(25)]

OUTPUT = pathlib.Path(__file__).resolve().parents[2] / "qdApp/gasprops/steam/SteamGrid.cpp"


def cpp_float(value):
    text = f"{value:.7g}"
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def source():
    lines = [
        "// Written by tools/steamgrid/if97_grid.py from IAPWS-IF97; do not edit by hand.",
        "",
        '#include "gasprops/steam/SteamGrid.h"',
        "",
        "namespace qd::steam {",
        "",
        "// clang-format off",
        "const std::array<float, gridPressureCount> gridPressuresPsia = {",
    ]
    for start in range(0, len(PRESSURES), 10):
        lines.append("    " + ", ".join(cpp_float(p) for p in PRESSURES[start:start + 10]) + ",")
    lines += ["};", "", "const std::array<float, gridTemperatureCount> gridTemperaturesDegF = {"]
    for start in range(0, len(TEMPERATURES), 10):
        lines.append("    " + ", ".join(cpp_float(t) for t in TEMPERATURES[start:start + 10]) + ",")
    lines += ["};", "", "const std::array<std::array<float, gridPressureCount>, gridTemperatureCount> "
              "gridDensitiesLbmPerFt3 = {{"]
    for t in TEMPERATURES:
        values = [cpp_float(grid_density(t, p)) for p in PRESSURES]
        lines.append(f"    {{ // {t:g} deg F")
        for start in range(0, len(values), 8):
            lines.append("        " + ", ".join(values[start:start + 8]) + ",")
        lines.append("    },")
    lines += ["}};", "// clang-format on", "", "} // namespace qd::steam", ""]
    assert len(PRESSURES) == 63 and len(TEMPERATURES) == 29
    return "\n".join(lines)


def verify():
    print("region 1, v in m3/kg:", 1 / density_region1(300, 3), 1 / density_region1(300, 80),
          1 / density_region1(500, 3), "(0.100215168e-2, 0.971180894e-3, 0.120241800e-2)")
    print("region 2, v in m3/kg:", 1 / density_region2(300, 0.0035), 1 / density_region2(700, 0.0035),
          1 / density_region2(700, 30), "(0.394913866e2, 0.923015898e2, 0.542946619e-2)")
    print("region 3, p in MPa:", pressure_region3(500, 650), pressure_region3(200, 650), pressure_region3(500, 750),
          "(0.255837018e2, 0.222930643e2, 0.783095639e2)")
    print("region 4, p in MPa:", saturation_pressure(300), saturation_pressure(500), saturation_pressure(600),
          "(0.353658941e-2, 0.263889776e1, 0.123443146e2)")
    print("region 4, T in K:", saturation_temperature(0.1), saturation_temperature(1), saturation_temperature(10),
          "(0.372755919e3, 0.453035632e3, 0.584149488e3)")
    print("boundary 2-3, p in MPa:", boundary23_pressure(623.15), "(0.165291643e2)")
    print("saturation line: psia, deg F, liquid and vapour lbm/ft3")
    for psia in PRESSURES:
        t = saturation_temperature(psia * PSIA_IN_MPA)
        p = psia * PSIA_IN_MPA
        if t <= 623.15:
            liquid, vapour = density_region1(t, p), density_region2(t, p)
        else:
            liquid, vapour = density_region3(t, p, True), density_region3(t, p, False)
        print(f"{psia:6g} {(t - 273.15) * 1.8 + 32:8.2f} {liquid / LBM_PER_FT3_IN_KG_PER_M3:8.5g} "
              f"{vapour / LBM_PER_FT3_IN_KG_PER_M3:8.5g}")


def main(argv):
    if "--verify" in argv:
        verify()
        return 0
    text = source()
    if "--check" in argv:
        if OUTPUT.read_text() != text:
            print(f"{OUTPUT} is not what {pathlib.Path(__file__).name} writes", file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
