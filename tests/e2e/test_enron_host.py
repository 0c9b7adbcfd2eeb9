"""An Enron host reads the view's 32-bit floats as docs/modbus.md shows, and a device that presents no run as
docs/registers/enron.md says."""

import re

from pymodbus.client import ModbusTcpClient

from conftest import PROJECT, is_listening, wait_for
from sample_site import commission

SITE = """
[slot 10 orifice]
[slot 12 enron]
0.6 = 12            # Modbus TCP server
3.3 = 603           # port
104.4 = 10          # device 1 presents the orifice run
"""


def test_the_documented_read_gives_the_host_value(device):
    done = commission(device, SITE)
    assert done.returncode == 0, done.stderr
    device.start()
    wait_for(lambda: is_listening(device.port(603)), "the Enron view's port")
    page = (PROJECT / "docs/modbus.md").read_text()
    code = re.search(r"Enron form\)\n.*?```python\n(.*?)```", page, re.S).group(1)
    assert "port=8603" in code  # the port of the view on registers/enron.md, at the default offset
    code = code.replace("port=8603", f"port={device.port(603)}")
    names = {}
    exec(code, names)  # pylint: disable=exec-used
    names["client"].close()
    assert names["value"] == 6000.0


def test_a_device_with_no_run_and_one_beyond_the_count_answer_illegal_address(device):
    done = commission(device, SITE.replace("104.4 = 10", "100.0 = 2           # two devices\n104.4 = 10"))
    assert done.returncode == 0, done.stderr
    device.start()
    wait_for(lambda: is_listening(device.port(603)), "the Enron view's port")
    client = ModbusTcpClient("127.0.0.1", port=device.port(603))
    try:
        assert not client.read_holding_registers(7013, 2, slave=1).isError()
        # Device 2 is counted but its slot names no run; device 3 is beyond the count.
        for address in (8013, 9013):
            reply = client.read_holding_registers(address, 2, slave=1)
            assert reply.isError() and reply.exception_code == 2, address
    finally:
        client.close()
