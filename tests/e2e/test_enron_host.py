"""An Enron host reads the view's 32-bit floats as docs/modbus.md shows."""

import re

from conftest import PROJECT, is_listening, wait_for
from sample_site import commission

SITE = """
[slot 10 orifice]
[slot 12 enron]
0.6 = 12            # Modbus TCP server
3.3 = 502           # port
104.4 = 10          # device 1 presents the orifice run
"""


def test_the_documented_read_gives_the_host_value(device):
    done = commission(device, SITE)
    assert done.returncode == 0, done.stderr
    device.start()
    wait_for(lambda: is_listening(device.port(502)), "the Enron view's port")
    page = (PROJECT / "docs/modbus.md").read_text()
    code = re.search(r"Enron form\)\n.*?```python\n(.*?)```", page, re.S).group(1)
    code = code.replace("port=8503", f"port={device.port(502)}")
    names = {}
    exec(code, names)  # pylint: disable=exec-used
    names["client"].close()
    assert names["value"] == 6000.0
