"""Gas flow through an orifice worked out in double precision from the published equations, apart from the program:
compressibility and molar mass by the detail characterization of AGA Report No. 8 (1994), and the mass and volume
flow by AGA Report No. 3 (1992) Part 1, with the Reader-Harris/Gallagher discharge coefficient solved against the pipe
Reynolds number and the expansion factor of an upstream tap. The constants of the characterization are in reference/,
as published. SI units inside; the interface speaks the field's units.

The figures that the static checks hold the program against are worked out with this and kept in
reference/flow_rates.csv; `python3 tests/e2e/test_static_checks.py` writes that file again.
"""

import csv
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent / "reference"

# The order of the compositions in the program's registers and the tables of the project's test data.
COMPONENTS = (
    "N2 CO2 H2S H2O He C1 C2 C3 nC4 iC4 nC5 iC5 nC6 nC7 nC8 nC9 nC10 O2 CO H2 Ar".split()
)

R = 8.31451e-3  # MPa m3/(kmol K), as the characterization takes it
R_SI = 8314.51  # J/(kmol K)
M_AIR = 28.9625  # kg/kmol
PA_PER_PSI = 6894.757
PA_PER_INH2O = 248.84  # at 60 deg F, as AGA-3 takes it
M_PER_IN = 0.0254


def kelvin(deg_f):
    return (deg_f + 459.67) / 1.8


def _rows(name):
    with (HERE / name).open() as file:
        return list(csv.DictReader(file))


class Detail:
    """The detail characterization of AGA Report No. 8 (1994)."""

    def __init__(self):
        self.terms = [{k: float(v) for k, v in row.items()} for row in _rows("aga8_terms.csv")]
        self.params = {row["component"]: {k: float(v) for k, v in row.items() if k != "component"}
                       for row in _rows("aga8_components.csv")}
        self.binary = {}
        for row in _rows("aga8_binary.csv"):
            values = {k: float(row[k]) for k in ("E", "U", "K", "G")}
            self.binary[(row["component_i"], row["component_j"])] = values
            self.binary[(row["component_j"], row["component_i"])] = values

    def _pair(self, i, j, key):
        return self.binary.get((i, j), {}).get(key, 1.0)

    def characterize(self, percent):
        """The mixture's size, energy and orientation parameters and its second virial terms, for mole percent."""
        total = sum(percent.values())
        x = {name: value / total for name, value in percent.items() if value > 0}
        names = list(x)
        p = self.params
        k5 = sum(x[i] * p[i]["K"] ** 2.5 for i in names) ** 2
        u5 = sum(x[i] * p[i]["E"] ** 2.5 for i in names) ** 2
        g = sum(x[i] * p[i]["G"] for i in names)
        for a, i in enumerate(names):
            for j in names[a + 1:]:
                xij = 2 * x[i] * x[j]
                k5 += xij * (self._pair(i, j, "K") ** 5 - 1) * (p[i]["K"] * p[j]["K"]) ** 2.5
                u5 += xij * (self._pair(i, j, "U") ** 5 - 1) * (p[i]["E"] * p[j]["E"]) ** 2.5
                g += xij * (self._pair(i, j, "G") - 1) * (p[i]["G"] + p[j]["G"]) / 2
        mix = {
            "x": x,
            "M": sum(x[i] * p[i]["M"] for i in names),
            "K": k5 ** 0.2,
            "U": u5 ** 0.2,
            "G": g,
            "Q": sum(x[i] * p[i]["Q"] for i in names),
            "F": sum(x[i] ** 2 * p[i]["F"] for i in names),
        }
        # The second virial's sums over pairs, one for each of its 18 terms; T comes in later.
        mix["Bsum"] = []
        for t in self.terms[:18]:
            total_n = 0.0
            for i in names:
                for j in names:
                    eij = self._pair(i, j, "E") * math.sqrt(p[i]["E"] * p[j]["E"])
                    gij = self._pair(i, j, "G") * (p[i]["G"] + p[j]["G"]) / 2
                    bstar = ((gij + 1 - t["g"]) ** t["g"] * (p[i]["Q"] * p[j]["Q"] + 1 - t["q"]) ** t["q"]
                             * (math.sqrt(p[i]["F"] * p[j]["F"]) + 1 - t["f"]) ** t["f"]
                             * (p[i]["S"] * p[j]["S"] + 1 - t["s"]) ** t["s"]
                             * (p[i]["W"] * p[j]["W"] + 1 - t["w"]) ** t["w"])
                    total_n += x[i] * x[j] * eij ** t["u"] * (p[i]["K"] * p[j]["K"]) ** 1.5 * bstar
            mix["Bsum"].append(total_n)
        return mix

    def _z(self, mix, kelvins, molar_density):
        terms = self.terms
        b = sum(t["a"] * kelvins ** -t["u"] * s for t, s in zip(terms[:18], mix["Bsum"]))
        rho_r = mix["K"] ** 3 * molar_density
        cstar = [t["a"] * (mix["G"] + 1 - t["g"]) ** t["g"] * (mix["Q"] ** 2 + 1 - t["q"]) ** t["q"]
                 * (mix["F"] + 1 - t["f"]) ** t["f"] * mix["U"] ** t["u"] * kelvins ** -t["u"] for t in terms]
        z = 1 + b * molar_density - rho_r * sum(cstar[12:18])
        for t, c in zip(terms[12:], cstar[12:]):
            power = rho_r ** t["k"]
            z += c * (t["b"] - t["c"] * t["k"] * power) * rho_r ** t["b"] * math.exp(-t["c"] * power)
        return z

    def z(self, mix, deg_f, psia):
        """Compressibility, solving the equation of state for the molar density by Newton's method."""
        kelvins, mpa = kelvin(deg_f), psia * PA_PER_PSI * 1e-6
        rho = mpa / (R * kelvins)
        for _ in range(100):
            f = rho * R * kelvins * self._z(mix, kelvins, rho) - mpa
            h = rho * 1e-7
            slope = ((rho + h) * self._z(mix, kelvins, rho + h) - (rho - h) * self._z(mix, kelvins, rho - h)) / (2 * h)
            step = f / (R * kelvins * slope)
            rho -= step
            if abs(step) < 1e-14 * rho:
                break
        return mpa / (rho * R * kelvins)


