"""The static checks that the federal rule for flow-computer software (43 CFR 3175.141 and 3175.142) asks for, on the
orifice run of the sample site over the replayed day, against figures worked out apart from the program
(reference_flow.py, kept in reference/flow_rates.csv):

(a) the flow rate at base conditions for fixed inputs and several gases;
(b) one input set held a day: each hourly record and the daily record;
(c) every logged setting changed, each change in the event log with its old and new value, and an input beyond its
    transmitter's calibrated span in the event log and the run's status.
"""

import csv
import math
import struct
import time

import pytest

from conftest import PROJECT, wait_for
from reference_flow import COMPONENTS, HERE, M_PER_IN, PA_PER_INH2O, PA_PER_PSI, Run, extension, orifice_mass_flow
from sample_site import SampleSite

PPM = 50e-6
START, DAY, HOUR = "01/15/24 23:58:00", 86400, 3600
RUN = 10  # the orifice run's slot
SAMPLE_GAS = {"N2": 0.2595, "CO2": 0.5956, "C1": 96.5222, "C2": 1.8186, "C3": 0.4596, "nC4": 0.1007, "iC4": 0.0977,
              "nC5": 0.0324, "iC5": 0.0473, "nC6": 0.0664}
SAMPLE_INPUTS = (50.0, 500.0, 68.0)  # inH2O, psia, deg F, as site/sample.site has them
SAMPLE_RELATIVE_DENSITY = 0.581078
FIELD_INPUTS = (63.417, 572.062, 144.672)  # as a field's transmitters read: no float holds them exactly
INPUT_SETS = [(50, 500, 68), (100, 1000, 40), (20, 250, 100), (150, 1200, 60), (10, 100, 30)]
GASES = ["gulf_coast", "amarillo", "ekofisk", "high_n2", "high_co2"]
# What the reference takes the run's settings to be: their registers and values.
SETTINGS = {"7.8": 2.0, "7.9": 4.026, "7.13": 1.3, "7.14": 0.010268, "3.14": 9.25, "3.15": 6.2, "32.3": 68, "32.4": 68,
            "7.10": 14.73, "7.11": 60, "3.13": 0.99959, "0.7": 40, "0.8": 18, "0.12": 12, "31.1": 1}
FIGURES = HERE / "flow_rates.csv"
PROFILE_FIGURES = PROJECT / "tests/data/orifice/profile_hours.csv"
DP_CUTOFF = 0.5  # inH2O


def _profiles():
    """An hour of inputs that change every second (inH2O, psia, deg F at second s), as the period sums test of the
    orifice run feeds them; flow is cut for five minutes by a differential below the cutoff."""
    def ramp(s):
        return 200.0 * s / HOUR

    def sine(s):
        return 572.062 + 80.3 * math.sin(2 * math.pi * s / 900)

    def step(s):
        return 40.0 if s < 1800 else 100.0

    def cut(s):
        return 1200 <= s < 1500

    dp, psia, deg_f = FIELD_INPUTS
    return {"steady": lambda s: FIELD_INPUTS,
            "dp ramp": lambda s: (ramp(s), psia, deg_f),
            "pressure sine": lambda s: (dp, sine(s), deg_f),
            "temperature step": lambda s: (dp, psia, step(s)),
            "flow cut": lambda s: (0.3 if cut(s) else dp, psia, deg_f),
            "all at once": lambda s: (0.3 if cut(s) else ramp(s), sine(s), step(s))}


def as_f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def work_out_profile_hours():
    """The rows of profile_hours.csv: the gas of each second of a profile's hour, at the inputs as a float holds them,
    worked out one second at a time and added up in double."""
    run = Run(bore_in=2.0, pipe_in=4.026)
    rows = []
    for name, profile in _profiles().items():
        flow_seconds, volume = 0, 0.0
        for second in range(HOUR):
            dp, psia, deg_f = (as_f32(value) for value in profile(second))
            if dp < DP_CUTOFF:
                continue
            flow_seconds += 1
            volume += run.flow(SAMPLE_GAS, dp, psia, deg_f, SAMPLE_RELATIVE_DENSITY)["scf_per_hour"] / HOUR
        rows.append({"profile": name, "flow_seconds": flow_seconds, "scf": f"{volume:.6f}"})
    return rows


