"""Printers of machine files served to QEMU as USB printers: one usbprinter (pcsim/usbredir/) a printer,
each behind a usb-redir device on one UHCI controller of the PIIX3, the first printer on root port 1,
the next on port 2. The Linux judge (usb_printer_linux.py) and the FreeDOS judge of DYEMETER through
HOSTDRV and PRINTDRV (tests/freedos/run_freedos.py --usbprinter) both start their printers here."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "pcsim", "usbredir"))
import servers  # noqa: E402

CONTROLLER_ID = "uhci0"
CONTROLLER = f"piix3-usb-uhci,id={CONTROLLER_ID},addr=01.2"
PORTS = [f"LPT{n}" for n in range(1, 10)]
# The ports with a parallel port in the BIOS data area (0040h:0008h) on the QEMU PC that a number of
# ISA parallel ports gives: SeaBIOS finds QEMU's first one at 378h and makes it LPT1. The judge makes
# no more than one (README.md here says why).
MOST_BIOS_PARALLEL_PORTS = 1


def start(usbprinter, printers, work, wait_seconds):
    """One usbprinter for each (machine file, port, options) of `printers`, listening on a socket in
    `work` before QEMU starts; (processes, QEMU arguments, logs). servers.ended(processes) after QEMU
    has ended tells whether each ended by itself."""
    commands, sockets, logs = [], [], []
    for k, (machine, port, options) in enumerate(printers):
        sockets.append(os.path.join(work, f"printer{k}.sock"))
        logs.append(os.path.join(work, f"printer{k}.log"))
        commands.append([usbprinter, "--machine", machine, "--port", port, "--socket", sockets[-1],
                         "--log", logs[-1], "--wait", str(wait_seconds)] + list(options))
    processes = servers.start(commands, sockets)
    args = ["-device", CONTROLLER]
    for k, path in enumerate(sockets):
        args += ["-chardev", f"socket,id=printer{k},path={path}",
                 "-device", f"usb-redir,chardev=printer{k},bus={CONTROLLER_ID}.0,port={k + 1}"]
    return processes, args, logs


class not_mirrored(Exception):
    """A machine file whose printer driver is not what PRINTDRV gives on the QEMU PC."""


def mirrored_ports(machine):
    """The printer ports of a machine file that mirrors PRINTDRV on a QEMU PC with its printers on USB,
    in order, and how many BIOS parallel ports that PC needs in front of them. PRINTDRV maps its
    printers in bus order to the LPT ports from the first without a BIOS parallel port on; it serves
    each both ways (IOCTL query and INT 17h port test), gives the status from GET_PORT_STATUS (90h for
    a healthy printer), and keeps LPT9 open as a character device whose IOCTL query fails when no
    printer is on it. So: printer ports {"served": "both", "attached": {...}} without a status of their
    own, one after the other; LPT9 without a printer {"served": "none", "dos_device": "character"};
    nothing else named, no USB host section (the bus is QEMU's). Raises not_mirrored with the reason."""
    with open(machine, "rb") as f:
        m = json.loads(f.read().decode("utf-8"))
    if "usb_host" in m:
        raise not_mirrored("it has a usb_host section, where the bus is QEMU's and HOSTDRV's")
    driver = m.get("printer_driver")
    if driver is None:
        raise not_mirrored("it has no printer_driver section")
    if driver.get("installation_check", "answers") != "answers":
        raise not_mirrored("its installation check does not answer as PRINTDRV does")
    ports = driver.get("ports", {})
    printers = [p for p in PORTS if (ports.get(p) or {}).get("attached")]
    if not printers:
        raise not_mirrored("it has no printer")
    for p in printers:
        entry = ports[p]
        kind = entry["attached"].get("kind")
        if kind not in ("device_id_only", "epson"):
            raise not_mirrored(f"{p} holds a printer of kind {kind!r}, which usbprinter does not serve")
        extra = sorted(set(entry) - {"served", "attached"})
        if entry.get("served", "both") != "both" or extra:
            raise not_mirrored(f"{p} is a printer port that PRINTDRV serves both ways, with the status its "
                               f"printer reports: only \"served\": \"both\" and \"attached\" belong there")
    first = PORTS.index(printers[0])
    if printers != PORTS[first:first + len(printers)]:
        raise not_mirrored(f"its printers on {', '.join(printers)} are not on ports one after the other, "
                           "as PRINTDRV maps them")
    if first > MOST_BIOS_PARALLEL_PORTS:
        raise not_mirrored(f"its first printer on {printers[0]} needs {first} BIOS parallel ports in front")
    if "LPT9" not in printers and ports.get("LPT9") != {"served": "none", "dos_device": "character"}:
        raise not_mirrored('LPT9 without a printer is {"served": "none", "dos_device": "character"} with PRINTDRV')
    others = sorted(set(ports) - set(printers) - {"LPT9"})
    if others:
        raise not_mirrored(f"it names {', '.join(others)}, ports without a printer that PRINTDRV does not serve")
    return printers, first


def parallel_arguments(count):
    """QEMU's arguments for `count` ISA parallel ports, whose output goes nowhere."""
    return ["-parallel", "none"] if count == 0 else ["-parallel", "null"] * count


def ended(processes):
    return servers.ended(processes)


def stop(processes):
    servers.stop(processes)
