#!/usr/bin/env python3
"""Writes the starting inputs of every fuzz target into corpus/<target>/ (run it after a change
of an input layout; libFuzzer adds what it finds to the same folders)."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def piece(b):
    return struct.pack('<H', len(b)) + b


def args(*words):
    """An argument vector as pcsim_command_line takes it: each argument ended by a zero byte."""
    return b'\0'.join(words)


def damage(kind, family, first, second):
    """One damage step of the data-file targets (tests/fuzz/part_damage.h)."""
    return bytes([kind, family]) + struct.pack('<HH', first, second)


def usb_ok(bx=0, cx=0, dx=0):
    return bytes([1]) + struct.pack('<HHH', bx, cx, dx)


def usb_fail():
    return bytes([2, 0]) + struct.pack('<HHH', 0, 0, 0)


def ports(*first):
    """Nine port flag bytes; the first three ports also carry a Device ID and two answers."""
    out = b''
    for p in range(9):
        flag, device_id, a1, a2 = first[p] if p < len(first) else (0, b'', b'', b'')
        out += bytes([flag])
        if p < 3:
            out += piece(device_id) + piece(a1) + piece(a2)
    return out


# A driver with host 0 (EHCI, 4 ports) and one device at address 1 with one interface.
HOST = (usb_ok(0x13, 0x040B, 0) + usb_ok(0x8086, 0x24CD) + usb_ok(0x0001) + usb_ok(0x046D, 0xC016)
        + usb_ok(0x0103, 0x0010, 1) + usb_ok(0x00FF, 0) + usb_ok(100, 1) + usb_ok(0x0103, 0x0201)
        + usb_fail() * 4)

SEEDS = {
    'pluglist_scan_options': {
        'hosts': bytes([0x00, 0x20]) + piece(b' 0 1 12 N'),
        'keywords': bytes([0x01, 0x20]) + piece(b'NewTable 3 OptionAliases help ErLvl'),
        'callback': bytes([0x00, 0x20]) + piece(b'0 1234:5678'),
        'callback_blanks': bytes([0x08, 0x20]) + piece(b' 0AF0h : 0100h '),
        'callback_shell': bytes([0x09, 0x20]) + piece(b' 1234:5678'),
        'bad': bytes([0x08, 0x20]) + piece(b' 0 X'),
        'prefix': bytes([0x09, 0x20]) + piece(b' /h -  -'),
        'run': bytes([0x02, 0x20]) + piece(b'0N') + HOST,
        'big': bytes([0x00, 0x20]) + piece(b'65536 007 NewTblX'),
        'env_long': bytes([0x01, 0x20]) + piece(b' ' * 32000 + b'16'),
    },
    'pluglist_run': {
        'host0': bytes([1, 0, 5, 0, 0]) + piece(b' 0\r') + piece(b'C:\\UTILS\\PLUGLIST.EXE') + piece(b' ') + HOST,
        'env': bytes([1, 0, 5, 0, 0x81]) + piece(b' 2\r') + piece(b'N') + piece(b'C:\\PLUGLIST.EXE') + piece(b' ') + HOST,
        'callback': bytes([1, 4, 5, 1, 0x03]) + piece(b' 0 1234:5678\r') + piece(b'C:\\A\\PLUGLIST.EXE') + piece(b'x') + HOST,
        'default': bytes([0, 0, 5, 0, 0]) + piece(b'\r') + piece(b'C:\\PLUGLIST.EXE') + piece(b' ') + HOST * 2,
        'help': bytes([0, 0, 5, 0, 0]) + piece(b' ?\r') + piece(b'C:\\PLUGLIST.EXE') + piece(b' '),
        'no_driver': bytes([0, 0, 5, 0, 0x40]) + piece(b' 0\r') + piece(b'C:\\PLUGLIST.EXE') + piece(b' '),
        'no_cr': bytes([1, 0, 2, 0, 0]) + piece(b'A' * 127) + piece(b'') + piece(b''),
        'env_long': bytes([1, 0, 5, 0, 0x83]) + piece(b'\r') + piece(b' ' * 3000 + b'0 N')
                    + piece(b'C:\\UTILS\\PLUGLIST.EXE') + piece(b' ') + HOST,
        'beside_cannot_start': bytes([1, 0, 0x85, 0, 0x03]) + piece(b' 0\r') + piece(b'')
                               + piece(b'C:\\UTILS\\PLUGLIST.EXE') + piece(b' ') + HOST,
    },
    'pluglist_notification_table': {
        'empty': bytes([1, 0]),
        'two': bytes([1, 0]) + bytes(16 * 3) + struct.pack('<HHBBBBBBHHH', 0x046D, 0xC016, 3, 1, 2, 3, 1, 2, 0x55, 0x0100, 0x1234)
               + bytes(16 * 123) + struct.pack('<HHBBBBBBHHH', 1, 2, 255, 255, 255, 255, 255, 255, 0xFFFF, 0, 1),
        'callback': bytes([9, 0x81]) + struct.pack('<HHBBBBBBHHH', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11) * 128,
    },
    'pluglist_lookups': {
        'utils': bytes([5, 2]) + struct.pack('<HHH', 0, 0, 0x8086) + bytes([3, 1, 2, 255, 0, 9, 3]) + struct.pack('<H', 0x12)
                 + piece(b'C:\\UTILS\\PLUGLIST.EXE'),
        'callback': bytes([5, 3]) + struct.pack('<HHH', 0x1234, 0x0FF, 0x0012) + bytes([0, 0, 0, 0, 0, 0, 200]) + struct.pack('<H', 1)
                    + piece(b'C:\\PLUGLIST.EXE'),
        'long_path': bytes([5, 2]) + struct.pack('<HHH', 0, 0, 1) + bytes([1] * 7) + struct.pack('<H', 2)
                     + piece(b'C:\\' + b'D' * 60 + b'\\PLUGLIST.EXE'),
        'dos2': bytes([2, 0]) + struct.pack('<HHH', 0, 0, 1) + bytes([4] * 7) + struct.pack('<H', 2) + piece(b'C:\\X.EXE'),
        'drive_only': bytes([5, 6]) + struct.pack('<HHH', 0, 0, 1) + bytes([4] * 7) + struct.pack('<H', 2) + piece(b'C:PLUGLIST.EXE'),
        'beside_cannot_start': bytes([5, 0x12]) + struct.pack('<HHH', 0, 0, 0x8086) + bytes([3, 1, 2, 255, 0, 9, 3])
                               + struct.pack('<H', 0x12) + piece(b'C:\\UTILS\\PLUGLIST.EXE'),
    },
    'frame_callback_writer': {
        'lines': bytes([9]) + b'abc\ndef\0\n\0' + b'x' * 84 + b'\n\0' + b'y' * 200,
        'paged': bytes([0]) + b'line\n' * 60,
        'file': bytes([1]) + b'a\nb\n\0c',
        'numbers': bytes([0x19]) + b'12\0-7\n\0',
    },
    'dyemeter_scan_ports': {
        'ports': bytes([0, 0x07]) + piece(b' LPT1LPT2 lpt3: /4 - 5'),
        'run': bytes([3, 0xFF]) + piece(b' 1 2 1'),
        'bad': bytes([0, 0]) + piece(b'LPT 3 10 LPT0 65537 3:'),
        'prefix': bytes([2, 0]) + piece(b' /'),
        'env_long': bytes([0, 0x07]) + piece(b'1 ' * 16000 + b'X'),
    },
    'dyemeter_device_id': {
        'vstatus': bytes([0x09, ord('n')]) + b'MFG:HP;MDL:DeskJet 990C;CMD:MLC,PCL,PML;CLASS:PRINTER;VSTATUS:$0000,IP,KP045,CP070,DN;',
        's_field': bytes([0x09, ord('n')]) + b'MFG:HP;CMD:PCL,PML;CLS:PRINTER;DES:HP PSC 1300;S:0380008000100020002c1410004100003cc2000014;',
        's_short': bytes([0x09, ord('n')]) + b'MFG:HP;CMD:PCL;CLS:PRINTER;S:03',
        'epson': bytes([0x09, ord('n')]) + b'MFG:EPSON;CMD:ESCPL2,BDC;MDL:Stylus C62;CLS:PRINTER;',
        'zeros': bytes([0x08, ord('n')]) + b'CLASS:PRINTER\0;CMD:PCL\0VSTATUS:,KP1',
        'no_semicolon': bytes([0x08, 0]) + b'CLASS:PRINTER,CMD:ESCP',
        'full': bytes([0x08, 0]) + b'CLS:PRINTER;CMD:PCL;S:' + b'2' * 998,
    },
    'dyemeter_epson_answer': {
        'answer': bytes([0x09, 0, ord('n'), 0]) + piece(b'@BDC ST2\r\nIQ:3C32281E;'),
        'seven': bytes([0x09, 0, ord('n'), 0]) + piece(b'IQ:000A141E28323C4650;'),
        'no_semicolon': bytes([0x09, 0, ord('n'), 0]) + piece(b'xxIQ:3C3'),
        'zero_first': bytes([0x09, 0, ord('n'), 0]) + piece(b'ab\0IQ:10;') + piece(b'') * 3,
        'reset': bytes([0x09, 1, ord('y'), ord('k')]) + piece(b'') * 4 + piece(b'IQ:64;'),
        'long': bytes([0x08, 0, ord('Y'), 0]) + piece(b'') * 4 + piece(b'IQ:' + b'6' * 560),
    },
    # Damage steps of part_damage.h: kind (swap, zero, duplicate, shift, cut, lengthen), family, two parts.
    'lookups_namebook_dat': {
        'sound': b'',
        'swap_two_pieces': damage(0, 1, 40, 41),
        'zero_a_sector': damage(1, 2, 3, 0),
        'duplicate_a_sector': damage(2, 2, 2, 5),
        'shift_a_piece': damage(3, 1, 100, 3),
        'cut_a_sector': damage(4, 2, 1, 0),
    },
    'lookups_lexidesk_dat': {
        'sound': b'',
        'swap_two_sections': damage(0, 0, 1, 2),
        'zero_a_section': damage(1, 0, 20, 0),
        'duplicate_a_section': damage(2, 0, 3, 4),
        'swap_two_pieces': damage(0, 2, 30, 31),
        'shift_a_section': damage(3, 0, 5, 7),
    },
    'frame_environment_block': {
        'small': bytes([0]) + piece(b'C:\\PLUGLIST.EXE') + b'PATH=C:\\BIN\0PLUGLIST=0 N\0',
        'unset': bytes([1]) + piece(b'C:\\UTILS\\DYEMETER.EXE') + b'PLUGLIST=1\0DYEMETERX=2\0',
        'full': bytes([0]) + piece(b'C:\\UTILS\\PLUGLIST.EXE') + b'F=' + b'f' * 32700 + b'\0PLUGLIST=' + b' ' * 40 + b'5\0',
        'no_path': bytes([0x12]) + piece(b'C:\\X.EXE') + b'PATH=A;B\0',
        'spare': bytes([0x0C]) + piece(b'A:P.EXE') + b'P=\0',
    },
    'dyemeter_run': {
        'one': bytes([1, 0, 0]) + ports((0x07, b'MFG:HP;CMD:PCL;CLS:PRINTER;VSTATUS:,KP045,CP070;', b'', b''))
               + piece(b' 1\r') + piece(b'n'),
        'scan': bytes([1, 0, 0]) + ports((0x07, b'MFG:EPSON;CMD:ESCP;CLS:PRINTER;', b'IQ:10;', b''),
                                         (0x07, b'CLS:PRINTER;CMD:PCL;S:0123456789' + b'24100003cc2000014;', b'', b''),
                                         (0x01, b'', b'', b'')) + piece(b'\r') + piece(b'y'),
        'env': bytes([1, 0, 2]) + ports() + piece(b' 5\r') + piece(b'2') + piece(b''),
        'nt': bytes([1, 1, 0]) + ports() + piece(b'\r') + piece(b''),
        'no_services': bytes([1, 0, 1]) + ports() + piece(b'\r') + piece(b''),
        'env_long': bytes([1, 0, 2]) + ports() + piece(b'\r') + piece(b' ' * 30000 + b'LPT1') + piece(b''),
    },
    # The machine files of machines/ and of the tests are seeds too (run_fuzz.py, CMakeLists.txt).
    'pcsim_machine_file': {
        'empty': b'{}',
        'dos_and_video': b'{"dos": {"version": "6.22", "true_version": "unknown", "environment": ["A=1"], '
                         b'"shell_name": "\\u00CD", "drive_c": "DIR", "files": [{"path": "C:\\\\A.TXT", '
                         b'"content": "x"}, {"path": "C:\\\\B.COM", "source": "@PROGRAM_DIR@/HELLO.COM"}]}, '
                         b'"video": {"mode": 7, "rows": 43, "attribute": "0x70"}}',
    },
    'pcsim_command_line': {
        'hello': args(b'HELLO.COM'),
        'machine': args(b'--machine', b'machine.json', b'--keys', b'a\\w100;b', b'HELLO.COM', b'x', b'y'),
        'outputs': args(b'--trace', b'trace.txt', b'--stats', b'stats.txt', b'--screen-log', b'screen.txt',
                        b'--stdout-file', b'out.txt', b'--png', b'screen.png', b'HELLO.COM'),
        'drive': args(b'--drive-c', b'DIR', b'--parent', b'\\xCDSHELL', b'--env', b'A=b', b'--budget', b'5000',
                      b'LINK.COM'),
        'screen_text': args(b'--screen-text', b'--keys', b'', b'HELLO.COM'),
        'help': args(b'--help'),
        'not_a_program': args(b'DIR'),
    },
}


FIXTURES = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'tests', 'fixtures')


def lsusb_seeds():
    """Each lsusb -v dump of the fixtures alone, and the one with its lsusb -t text."""
    def text(name):
        with open(os.path.join(FIXTURES, 'lsusb', name), 'rb') as f:
            return f.read()
    seeds = {}
    for name in sorted(os.listdir(os.path.join(FIXTURES, 'lsusb'))):
        if name.endswith('.lsusb.txt'):
            seeds[name[:-len('.lsusb.txt')]] = bytes([0]) + piece(b'') + text(name)
    seeds['hubs-in-tiers_with_tree'] = bytes([1]) + piece(text('hubs-in-tiers.lsusb-t.txt')) + text('hubs-in-tiers.lsusb.txt')
    return seeds


def sysfs_seeds():
    """The desktop tree of the fixtures as entries: folders, files and links, parents first."""
    root = os.path.join(FIXTURES, 'sysfs', 'desktop')
    out = bytes([0])
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).encode()
            if os.path.islink(path):
                out += bytes([2]) + piece(relative) + piece(os.readlink(path).encode())
            elif os.path.isdir(path):
                out += bytes([1]) + piece(relative) + piece(b'')
            else:
                with open(path, 'rb') as f:
                    out += bytes([0]) + piece(relative) + piece(f.read())
    return {'desktop': out}


SEEDS['usbimport_lsusb_text'] = lsusb_seeds()
SEEDS['usbimport_sysfs_tree'] = sysfs_seeds()


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, 'corpus', target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, 'seed_' + name), 'wb') as f:
                f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