def kept_profile_hours():
    with PROFILE_FIGURES.open() as file:
        return list(csv.DictReader(file))


def reference_cases():
    gases = {row["gas"]: {name: float(row[name]) for name in COMPONENTS}
             for row in csv.DictReader((PROJECT / "tests/data/gas/aga8_detail.csv").open())}
    run = Run(bore_in=2.0, pipe_in=4.026)
    yield "sample", SAMPLE_INPUTS, SAMPLE_GAS, SAMPLE_RELATIVE_DENSITY, run
    for gas in GASES:
        relative_density = round(run.real_relative_density(gases[gas]), 6)
        for inputs in INPUT_SETS:
            yield gas, inputs, gases[gas], relative_density, run


def work_out_figures():
    """The rows of flow_rates.csv."""
    rows = []
    for gas, (dp, psia, deg_f), percent, relative_density, run in reference_cases():
        flow = run.flow(percent, dp, psia, deg_f, relative_density)
        rows.append({"gas": gas, "dp_inH2O": dp, "P_psia": psia, "T_degF": deg_f, "relative_density": relative_density,
                     **{name: percent.get(name, 0) for name in COMPONENTS},
                     "cd": f"{flow['cd']:.10f}", "y": f"{flow['y']:.10f}", "zf": f"{flow['zf']:.10f}",
                     "zb": f"{flow['zb']:.10f}", "scf_per_hour": f"{flow['scf_per_hour']:.6f}",
                     "extension": f"{extension(dp, psia, deg_f):.10f}"})
    return rows


def kept_figures():
    with FIGURES.open() as file:
        return list(csv.DictReader(file))


def records(path):
    """The records of a run's ring file, by sequence number. A ring's record size is what makes the sequence numbers
    of its first slots count up from 0."""
    data = path.read_bytes()
    for size in range(18, 257):
        if len(data) % size == 0 and all(struct.unpack_from("<H", data, at * size + 4)[0] == at for at in (1, 2)):
            break
    found = {}
    for at in range(0, len(data) - size + 1, size):
        record = data[at:at + size]
        if struct.unpack_from("<I", record)[0]:
            found[struct.unpack_from("<H", record, 4)[0]] = record
    return found


def events(path):
    """(sequence, code, old, new) of each event record, oldest first; the values as the four bytes that they are."""
    data = path.read_bytes()
    found = []
    for at in range(0, len(data) - 17, 18):
        time, sequence, code, old, new = struct.unpack_from("<I x H H 4s 4s", data, at)
        if time:
            found.append((sequence, code, old, new))
    return sorted(found)


def as_float(value):
    return struct.unpack("<f", value)[0]


def within(actual, expected, ppm=PPM):
    return abs(actual - expected) <= ppm * abs(expected)


def test_the_reference_stands_on_the_published_figures_and_the_kept_ones_on_it():
    """The reference's equations give the published compressibilities and orifice flows, and the kept figures are
    what they give."""
    run = Run(bore_in=2.0, pipe_in=4.026)
    for row in csv.DictReader((PROJECT / "tests/data/gas/aga8_detail.csv").open()):
        mix = run.detail.characterize({name: float(row[name]) for name in COMPONENTS})
        assert run.detail.z(mix, float(row["temperature_degF"]), float(row["pressure_psia"])) == pytest.approx(
            float(row["z"]), rel=1e-7), row["gas"]
        assert run.detail.z(mix, 60, 14.73) == pytest.approx(float(row["z_base"]), rel=1e-7)
    for row in csv.DictReader((PROJECT / "tests/data/orifice/orifice_flow.csv").open()):
        if row["method"] != "2":
            continue
        pipe, bore = float(row["D_in"]), float(row["d_in"])
        mass, cd, y = orifice_mass_flow(bore * M_PER_IN, pipe * M_PER_IN, pipe, float(row["dP_inH2O"]) * PA_PER_INH2O,
                                        float(row["P_upstream_psia"]) * PA_PER_PSI, float(row["density_kg_per_m3"]),
                                        float(row["viscosity_cP"]) * 1e-3, float(row["isentropic_exponent"]))
        assert (cd, y, mass * 3600) == pytest.approx(
            (float(row["Cd"]), float(row["Y"]), float(row["mass_flow_kg_per_h"])), rel=1e-7)
    worked = [{key: str(value) for key, value in row.items()} for row in work_out_figures()]
    assert worked == kept_figures(), "reference/flow_rates.csv is not what reference_flow.py gives"
    worked = [{key: str(value) for key, value in row.items()} for row in work_out_profile_hours()]
    assert worked == kept_profile_hours(), "tests/data/orifice/profile_hours.csv is not what reference_flow.py gives"