def discharge_coefficient(beta, pipe_in, reynolds):
    """Reader-Harris/Gallagher, flange taps, AGA Report No. 3 (1992) Part 1."""
    l1 = l2 = 1 / pipe_in  # 1 in from each face of the plate
    m2 = 2 * l2 / (1 - beta)
    a = (19000 * beta / reynolds) ** 0.8
    upstream = (0.0433 + 0.0712 * math.exp(-8.5 * l1) - 0.1145 * math.exp(-6.0 * l1)) * (1 - 0.23 * a) * beta ** 4 / (
        1 - beta ** 4)
    downstream = -0.0116 * (m2 - 0.52 * m2 ** 1.3) * beta ** 1.1 * (1 - 0.14 * a)
    small_pipe = 0.003 * (1 - beta) * (2.8 - pipe_in) if pipe_in < 2.8 else 0
    return (0.5961 + 0.0291 * beta ** 2 - 0.229 * beta ** 8 + upstream + downstream + small_pipe
            + 0.000511 * (1e6 * beta / reynolds) ** 0.7 + (0.0210 + 0.0049 * a) * beta ** 4 * (1e6 / reynolds) ** 0.35)


def orifice_mass_flow(bore_m, pipe_m, pipe_in, dp_pa, upstream_pa, density, viscosity_pa_s, isentropic):
    """kg/s, with the discharge coefficient and expansion factor at which it holds."""
    beta = bore_m / pipe_m
    ev = 1 / math.sqrt(1 - beta ** 4)
    y = 1 - (0.41 + 0.35 * beta ** 4) * dp_pa / (isentropic * upstream_pa)
    cd = 0.6
    for _ in range(100):
        qm = math.pi / 4 * cd * ev * y * bore_m ** 2 * math.sqrt(2 * density * dp_pa)
        reynolds = 4 * qm / (math.pi * viscosity_pa_s * pipe_m)
        new = discharge_coefficient(beta, pipe_in, reynolds)
        if abs(new - cd) < 1e-13:
            break
        cd = new
    qm = math.pi / 4 * cd * ev * y * bore_m ** 2 * math.sqrt(2 * density * dp_pa)
    return qm, cd, y


