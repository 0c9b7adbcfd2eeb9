"""The sample site replayed from a fixed start keeps the same records, byte for byte, at any speed."""

import os
import subprocess

import pytest

from conftest import PROGRAM, PROJECT, free_port_offset

REFERENCE = (PROJECT / "tests/e2e/replay-hour.sha256").read_text()


def replay(speed):
    offset, locks = free_port_offset()
    try:
        done = subprocess.run(
            [PROJECT / "scripts/replay", "--hours", "1", "--speed", str(speed), "--port-offset", str(offset)],
            env={**os.environ, "QUENDARIS": str(PROGRAM)},
            capture_output=True,
            text=True,
            timeout=600,
        )
    finally:
        for lock in locks:
            lock.close()
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.mark.parametrize("speed", [1000, 100000])
def test_an_hour_gives_the_reference_records(speed):
    assert replay(speed) == REFERENCE