def test_flow_rates_records_and_event_log_agree_with_the_reference(device):
    figures = kept_figures()
    site = SampleSite(device, "[slot 10 orifice]\n1.9 = 1000          # room for every event of the test\n")

    # (b) The replayed day: from the start that scripts/replay gives it, through the day and ten seconds.
    device.start("--start-at", START, "--stop-after", 120 + DAY + 10, speed=100000)
    assert device.process.wait(600) == 0, device.console()
    device.process = None
    folder = next(device.fs.glob("qdData/SUAGA3-*"))
    check_the_day(folder, SAMPLE_INPUTS, float(figures[0]["scf_per_hour"]), float(figures[0]["extension"]))

    site.start(speed=100)
    admin = site.log_in()
    values = admin.read("~".join(f"{RUN}.{register}" for register in SETTINGS)).split("~")
    assert dict(zip(SETTINGS, map(float, values))) == pytest.approx(SETTINGS), "the settings that the reference takes"

    check_flow_rates(site, admin, figures[1:])
    first = latest_event(admin)
    expected = go_beyond_the_span(site, admin) + change_every_setting(admin)
    device.stop()
    logged = [(code, old, new) for sequence, code, old, new in events(next(folder.glob("*.ELR"))) if sequence > first]
    # The composition written a component at a time soon sums far below 100 %, which the run tells at its next
    # calculations, between the writes as they fall.
    analysis_total = 420
    totals = [as_float(new) for code, _, new in logged if code == analysis_total]
    assert totals and all(total < 98 for total in totals), totals
    logged = [event for event in logged if event[0] != analysis_total]
    assert [code for code, _, _ in logged] == [code for code, _, _ in expected]
    for (code, old, new), (_, wanted_old, wanted_new) in zip(logged, expected):
        if isinstance(wanted_old, float):  # as the page showed it, to six decimals
            assert (as_float(old), as_float(new)) == pytest.approx((wanted_old, wanted_new), rel=1e-6, abs=1e-6), code
        else:
            assert (old, new) == (wanted_old, wanted_new), code


def test_a_day_at_inputs_that_are_not_binary_numbers_keeps_to_the_reference(device):
    """Real pressures and temperatures are not binary numbers: every second that a record sums is one that a float
    cannot hold exactly, and the records must still hold to the reference within a few parts per million."""
    site = SampleSite(device)
    set_inputs(site, *FIELD_INPUTS)
    device.start("--start-at", START, "--stop-after", 120 + DAY + 10, speed=100000)
    assert device.process.wait(600) == 0, device.console()
    device.process = None
    flow = Run(bore_in=2.0, pipe_in=4.026).flow(SAMPLE_GAS, *FIELD_INPUTS, SAMPLE_RELATIVE_DENSITY)
    check_the_day(next(device.fs.glob("qdData/SUAGA3-*")), FIELD_INPUTS, flow["scf_per_hour"],
                  extension(*FIELD_INPUTS), ppm=5e-6)


