"""A Coriolis mass flow meter at station 1, played by pymodbus: `coriolis_meter.py rtu DEVICE [KG_S [KG_M3]]`, or
`tcp PORT ...`.

Its registers are numbered from 1, floats in two of them, low word first: the status at 245, the mass rate at 247 and
the density at 249, in the units that its registers 39 and 40 hold, which a host may write: 73 kg/s or 80 lb/s, 92
kg/m3 or 94 lb/ft3, the first of each as it comes. A code of no unit of its own is refused (exception 4). It flows 1.25 kg/s of gas at 28
kg/m3, or the figures given.
"""

import struct
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext

from modbus_peer import serve

MASS_UNIT, DENSITY_UNIT, STATUS = 38, 39, 244  # wire addresses, one below the meter's numbers
KG_S, LB_S, KG_M3, LB_FT3 = 73, 80, 92, 94
POUND, CUBIC_FOOT = 0.45359237, 0.028316846592


def words(value):
    high, low = struct.unpack(">2H", struct.pack(">f", value))
    return [low, high]


class Meter(ModbusSequentialDataBlock):
    def __init__(self, kg_s, kg_m3):
        super().__init__(0, [0] * 600)
        self.kg_s, self.kg_m3 = kg_s, kg_m3
        super().setValues(MASS_UNIT, [KG_S, KG_M3])

    def setValues(self, address, values):
        values = values if isinstance(values, list) else [values]
        codes = {MASS_UNIT: (KG_S, LB_S), DENSITY_UNIT: (KG_M3, LB_FT3)}
        if any(values[at - address] not in known for at, known in codes.items() if 0 <= at - address < len(values)):
            raise ValueError(f"no such unit: {values}")  # the server answers a device failure
        super().setValues(address, values)

    def getValues(self, address, count=1):
        mass_unit, density_unit = super().getValues(MASS_UNIT, 2)
        rate = self.kg_s if mass_unit == KG_S else self.kg_s / POUND
        density = self.kg_m3 if density_unit == KG_M3 else self.kg_m3 * CUBIC_FOOT / POUND
        super().setValues(STATUS, words(0.0) + words(rate) + words(density))
        return super().getValues(address, count)


def play(framing, place, kg_s=1.25, kg_m3=28):
    serve(framing, place, {1: ModbusSlaveContext(hr=Meter(float(kg_s), float(kg_m3)), zero_mode=True)})


play(*sys.argv[1:])
