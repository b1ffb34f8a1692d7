"""The PCs of QEMU devices on which the USB tests run: one list (machines.json beside this file) for
every judge that boots them (Linux as the oracle, FreeDOS with our UHCI driver), so that both see
the same controllers at the same PCI addresses and the same devices on the same ports.

machines.json names each machine's controllers and devices as QEMU's -device values; qemu_args()
adds what a device needs behind it, none of which the guest sees as hardware: an empty medium for
usb-storage, a silent audio back end for usb-audio, a null character device for usb-serial and an
unconnected network for usb-net.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MACHINES_FILE = os.path.join(HERE, "machines.json")
STORAGE_BYTES = 1024 * 1024


def machines():
    """The machines by name, each a dict with "about" and "devices" (QEMU -device values)."""
    with open(MACHINES_FILE, encoding="utf-8") as f:
        return json.load(f)


def backend(kind, name):
    """The QEMU arguments of the back end `name` that a device of `kind` needs, and the device's
    property that names it; ([], None) for a device that needs none."""
    if kind == "usb-storage":
        return ["-blockdev", f"driver=null-co,node-name={name},size={STORAGE_BYTES},read-zeroes=on"], f"drive={name}"
    if kind == "usb-audio":
        return ["-audiodev", f"none,id={name}"], f"audiodev={name}"
    if kind == "usb-serial":
        return ["-chardev", f"ringbuf,id={name}"], f"chardev={name}"
    if kind == "usb-net":
        return ["-netdev", f"hubport,id={name},hubid=0"], f"netdev={name}"
    return [], None


def qemu_args(name):
    """The QEMU arguments that make the machine `name`: its devices and their back ends."""
    args = []
    for k, device in enumerate(machines()[name]["devices"]):
        kind = device.split(",", 1)[0]
        extra, prop = backend(kind, f"backend{k}")
        args += extra + ["-device", device + ("," + prop if prop else "")]
    return args