def test_a_long_calculation_period_bills_the_integral_value_times_the_multiplier_of_its_averages(device):
    """A calculation period of 300 s while the differential alternates between 20 and 180 inH2O, about every 150 s:
    the period's volume is the rate at its averages per unit of their extension (the integral multiplier) times the
    extension integrated over its seconds (the integral value), as worked out here from the reference."""
    speed = 50
    site = SampleSite(device, "[slot 10 orifice]\n1.6 = 300\n")
    site.start(speed=speed)
    admin = site.log_in()
    dp, psia, deg_f = SAMPLE_INPUTS
    run = Run(bore_in=2.0, pipe_in=4.026)
    last = f"{RUN}.7.27~{RUN}.7.26~{RUN}.7.28~{RUN}.7.33~{RUN}.7.5"
    checked = 0
    previous = admin.read(last)
    while checked < 3:
        for differential in (20, 180):
            site.set_input("differential_pressure", differential)
            time.sleep(150 / speed)
        wait_for(lambda: admin.read(last) != previous, "the end of a calculation period")
        previous = admin.read(last)
        average_dp, average_psia, average_deg_f, rate, volume = map(float, previous.split("~"))
        at_180 = (average_dp - 20) * 300 / 160
        if abs(at_180 - round(at_180)) > 0.01 or not 0 < at_180 < 300:
            continue  # a period that began at the sample's differential, before the first change
        at_180 = round(at_180)
        figure = run.flow(SAMPLE_GAS, average_dp, average_psia, average_deg_f, SAMPLE_RELATIVE_DENSITY)
        multiplier = figure["scf_per_hour"] / extension(average_dp, average_psia, average_deg_f)
        integral = ((300 - at_180) * extension(20, psia, deg_f) + at_180 * extension(180, psia, deg_f)) / HOUR
        assert within(rate, figure["scf_per_hour"], 5e-6), (average_dp, rate, figure["scf_per_hour"])
        assert within(volume / (rate * 300 / HOUR), multiplier * integral / (figure["scf_per_hour"] * 300 / HOUR),
                      50e-6), (average_dp, volume)
        checked += 1
    site.set_input("differential_pressure", dp)


def check_the_day(folder, inputs, scf_per_hour, integral_per_hour, ppm=PPM):
    """Each hour of the contract day, and the day, at steady `inputs`."""
    dp, psia, deg_f = inputs
    per_hour = scf_per_hour / 1000  # the records' thousands
    hours = records(next(folder.glob("*.LPR")))
    day = [record for record in records(next(folder.glob("*.DPR"))).values()
           if struct.unpack_from("<I", record, 33)[0] == DAY]
    assert len(day) == 1, "one whole day"
    start = struct.unpack_from("<I", day[0])[0]
    of_the_day = [record for record in hours.values() if start <= struct.unpack_from("<I", record)[0] < start + DAY]
    assert len(of_the_day) == 24
    for record in of_the_day:
        (dp_average, pressure, temperature, integral, volume, _energy, flow_time,
         period) = struct.unpack_from("<4f2f2H", record, 6)
        assert (flow_time, period) == (HOUR, HOUR)
        for actual, expected in [(volume, per_hour), (integral, integral_per_hour), (dp_average, dp),
                                 (pressure, psia), (temperature, deg_f)]:
            assert within(actual, expected, ppm), (struct.unpack_from("<I", record)[0], actual, expected)
    integral, volume = struct.unpack_from("<f f", day[0], 13)
    flow_time, back_flow, seconds = struct.unpack_from("<3I", day[0], 25)
    assert (flow_time, back_flow, seconds) == (DAY, 0, DAY)
    statistics = {name: struct.unpack_from("<f", day[0], offset)[0] for name, offset in
                  [("pressure", 40), ("dp", 60), ("temperature", 80)]}
    for actual, expected in [(volume, 24 * per_hour), (integral, 24 * integral_per_hour),
                             (statistics["dp"], dp), (statistics["pressure"], psia),
                             (statistics["temperature"], deg_f)]:
        assert within(actual, expected, ppm), (actual, expected)


def set_inputs(site, dp, psia, deg_f):
    site.set_input("differential_pressure", dp)
    site.set_input("static_pressure", psia)
    site.set_input("temperature", deg_f)


