"""A meter run's records as the pages fetch them, against the run's own registers."""

import concurrent.futures
import time

from conftest import wait_for
from sample_site import SampleSite
from web import Curl, start_web_device

RUN_SLOT, ORIFICE_RUN = 5, 20
LOG_HEADER = "11,Date/Time,DP,SP,TF,Integral,Volume,Energy,Alarms,Flow Time,Period Time,SN"
# Of a run's log records by age, 0 the last closed one, in the order of the export's columns from DP on.
LOG_COLUMNS_BY_AGE = {"DP": 201, "SP": 200, "TF": 202, "Integral": 204, "Volume": 205, "Energy": 206,
                      "Flow Time": 207, "Period Time": 208}
LOG_SEQUENCE = f"{RUN_SLOT}.1.17"  # of the running log period


def records_of(text):
    fields = text.split(",")
    columns = int(fields[0])
    names, values = fields[1:1 + columns], fields[1 + columns:]
    assert len(values) % columns == 0
    return [dict(zip(names, values[at:at + columns])) for at in range(0, len(values), columns)]


def test_log_records_over_http_equal_the_runs_registers(device):
    admin = start_web_device(device, {RUN_SLOT: ORIFICE_RUN}, speed=500)
    # A fixed differential, pressure and temperature, and log periods of a minute.
    assert admin.write(f"{RUN_SLOT}.4.1={RUN_SLOT}.7.55~{RUN_SLOT}.7.55=50~{RUN_SLOT}.3.78=100~{RUN_SLOT}.3.4=68") == "true"
    assert admin.write(f"{RUN_SLOT}.0.8=2~{RUN_SLOT}.2.0=60") == "true"
    wait_for(lambda: len(records_of(admin.page("CollectLogTubeData", slot=RUN_SLOT, n=0))) >= 4, "four log periods")

    # A period may close between two reads, and its record reach the file a moment later: the records are taken
    # again until the export ends with the last closed period while the registers show the same one.
    def matched():
        running = admin.read(LOG_SEQUENCE)
        text = admin.page("CollectLogTubeData", slot=RUN_SLOT, n=0)
        addresses = [f"{RUN_SLOT}.{array}.{age}" for age in range(4) for array in LOG_COLUMNS_BY_AGE.values()]
        values = admin.read("~".join(addresses)).split("~")
        records = {int(record["SN"]): record for record in records_of(text)}
        settled = admin.read(LOG_SEQUENCE) == running and max(records) == int(running) - 1
        return (text, records, values, int(running) - 1) if settled else None

    text, records, values, newest = wait_for(matched, "a read while no period closed")
    assert text.startswith(LOG_HEADER + ",")
    for age in range(4):
        record = records[newest - age]
        shown = values[age * len(LOG_COLUMNS_BY_AGE):(age + 1) * len(LOG_COLUMNS_BY_AGE)]
        for (column, _), value in zip(LOG_COLUMNS_BY_AGE.items(), shown):
            assert abs(float(record[column]) - float(value)) <= 0.0006, (column, record, value)
    assert float(records[newest]["Volume"]) > 0

    # One field of the newest records, of one run or of all; the error texts where a page shows them.
    def same_volumes():
        volumes = admin.read("~".join(f"{RUN_SLOT}.205.{age}" for age in range(2))).split("~")
        shown = admin.page("GetTubeRecVal", slot=RUN_SLOT, array=205, index=2).split(",")
        return [float(value) for value in shown] == [float(value) for value in volumes]

    wait_for(same_volumes, "the volumes of the two newest periods")  # unless a period closed between the reads
    assert admin.page("GetAllTubesRecVal", array=205, index=1).startswith(f"{RUN_SLOT},")
    assert admin.page("GetTubeRecVal", slot=RUN_SLOT, array=205, index=0) == "Error while fetching tube record"
    assert admin.page("GetAllTubesDayRecVal", count=2, nodeName="Pad", scopeName="Station") == \
        "Error while fetching all tubes' day record"  # no facility app
    assert admin.page("CalGetTube", slot=RUN_SLOT, input=0, parameter=6) == "Error in getting Cal Tube"
    assert admin.page("CalSetTube", slot=RUN_SLOT, input=0, parameter=6, value="1.5") == "Error in setting Cal Tube"
    assert admin.page("BatchCals", slot=RUN_SLOT, input=1, points=1, pointText="0,0.1") == "0"
    assert admin.page("BatchCalChecks", slot=RUN_SLOT, input=1, points=1, pointText="0 ,0.1") == "0"
    assert admin.page("GetPacketLogData", slot=RUN_SLOT) == ""
    assert admin.page("GetRequestBlocksRegMapsData", slot=RUN_SLOT, fileName="a.mrm") == ""

    assert admin.page("CollectLogTubeData", slot=RUN_SLOT - 1, n=0) == ""  # the web app holds no records
    assert admin.page("CollectDailyTubeData", slot=RUN_SLOT + 1, n=0) == ""
    assert admin.page("CollectEventTubeData", slot=RUN_SLOT, n=0).startswith("5,Date/Time,Event,Old Value,New Value,SN")
    assert admin.page("CollectEventTubeData", slot=RUN_SLOT) == ""  # no number of days


