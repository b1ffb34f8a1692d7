"""A USB device that stalls every control request, or never answers one, served to QEMU's usb-redir
device over a Unix socket: QEMU attaches a full-speed device to its port, and the host controller
sees a stall at the first descriptor it asks for, or a transfer that never ends. It speaks the usbredir protocol as the host side (the one that has
the device), with 32-bit packet ids: hello, the device's interfaces, endpoints and connection,
then an answer to every control packet and configuration request."""
import socket
import struct
import threading

HELLO = 0
DEVICE_CONNECT = 1
RESET = 3
INTERFACE_INFO = 4
EP_INFO = 5
SET_CONFIGURATION = 6
GET_CONFIGURATION = 7
CONFIGURATION_STATUS = 8
CONTROL_PACKET = 100
STATUS_STALL = 4
SPEED_FULL = 1
CAP_CONNECT_DEVICE_VERSION = 1
CAP_EP_INFO_MAX_PACKET_SIZE = 4
HEADER = struct.Struct("<III")            # type, length of what follows, id
CONTROL_HEADER = struct.Struct("<BBBBHHH")  # endpoint, request, request type, status, value, index, length
ENDPOINTS = 32
TYPE_INVALID = 255
VERSION_FIELD = 64


def packet(kind, body, ident=0):
    return HEADER.pack(kind, len(body), ident) + body


def greeting(vendor, product):
    caps = (1 << CAP_CONNECT_DEVICE_VERSION) | (1 << CAP_EP_INFO_MAX_PACKET_SIZE)
    hello = b"hostdrv test device".ljust(VERSION_FIELD, b"\0") + struct.pack("<I", caps)
    interfaces = struct.pack("<I", 1) + bytes([0] + [0] * 31) + bytes([0xFF] * 32) + bytes(32) + bytes(32)
    # Endpoint 0 both ways is the control endpoint; the other 30 do not exist.
    types = [0, 0] + [TYPE_INVALID] * (ENDPOINTS - 2)
    sizes = [8, 8] + [0] * (ENDPOINTS - 2)
    # Without the bulk streams capability the packet ends behind the packet sizes.
    endpoints = bytes(types) + bytes(ENDPOINTS) + bytes(ENDPOINTS) + struct.pack(f"<{ENDPOINTS}H", *sizes)
    connect = struct.pack("<BBBBHHH", SPEED_FULL, 0xFF, 0, 0, vendor, product, 0x0100)
    return packet(HELLO, hello) + packet(INTERFACE_INFO, interfaces) + packet(EP_INFO, endpoints) + \
        packet(DEVICE_CONNECT, connect)


def receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def serve(connection, vendor, product, silent):
    connection.sendall(greeting(vendor, product))
    while True:
        header = receive(connection, HEADER.size)
        if header is None:
            return
        kind, length, ident = HEADER.unpack(header)
        body = receive(connection, length) if length else b""
        if body is None:
            return
        if silent:
            continue
        if kind == CONTROL_PACKET:
            endpoint, request, request_type, _, value, index, size = CONTROL_HEADER.unpack_from(body)
            reply = CONTROL_HEADER.pack(endpoint, request, request_type, STATUS_STALL, value, index, 0)
            connection.sendall(packet(CONTROL_PACKET, reply, ident))
        elif kind in (SET_CONFIGURATION, GET_CONFIGURATION):
            connection.sendall(packet(CONFIGURATION_STATUS, bytes([STATUS_STALL, 0]), ident))


class stalling_device:
    """Listens on `path` and serves the first connection in a thread of its own; `silent`: no
    request is ever answered."""

    def __init__(self, path, silent=False, vendor=0x1234, product=0x5678):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(1)
        self.thread = threading.Thread(target=self.run, args=(vendor, product, silent), daemon=True)
        self.thread.start()

    def run(self, vendor, product, silent):
        try:
            connection, _ = self.listener.accept()
            with connection:
                serve(connection, vendor, product, silent)
        except OSError:
            pass

    def close(self):
        self.listener.close()