def check_flow_rates(site, admin, figures):
    """(a) The volume rate at base conditions of a calculation period, for each gas and input set."""
    components = [f"{RUN}.3.{21 + at}" for at in range(len(COMPONENTS))]
    for figure in figures:
        dp, psia, deg_f = (float(figure[name]) for name in ("dp_inH2O", "P_psia", "T_degF"))
        gas = "~".join(f"{address}={figure[name]}" for address, name in zip(components, COMPONENTS))
        assert admin.write(f"{gas}~{RUN}.3.20={figure['relative_density']}") == "true"
        set_inputs(site, dp, psia, deg_f)
        averages = f"{RUN}.7.27~{RUN}.7.26~{RUN}.7.28~{RUN}.7.35"
        wanted = [dp, psia, deg_f, float(figure["relative_density"])]
        # A period that began before the change shows averages between the two.
        wait_for(lambda: list(map(float, admin.read(averages).split("~"))) == pytest.approx(wanted, rel=1e-7),
                 "a calculation period at the new inputs")
        rate = float(admin.read(f"{RUN}.7.33"))
        assert within(rate, float(figure["scf_per_hour"])), figure
    set_inputs(site, *SAMPLE_INPUTS)



def latest_event(admin):
    return int(admin.read(f"{RUN}.1.18"))


# (c) Every logged setting of the run, with a new value, in an order in which no change makes another. The value
# kinds: f a float, B a byte, H and I unsigned words of 2 and 4 bytes. Not here: the analyser's slot, which must name
# an analyser, and the test log, which changes the log period itself.
FLOAT_SETTINGS = {"3.4": 61.5, "3.11": 1234.5, "3.12": 0.61, "3.13": 0.9996, "3.14": 9.3, "3.15": 6.3, "3.16": 14.5,
                  "3.17": 1.01, "3.18": 1.02, "3.19": 1040, "3.20": 0.6,
                  **{f"3.{21 + at}": 0.05 * (at + 1) for at in range(len(COMPONENTS))},
                  "3.42": 7, "3.43": 0.5, "3.78": 450, "3.89": 0.8, "3.90": 30, "7.3": 0.5, "7.8": 2.1, "7.9": 4.1,
                  "7.10": 14.696, "7.11": 59, "7.12": 1.001, "7.13": 1.31, "7.14": 0.0103, "7.55": 55, "32.3": 70,
                  "32.4": 70, "32.12": 2500, "32.13": 1, "32.14": 300, "32.15": -40, "32.16": 300, "32.17": 0.1}
WORD_SETTINGS = [("0.12", 11, "B"), ("0.13", 1, "B"), ("0.14", 0, "B"), ("0.15", 1, "B"), ("0.49", 1, "B"),
                 ("0.64", 1, "B"), ("0.68", 1, "B"), ("0.69", 1, "B"), ("0.74", 2, "B"), ("0.75", 2, "B"),
                 ("6.6", 1, "B"), ("31.0", 1, "B"), ("31.1", 2, "B"), ("1.5", 60, "H"),
                 ("2.0", 1800, "I"), ("0.0", 7, "B"), ("0.55", 1, "B"), ("0.3", 1, "B")]
CODES = {"0.0": 5, "0.3": 165, "0.12": 108, "0.13": 164, "0.14": 142, "0.15": 172, "0.49": 347, "0.55": 349,
         "0.64": 360, "0.68": 600, "0.69": 643, "0.74": 723, "0.75": 724, "1.5": 189, "2.0": 118, "6.4": 672,
         "6.6": 601, "31.0": 197, "31.1": 190, "3.4": 79, "3.11": 60, "3.12": 112, "3.13": 115, "3.14": 136,
         "3.15": 137, "3.16": 138, "3.17": 83, "3.18": 84, "3.19": 85, "3.20": 63, "3.42": 173, "3.43": 174,
         "3.78": 49, "3.89": 725, "3.90": 726, "7.3": 76, "7.8": 61, "7.9": 62, "7.10": 78, "7.11": 77, "7.12": 100,
         "7.13": 82, "7.14": 81, "7.55": 249, "32.3": 114, "32.4": 113, "32.12": 644, "32.13": 645, "32.14": 648,
         "32.15": 649, "32.16": 646, "32.17": 647,
         **dict(zip((f"3.{21 + at}" for at in range(len(COMPONENTS))),
                    (69, 68, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 145,
                     144)))}
