"""What the field devices that pymodbus plays share: their stations served over TCP or on a serial line."""

import asyncio

from pymodbus.datastore import ModbusServerContext
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer


def serve(framing, place, stations):
    """Until the process ends: `tcp` and a port of this host, or `rtu` or `ascii` and a serial device; the stations by
    their addresses."""
    asyncio.run(_serve(framing, place, ModbusServerContext(stations, single=False)))


async def _serve(framing, place, context):
    if framing == "tcp":
        server = ModbusTcpServer(context, address=("127.0.0.1", int(place)), allow_reuse_address=True)
    else:
        framer = ModbusRtuFramer if framing == "rtu" else ModbusAsciiFramer
        # A station on a shared line keeps silent to a request for any other, as a real one must.
        server = ModbusSerialServer(context, framer, port=place, baudrate=115200, ignore_missing_slaves=True)
        await server.start()
    await server.serve_forever()