def test_files_and_folders_stay_on_the_device(device):
    admin = start_web_device(device)
    assert "Startup Complete." in admin.page("ReadFile", path="\\qdData\\Startup.log")
    for path in ("..\\board\\settings.ini", "\\qdData\\..\\..\\board\\settings.ini", "\\qdData\\missing.cfg"):
        assert admin.page("ReadFile", path=path) == f"Error while reading file {path}"
    assert admin.page("GetDirectoryFileList", slot=0, folder="\\", extension="cfg") != ""
    assert admin.page("GetDirectoryFileList", slot=0, folder="..", extension="") == ""
    assert admin.page("GetDirectoryFileList", slot=0, folder="\\", extension="..\\cfg") == ""
    assert Curl(device, "visitor").page("ReadFile", path="\\qdData\\appTable.cfg") == "errorCode=602"


SITE_RUN = 10  # the sample site's orifice run
DAILY_HEADER = ("25,Date/Time,DP,SP,TF,Volume,Integral,Energy,Alarms,DP Min,DP Max," + " " * 32 +
                "DP Percent Low,DP Percent Hi,SP Min,SP Max,SP Percent Low,SP Percent Hi,TF Min,TF Max,TF Percent Low,"
                "TF Percent Hi," + " " * 32 + "Contract Hr,Period Time,Flow Time,Back Flow,SN")
# Of the run's records by age: by the log's first array, the columns from DP on.
COLUMNS_BY_AGE = {"DP": 1, "SP": 0, "TF": 2, "Integral": 4, "Volume": 5, "Energy": 6, "Flow Time": 7,
                  "Period Time": 8, "Alarms": 9}
DIFFERENTIAL_ALARMS = ["AH", "AL", "DH", "DL", "ZF", "BF", "RS", "AC", "TE", "AE", "DE", "LC", "", "AN", "MG", "CE",
                       "", "", "", "", "FH", "FL", "TH", "TL"]


def alarm_codes(flags):
    """The alarm column of a record's three alarm bytes, the second, the first, then the third, each from bit 7."""
    ordered = [(flags >> 8) & 0xFF, flags & 0xFF, (flags >> 16) & 0xFF]
    bits = [(byte >> (7 - bit)) & 1 for byte in ordered for bit in range(8)]
    return "".join(DIFFERENTIAL_ALARMS[at] + " " for at, bit in enumerate(bits) if bit and DIFFERENTIAL_ALARMS[at])


def exported_equals_registers(client, page, header, first_array, sequence, closed_age):
    """Every closed record of the run's export, read while none closed, against its registers by age, of which
    `closed_age` is the last closed record."""
    def matched():
        running = client.read(f"{SITE_RUN}.{sequence}")
        text = client.page(page, slot=SITE_RUN, n=0)
        ages = len(records_of(text))
        addresses = [f"{SITE_RUN}.{first_array + offset}.{closed_age + age}" for age in range(ages)
                     for offset in COLUMNS_BY_AGE.values()]
        values = client.read("~".join(addresses)).split("~")
        records = {int(record["SN"]): record for record in records_of(text)}
        settled = client.read(f"{SITE_RUN}.{sequence}") == running and records and max(records) == int(running) - 1
        return (text, records, values, int(running) - 1) if settled else None

    text, records, values, newest = wait_for(matched, "a read while no record closed")
    assert text.startswith(header + ",")
    assert sorted(records) == list(range(newest - len(records) + 1, newest + 1))
    for age in range(len(records)):
        record = records[newest - age]
        shown = values[age * len(COLUMNS_BY_AGE):(age + 1) * len(COLUMNS_BY_AGE)]
        for column, value in zip(COLUMNS_BY_AGE, shown):
            if column == "Alarms":
                assert record[column] == alarm_codes(int(value)), (column, record, value)
            else:
                assert abs(float(record[column]) - float(value)) <= 0.0006, (column, record, value)
    return records


