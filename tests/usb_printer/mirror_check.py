#!/usr/bin/env python3
"""The FreeDOS cases' machine files must mirror the printer driver (README.md here): each machine file
of the table below is refused with its reason, or accepted with its printer ports and the BIOS
parallel ports in front of them, by served_printers.mirrored_ports."""
import json
import os
import sys
import tempfile

import served_printers

HP = {"kind": "device_id_only", "device_id": "MFG:HP;CMD:PCL;CLS:PRINTER;VSTATUS:,KP045,CP070;"}
EPSON = {"kind": "epson", "device_id": "MFG:EPSON;CMD:ESCPL2,BDC;CLS:PRINTER;", "iq_reply": "IQ:10;"}
NONE_LPT9 = {"served": "none", "dos_device": "character"}
PRINTER = {"served": "both", "attached": HP}

# (machine file's printer_driver section, or a whole machine file under "machine"; the ports and BIOS
# parallel ports accepted, or a piece of the reason it is refused with)
CASES = [
    ({"ports": {"LPT1": PRINTER, "LPT9": NONE_LPT9}}, (["LPT1"], 0)),
    ({"ports": {"LPT2": PRINTER, "LPT3": {"attached": EPSON}, "LPT9": NONE_LPT9}}, (["LPT2", "LPT3"], 1)),
    ({"ports": {"LPT1": PRINTER, "LPT2": PRINTER, "LPT9": PRINTER}}, "not on ports one after the other"),
    ({"ports": {"LPT1": PRINTER, "LPT3": PRINTER, "LPT9": NONE_LPT9}}, "not on ports one after the other"),
    ({"ports": {"LPT3": PRINTER, "LPT9": NONE_LPT9}}, "needs 2 BIOS parallel ports"),
    ({"ports": {"LPT1": PRINTER, "LPT9": {"served": "both"}}}, "LPT9 without a printer"),
    ({"ports": {"LPT1": PRINTER}}, "LPT9 without a printer"),
    ({"ports": {"LPT1": dict(PRINTER, status="0x90"), "LPT9": NONE_LPT9}}, "only \"served\": \"both\""),
    ({"ports": {"LPT1": {"served": "ioctl", "attached": HP}, "LPT9": NONE_LPT9}}, "only \"served\": \"both\""),
    ({"ports": {"LPT1": PRINTER, "LPT7": {"served": "both"}, "LPT9": NONE_LPT9}}, "names LPT7"),
    ({"ports": {"LPT1": {"attached": {"kind": "host", "device": "/dev/usb/lp0"}}, "LPT9": NONE_LPT9}},
     "which usbprinter does not serve"),
    ({"installation_check": "silent", "ports": {"LPT1": PRINTER, "LPT9": NONE_LPT9}}, "installation check"),
    ({"ports": {"LPT9": NONE_LPT9}}, "no printer"),
    ({"machine": {"usb_host": {"hosts": []}, "printer_driver": {"ports": {"LPT1": PRINTER, "LPT9": NONE_LPT9}}}},
     "usb_host"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory(prefix="mirror_check_") as work:
        for k, (section, want) in enumerate(CASES):
            machine = section.get("machine") or {"printer_driver": section}
            path = os.path.join(work, f"{k}.json")
            with open(path, "w") as f:
                json.dump(machine, f)
            try:
                got = served_printers.mirrored_ports(path)
            except served_printers.not_mirrored as e:
                got = str(e)
            ok = got == want if isinstance(want, tuple) else isinstance(got, str) and want in got
            if not ok:
                failures += 1
                print(f"case {k} {json.dumps(machine)}: expected {want!r}, got {got!r}")
    print(f"{len(CASES) - failures} of {len(CASES)} machine files judged as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
