"""A field device played by pymodbus: `modbus_meter.py tcp PORT`, or `rtu` or `ascii` and a serial device.

Station 1 has 100 registers, of which the first are 1234, 65535 and the floats 50.25 and -1.5, and 100 coils.
Station 2 is a metric transmitter with the 16-bit map, at 250 mbar, 10 bar and 20 deg C, or at the three figures that
follow the place.
"""

import struct
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext

from modbus_peer import serve


def play(framing, place, *readings):
    registers = ModbusSequentialDataBlock(0, [1234, 65535, 0x4249, 0x0000, 0xBFC0, 0x0000] + [0] * 94)
    coils = ModbusSequentialDataBlock(0, [True, False, True] + [False] * 97)
    station = ModbusSlaveContext(di=coils, co=coils, hr=registers, ir=registers, zero_mode=True)
    floats = [float(reading) for reading in readings] or [250, 10, 20]
    values = ModbusSequentialDataBlock(400, list(struct.unpack(">6H", struct.pack(">3f", *floats))))
    transmitter = ModbusSlaveContext(ir=values, zero_mode=True)
    serve(framing, place, {1: station, 2: transmitter})


play(*sys.argv[1:])