def test_the_sample_sites_hourly_and_daily_exports_equal_its_record_registers(device):
    site = SampleSite(device, "[slot 1 communications]\nmap from 100 as u32 = 0.9.0\n").start(speed=500)
    client = site.log_in()
    # Two contract days closed by moving the clock to just before the next contract hour, the hours between them
    # logged as they pass.
    for _ in range(2):
        now = site.read(100, "I")[0]
        site.write(100, "I", (now // 86400 + 1) * 86400 - 30)
        day = int(client.read(f"{SITE_RUN}.1.16"))
        wait_for(lambda: int(client.read(f"{SITE_RUN}.1.16")) != day, "the day's end")
    wait_for(lambda: len(records_of(client.page("CollectLogTubeData", slot=SITE_RUN, n=0))) >= 3, "three hours")

    daily = exported_equals_registers(client, "CollectDailyTubeData", DAILY_HEADER, 220, "1.16", closed_age=1)  # 0 is the running day
    assert all(float(record["Volume"]) > 0 for record in daily.values())
    exported_equals_registers(client, "CollectLogTubeData", LOG_HEADER, 200, "1.17", closed_age=0)
    # The last closed contract day alone (the clock's move closed a record within it too), then every record.
    last_day = daily[max(daily)]["Date/Time"].split()[0]
    of_last_day = [sn for sn, record in sorted(daily.items()) if record["Date/Time"].startswith(last_day)]
    assert [int(r["SN"]) for r in records_of(client.page("CollectDailyTubeData", slot=SITE_RUN, n=1))] == of_last_day
    assert [int(r["SN"]) for r in records_of(client.page("CollectDailyTubeData", slot=SITE_RUN, n=9))] == sorted(daily)

    # A slot without a meter run exports nothing, and after a restart every record seen before is the same.
    assert client.page("CollectDailyTubeData", slot=SITE_RUN - 1, n=0) == ""
    seen = {page: {int(r["SN"]): r for r in records_of(client.page(page, slot=SITE_RUN, n=0))}
            for page in ("CollectDailyTubeData", "CollectLogTubeData", "CollectEventTubeData")}
    device.stop()
    site.start(speed=500)
    client = site.log_in()
    for page, before in seen.items():
        after = {int(r["SN"]): r for r in records_of(client.page(page, slot=SITE_RUN, n=0))}
        assert before and all(after.get(number) == record for number, record in before.items()), page


def test_exports_at_their_largest_count_are_answered_beside_a_plain_read(device):
    runs = {slot: ORIFICE_RUN for slot in range(10, 14)}
    admin = start_web_device(device, runs)

    def export(array):
        answer = admin.page("GetAllTubesRecVal", array=array, index=65535)
        return answer, time.monotonic()

    # The device serves four requests at once. Were the eight exports given every worker, in their turn, the read
    # behind them would wait until five of them had ended; with one worker kept for short requests it is answered
    # beside the first three, however slow the machine.
    with concurrent.futures.ThreadPoolExecutor(max_workers=9) as pool:
        exports = [pool.submit(export, array) for array in (205, 225) * 4]
        assert admin.read("0.0.8") == ""
        read_done = time.monotonic()
        ended = [export.result() for export in exports]
    answers = [answer for answer, _ in ended]
    ended_before_read = sum(done < read_done for _, done in ended)
    assert ended_before_read < 5, ended_before_read
    for answer in answers:
        fields = answer.split(",")
        # Each run behind its slot, each with as many of its newest volumes as the answer holds for all.
        shown = len(fields) // len(runs) - 1
        assert shown > 100 and fields[:: shown + 1] == [str(slot) for slot in runs], answer[:200]
        assert len(answer) < 40960
