"""A meter run's records as the pages fetch them, against the run's own registers."""

from conftest import wait_for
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