# A flag byte records each bit that changes under a code of its own: register, bit, code.
FLAG_BITS = [("0.6", 0x01, 30), ("0.7", 0x10, 157), ("0.8", 0x20, 161), ("6.0", 0x01, 29), ("6.1", 0x40, 9)]
# An input's source moves, and comes back: register, another source, code. The run's own fixed values stand in for
# its analog inputs, so that no input fails meanwhile and the run does not hold its inputs.
ADDRESSES = [("4.0", f"{RUN}.3.78", 341), ("4.1", f"{RUN}.7.55", 342), ("4.2", f"{RUN}.3.4", 343),
             ("4.4", "5.2.0", 344), ("4.5", "5.1.0", 345), ("4.9", "5.3.0", 709)]


def packed(kind, value):
    return struct.pack(f"<{kind}", value).ljust(4, b"\0")


def address_bytes(text):
    slot, array, index = map(int, text.split("."))
    return struct.pack("<BBH", slot, array, index)


def change_every_setting(admin):
    expected = []

    def change(register, value, kind):
        old = admin.read(f"{RUN}.{register}")
        assert admin.write(f"{RUN}.{register}={value}") == "true", register
        if kind == "f":
            expected.append((CODES[register], float(old), float(value)))
        else:
            expected.append((CODES[register], packed(kind, int(old)), packed(kind, value)))

    change("6.4", 0, "B")  # Fb as given, not worked out from the diameters
    for register, value in FLOAT_SETTINGS.items():
        change(register, value, "f")
    for register, bit, code in FLAG_BITS:
        old = int(admin.read(f"{RUN}.{register}"))
        new = old ^ bit
        assert admin.write(f"{RUN}.{register}={new}") == "true", register
        expected.append((code, bytes([bool(old & bit), old, 0, 0]), bytes([bool(new & bit), new, 0, 0])))
    for register, other, code in ADDRESSES:
        old = admin.read(f"{RUN}.{register}")
        for before, after in [(old, other), (other, old)]:
            assert admin.write(f"{RUN}.{register}={after}") == "true", register
            expected.append((code, address_bytes(before), address_bytes(after)))
    for register, value, kind in WORD_SETTINGS:
        change(register, value, kind)
    return expected


def go_beyond_the_span(site, admin):
    """An input beyond its transmitter's calibrated span, 0 to 250 inH2O and 0 to 1500 psia, by 15 and 150 %."""
    over_range = 0x0020
    meter_high, pressure_high = 0x2000, 0x8000
    expected = []
    dp_top, pressure_top = 250, 1500
    for dp, psia, dp_over, pressure_over in [(287.5, 500, True, False), (625, 500, True, False),
                                             (50, 1725, False, True), (50, 500, False, False)]:
        was = [int(value) for value in admin.read(f"{RUN}.1.22~{RUN}.1.20").split("~")]
        set_inputs(site, dp, psia, 68)
        wanted = (dp_over, pressure_over)

        def shown():
            dp_status, pressure_status, alarms = map(int, admin.read(f"{RUN}.1.22~{RUN}.1.20~{RUN}.9.1").split("~"))
            marked = (bool(dp_status & over_range), bool(pressure_status & over_range))
            raised = (bool(alarms & meter_high), bool(alarms & pressure_high))
            return marked == wanted and raised == wanted

        wait_for(shown, f"the marks of {dp} inH2O and {psia} psia")
        if bool(was[0] & over_range) != dp_over:
            expected.append((731, float(dp_top), float(dp)))
        if bool(was[1] & over_range) != pressure_over:
            expected.append((732, float(pressure_top), float(psia)))
    return expected


if __name__ == "__main__":
    for path, rows in [(FIGURES, work_out_figures()), (PROFILE_FIGURES, work_out_profile_hours())]:
        with path.open("w", newline="") as file:
            writer = csv.DictWriter(file, fieldnames=list(rows[0]))
            writer.writeheader()
            writer.writerows(rows)
