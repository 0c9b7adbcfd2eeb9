"""A gas chromatograph that announces analyses of stream 1, on Modbus TCP (`chromatograph.py PORT`) or as a Modbus
ASCII slave at station 1 on a serial line (`chromatograph.py ascii DEVICE`). Or, with `chromatograph.py forward PORT`,
a chromatograph master that sends that analysis once to a chromatograph slave, as the 44 floats of a stream record,
one 32-bit register each, from 2001 on.

Its status words are 16-bit registers from 3001 on: the component codes of its own table at 3001 to 3016 (255 for
none), the stream at 3034, the new-analysis word at 3058 and the valid word at 3059. The new-analysis word is 2 until
a write of 0 acknowledges the analysis, and 2 again at the 30th read of the status words after that: a cycle of five
minutes for a master that reads them every 10 s. Its values are 32-bit registers, one float each, from 7001 on, in the
order of the codes; the heating value is at 7033 and the relative density at 7035. Only functions 3 and 16 are
answered, and only within its map: reads of the status words 3001 to 3088 and of the values 7001 to 7040, writes of
the status words. Anything else is refused as an illegal address.
"""

import asyncio
import socket
import struct
import sys

import serial

# Nitrogen, carbon dioxide, methane to n-pentane and hexanes-plus, by the chromatograph's codes: 99.35 % in all.
ANALYSIS = [(14, 1.5), (17, 0.8), (0, 85), (1, 7), (2, 3), (3, 0.5), (4, 0.8), (5, 0.2), (6, 0.25), (8, 0.3)]
HEATING_VALUE, RELATIVE_DENSITY = 1020.5, 0.6

words = {3001 + j: 255 for j in range(16)}
floats = {}
for j, (code, value) in enumerate(ANALYSIS):
    words[3001 + j], floats[7001 + j] = code, value
floats[7033], floats[7035] = HEATING_VALUE, RELATIVE_DENSITY
words.update({3034: 1, 3058: 2, 3059: 1})
STATUS, NEW_ANALYSIS, CYCLE = 3001, 3058, 30
STATUS_WORDS, VALUES = range(3001, 3089), range(7001, 7041)
reads_since_acknowledged = None


def answer(pdu):
    global reads_since_acknowledged
    function, first, count = pdu[0], *struct.unpack(">HH", pdu[1:5])
    wanted = range(first, first + count)
    if function in (3, 16) and not (set(wanted) <= set(STATUS_WORDS) or function == 3 and set(wanted) <= set(VALUES)):
        return bytes([function | 0x80, 2])
    if function == 3 and first == STATUS and reads_since_acknowledged is not None:
        reads_since_acknowledged += 1
        if reads_since_acknowledged == CYCLE:
            words[NEW_ANALYSIS], reads_since_acknowledged = 2, None
    if function == 3 and first >= 7000:
        data = b"".join(struct.pack(">f", floats.get(first + k, 0.0)) for k in range(count))
    elif function == 3:
        data = b"".join(struct.pack(">H", words.get(first + k, 0)) for k in range(count))
    elif function == 16:
        for k in range(count):
            words[first + k] = struct.unpack(">H", pdu[6 + 2 * k:8 + 2 * k])[0]
        if first <= NEW_ANALYSIS < first + count and words[NEW_ANALYSIS] == 0:
            reads_since_acknowledged = 0
        return pdu[:5]
    else:
        return bytes([function | 0x80, 1])
    return bytes([function, len(data)]) + data


async def serve(reader, writer):
    try:
        while True:
            head = await reader.readexactly(7)
            transaction, protocol, length, unit = struct.unpack(">HHHB", head)
            reply = answer(await reader.readexactly(length - 1))
            writer.write(struct.pack(">HHHB", transaction, protocol, len(reply) + 1, unit) + reply)
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError):
        writer.close()


def lrc(data):
    return -sum(data) & 0xFF


def serve_line(device, station=1):
    """Modbus ASCII: ":", the station, the PDU and the check sum in hexadecimal, and a line end."""
    with serial.Serial(device, 9600, bytesize=serial.SEVENBITS, parity=serial.PARITY_EVEN) as line:
        while frame := line.read_until(b"\n"):
            try:
                data = bytes.fromhex(frame[frame.rindex(b":") + 1:].strip().decode())
            except ValueError:
                continue
            if len(data) > 2 and data[0] == station and lrc(data[:-1]) == data[-1]:
                reply = bytes([station]) + answer(data[1:-1])
                line.write(b":" + (reply + bytes([lrc(reply)])).hex().upper().encode() + b"\r\n")


async def main(port):
    server = await asyncio.start_server(serve, "127.0.0.1", port)
    async with server:
        await server.serve_forever()


# The analysis as a stream record of a master: mole percent by the places of its components, then the heating value
# (23) and the relative density (24), the stream (42) and the time (43).
RECORD_PLACES = {14: 0, 17: 1, 0: 5, 1: 6, 2: 7, 3: 9, 4: 8, 5: 11, 6: 10, 8: 12}


def forward(port):
    record = [0.0] * 44
    for code, value in ANALYSIS:
        record[RECORD_PLACES[code]] = value
    record[23], record[24], record[42], record[43] = HEATING_VALUE, RELATIVE_DENSITY, 1, 1798588800
    data = b"".join(struct.pack(">f", value) for value in record)
    pdu = struct.pack(">BHHB", 16, 2001, len(record), len(data)) + data
    with socket.create_connection(("127.0.0.1", port), timeout=10) as link:
        link.sendall(struct.pack(">HHHB", 1, 0, len(pdu) + 1, 1) + pdu)
        reply = link.recv(260)
    sys.exit(0 if reply[7] == 16 else f"refused: {reply.hex()}")


if sys.argv[1] == "forward":
    forward(int(sys.argv[2]))
elif sys.argv[1] == "ascii":
    serve_line(sys.argv[2])
else:
    asyncio.run(main(int(sys.argv[1])))