class Run:
    """An orifice run with flange taps, the static pressure taken upstream, a plate of expansion `plate` and a pipe of
    `pipe_expansion` (in/in/deg F) measured at `reference_f`, Y and Fpv in use, and water vapour not counted."""

    def __init__(self, bore_in, pipe_in, plate=9.25e-6, pipe_expansion=6.2e-6, reference_f=68.0, isentropic=1.3,
                 viscosity_cp=0.010268, base_f=60.0, base_psia=14.73, air_z=0.99959):
        self.bore_in, self.pipe_in = bore_in, pipe_in
        self.plate, self.pipe_expansion, self.reference_f = plate, pipe_expansion, reference_f
        self.isentropic, self.viscosity_cp = isentropic, viscosity_cp
        self.base_f, self.base_psia, self.air_z = base_f, base_psia, air_z
        self.detail = Detail()
        self._gases = {}  # composition -> (characterization, base compressibility)
        self._flowing = {}  # (composition, deg F, psia) -> compressibility

    def _gas(self, percent):
        key = tuple(sorted(percent.items()))
        if key not in self._gases:
            mix = self.detail.characterize(percent)
            self._gases[key] = mix, self.detail.z(mix, self.base_f, self.base_psia)
        return key, *self._gases[key]

    def real_relative_density(self, percent):
        """Of the gas at base conditions, as the run is told it."""
        mix = self.detail.characterize(percent)
        return mix["M"] / M_AIR * self.air_z / self.detail.z(mix, self.base_f, self.base_psia)

    def flow(self, percent, dp_inh2o, psia, deg_f, relative_density=None):
        """The volume flow rate at base conditions, ft3/h, and the figures on the way. The gas's density follows from
        its real relative density, as the run is given it, and its compressibilities from the composition."""
        key, mix, zb = self._gas(percent)
        if (key, deg_f, psia) not in self._flowing:
            self._flowing[key, deg_f, psia] = self.detail.z(mix, deg_f, psia)
        zf = self._flowing[key, deg_f, psia]
        real = relative_density or self.real_relative_density(percent)
        molar_mass = real * M_AIR * zb / self.air_z
        bore = self.bore_in * (1 + self.plate * (deg_f - self.reference_f))
        pipe = self.pipe_in * (1 + self.pipe_expansion * (deg_f - self.reference_f))
        density = psia * PA_PER_PSI * molar_mass / (zf * R_SI * kelvin(deg_f))
        base_density = self.base_psia * PA_PER_PSI * molar_mass / (zb * R_SI * kelvin(self.base_f))
        qm, cd, y = orifice_mass_flow(bore * M_PER_IN, pipe * M_PER_IN, pipe, dp_inh2o * PA_PER_INH2O,
                                      psia * PA_PER_PSI, density, self.viscosity_cp * 1e-3, self.isentropic)
        cubic_feet = qm * 3600 / base_density / M_PER_IN ** 3 / 1728
        return {"scf_per_hour": cubic_feet, "cd": cd, "y": y, "zf": zf, "zb": zb, "relative_density": real}


def extension(dp_inh2o, psia, deg_f):
    """What a run of metric equations integrates over time: the root of static pressure in bar times differential in
    mbar over absolute temperature."""
    bar = psia * PA_PER_PSI * 1e-5
    mbar = dp_inh2o * PA_PER_INH2O * 1e-2
    return math.sqrt(bar * mbar / kelvin(deg_f))
