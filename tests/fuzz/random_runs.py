#!/usr/bin/env python3
"""Randomised whole runs of PLUGLIST and DYEMETER in the virtual PC.

Each run gets a random machine file (USB host driver or printer driver with hosts, devices, tables,
register overrides, Device IDs and Epson answers of any shape; environment strings up to the 32 KiB
a DOS environment holds), a random command line, environment value of any length, parent name and
key script, and runs the real DOS program in pcsim with its memory guard. A run passes when it
ends within its instruction budget, without a guard fault or any other failure of the virtual PC
(exit status 125), with a return code that the program lists (PLUGLIST 0 to 3, DYEMETER 0 to 4),
and when every echo of the environment value is the whole value. Some PLUGLIST runs go through
CALLER, which runs PLUGLIST from a deep directory with a call-back address and reports its return
code; there a lookup program beside PLUGLIST that DOS can start must run, also when the program
path stands past 32 KiB of environment strings, and one that DOS cannot start must leave its name
and "!!" in place of the vendor's name.

Every failing run is kept as a folder (machine.json, command, stderr) that replays it alone.

    random_runs.py --pcsim build/bin/pcsim --dos build/dos (--runs N | --seconds S) [--seed N]
"""
import argparse
import json
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

PCSIM_FAILURE = 125
CODES = {'PLUGLIST': range(0, 4), 'DYEMETER': range(0, 5)}
# A run that waits for a key after the script ran out did not fail: the script was too short.
KEY_STALL = 'no key is left in the --keys script'
WALL_SECONDS = 120
ENVIRONMENT_BYTES = 0x8000
# A lookup program that DOS refuses to start: an MZ header that asks for more memory than there is.
UNSTARTABLE_PROGRAM = b'MZ' + bytes([0x20, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF]) + bytes(18)
# Where the directory of PLUGLIST's path is used: DOS 3 and later, a path that ends inside the
# 70-byte buffer and a directory that leaves room there for a 12-character name.
OWN_DIRECTORY_SIZE = 70

SHELLS = ['COMMAND', 'CMD', 'NDOS', '4DOS', '4NT', '4OS2', '', 'command']
# PLUGLIST far-calls an address that a calling program puts behind its options; a program that
# runs PLUGLIST owes it a valid one, so texts from such parents hold no ":" (CALLER adds its own).
CALLING_PROGRAMS = ['RUNNER', 'CALLER', 'ABCDEFGH', 'COMMANDX']
# Items that pass the grammars, so that most runs get as far as the reports.
PLUGLIST_GOOD = ['0', '1', '2', '15', '007', 'N', 'NewTable', 'New5', '0N', 'A', '?', 'V', '- 0', '/1']
DYEMETER_GOOD = ['1', '2', '3', '4', '9', 'LPT1', 'lpt3:', 'LPT1LPT2', 'LPT1:2', '/3', '- LPT3', 'lPt5']
PLUGLIST_WORDS = ['0', '1', '7', '15', '16', '007', '65536', '99999999999', 'N', 'n', 'NewTable', 'NewDvcNotifyTbl',
                  'New5', 'NewTblX', '?', 'help', 'HELP', 'H', 'hx', 'A', 'Alias', 'OptionAliases', 'V', 'ErLvl',
                  'ErrorLevels', '-', '/', '--', '- 0', '/h', '1234:5678', '0AF0h : 0100h', 'b800:0', '12AB:',
                  ':1234', 'FFFF:FFFF', '10000:0', 'X', 'Z', '#', '0N', '12N', 'NN', '?A', 'x' * 40, '\t']
DYEMETER_WORDS = ['1', '2', '3', '9', '0', '10', 'LPT1', 'lpt3:', 'LPT9:', 'LPT', 'LPT 3', 'LPT0', 'LPT1LPT2',
                  'LPT1:2', '3:', '/3', '- LPT3', '-', '/', '?', '65537', '4294967297', 'x', '\t', 'lPt5']
GRAMMARS = {'PLUGLIST': (PLUGLIST_WORDS, PLUGLIST_GOOD), 'DYEMETER': (DYEMETER_WORDS, DYEMETER_GOOD)}
DEVICE_ID_FIELDS = ['MFG:HP;', 'MANUFACTURER:EPSON;', 'MDL:DeskJet 990C;', 'MODEL:Stylus C62;',
                    'DES:HP PSC 1300;', 'DESCRIPTION:Printer X;', 'CLS:PRINTER;', 'CLASS:PRINTER;', 'CLASS:Printer;',
                    'CLASS:printer;', 'CLASS:PrInTeR;', 'CLASS:;', 'CMD:PCL,PML;', 'COMMAND SET:MLC,PCL,PML;',
                    'CMD:ESCPL2,BDC;', 'CMD:LDL;', 'CMD:XESCPX;', 'CMD:;', 'VSTATUS:$0000,IP,KP045,CP070,DN;',
                    'VSTATUS:,KP1;', 'VSTATUS:,CP050,KP;', 'S:0380008000100020002c1410004100003cc2000014;',
                    'S:03;', 'S:', 'S:01234567892' + '4100003c' * 2, ';', ';;', ':', '\u0000', 'KP100', ',KP',
                    'VSTATUS:', 'S:0123456789' + '6' + 'C1000064' * 6 + ';']
EPSON_ANSWERS = ['IQ:3C32281E;', '@BDC ST2\r\nIQ:3C32281E;\f', 'IQ:;', 'IQ:3C3', 'IQ:', 'xxIQ:64646464646464646464;',
                 '\u0000IQ:10;', 'IQ:zz;', 'IQ:6F;', 'IQ:' + '64' * 60 + ';', 'no answer', '', ';IQ:;IQ:',
                 'IQ:0', 'IQ:00;0', 'IQ:\u0000;']


def rand_bytes(rng, n, printable=False):
    if printable:
        return ''.join(chr(rng.randrange(0x20, 0x7F)) for _ in range(n))
    return ''.join(chr(rng.randrange(0, 256)) for _ in range(n))


def number(rng, high):
    """A number field: a JSON integer or a hex string, anywhere in its range and often at its ends."""
    value = rng.choice([0, high, rng.randrange(high + 1), rng.randrange(min(high, 16) + 1)])
    return value if rng.random() < 0.5 else '0x%X' % value


def command_tail(rng, words, good):
    parts = []
    only_good = rng.random() < 0.75
    while rng.random() < 0.7 and len(' '.join(parts)) < 100:
        if only_good:
            word = rng.choice(good)
        elif rng.random() < 0.85:
            word = rng.choice(words)
        else:
            word = rand_bytes(rng, rng.randrange(1, 12), printable=True)
        parts.append(word)
    sep = rng.choice([' '] * 6 + ['', '  '])
    tail = sep.join(parts)
    if not only_good and rng.random() < 0.2:
        tail = rand_bytes(rng, rng.randrange(100, 126), printable=True)
    return tail[:120].replace('\0', '')


def key_script(rng):
    keys = ''.join(rng.choice('  \r nNyYqx') for _ in range(rng.randrange(0, 20)))
    # Enough keys behind the random ones for every MORE prompt of a long report.
    return keys + ' ' * 2000


def usb_device(rng, address):
    d = {'address': address}
    for field, high in [('vendor', 0xFFFF), ('product', 0xFFFF), ('class', 255), ('subclass', 255),
                        ('protocol', 255), ('power_ma', 65535), ('configuration', 255)]:
        if rng.random() < 0.7:
            d[field] = number(rng, high)
    for flag in ['enumerating', 'test_mode', 'wakeup_enabled', 'wakeup_capable', 'low_speed', 'power_flag']:
        if rng.random() < 0.2:
            d[flag] = True
    if rng.random() < 0.5:
        d['usb_version'] = '%d.%d' % (rng.randrange(16), rng.randrange(16))
    if rng.random() < 0.3:
        d['reset_error'] = {'stage': number(rng, 255), 'code': number(rng, 0xFFFF)}
    if rng.random() < 0.5:
        d['hub'] = {'address': number(rng, 255), 'port': number(rng, 255)}
    interfaces = []
    for n in rng.sample(range(256), rng.choice([0, 1, 1, 2, 3, 5])):
        settings = [{'setting': s, 'class': number(rng, 255), 'subclass': number(rng, 255),
                     'protocol': number(rng, 255), 'active': rng.random() < 0.5, 'owned': rng.random() < 0.5}
                    for s in rng.sample(range(256), rng.choice([0, 1, 1, 2, 4]))]
        interfaces.append({'number': n, 'settings': settings})
    d['interfaces'] = interfaces
    return d


def usb_host_section(rng):
    hosts = []
    for index in rng.sample(range(16), rng.choice([0, 1, 1, 2, 3, 16 if rng.random() < 0.1 else 2])):
        host = {'index': index, 'type': rng.choice(['UHCI', 'OHCI', 'EHCI', rng.randrange(16)]),
                'pci': rng.random() < 0.8, 'irq': number(rng, 255), 'root_ports': number(rng, 255),
                'pci_vendor': number(rng, 0xFFFF), 'pci_device': number(rng, 0xFFFF)}
        count = rng.choice([0, 1, 2, 4, 8, 127 if rng.random() < 0.05 else 3])
        host['devices'] = [usb_device(rng, a) for a in sorted(rng.sample(range(1, 128), count))]
        hosts.append(host)
    table = []
    for handle in rng.sample(range(128), rng.choice([0, 0, 1, 3, 10, 128 if rng.random() < 0.1 else 2])):
        entry = {'handle': handle, 'notify_offset': number(rng, 0xFFFF),
                 'notify_segment': rng.choice([0, number(rng, 0xFFFF), 0x1234])}
        for field, high in [('vendor', 0xFFFF), ('product', 0xFFFF), ('device_class', 255),
                            ('device_subclass', 255), ('device_protocol', 255), ('interface_class', 255),
                            ('interface_subclass', 255), ('interface_protocol', 255), ('packet_id', 0xFFFF)]:
            if rng.random() < 0.8:
                entry[field] = number(rng, high)
        table.append(entry)
    section = {'hosts': hosts, 'notification_table': table}
    overrides = []
    inputs = {2: ['host'], 3: ['host'], 67: ['host', 'address'], 66: ['host', 'address'], 65: ['host', 'address'],
              33: ['host', 'address'], 49: ['host', 'address'], 113: ['host', 'address', 'interface', 'setting'],
              229: []}
    for _ in range(rng.choice([0, 0, 1, 3, 8])):
        function = rng.choice(list(inputs))
        o = {'function': function}
        for reg in rng.sample(['ax', 'bx', 'cx', 'dx'], rng.randrange(1, 5)):
            o[reg] = number(rng, 0xFFFF)
        # A success for every host, address or setting would make a driver with 16 hosts of 127
        # devices of 65536 settings: bounded, but beyond any budget. Such an override names its item.
        names_all = o.get('ax', 0) in (0, '0x0') or rng.random() < 0.6
        for name in inputs[function]:
            if names_all or rng.random() < 0.5:
                o[name] = rng.randrange(256) if rng.random() < 0.3 else rng.randrange(4)
        overrides.append(o)
    section['overrides'] = overrides
    if rng.random() < 0.1:
        section['installation_check'] = {r: number(rng, 0xFFFF) for r in rng.sample(['ax', 'bx', 'cx', 'dx'], 2)}
    return section


def device_id(rng, kind):
    if rng.random() < 0.15:
        return rand_bytes(rng, rng.choice([0, 1, 9, 10, 11, 100, 1020, 1022, 1100]))
    if rng.random() < 0.6:
        # A printer that passes the class and command set tests, with its status field.
        fields = ['MFG:X;', 'CLS:PRINTER;', rng.choice(['CMD:ESCPL2,BDC;', 'COMMAND SET:ESCP;'])
                  if kind == 'epson' else rng.choice(['CMD:PCL,PML;', 'COMMAND SET:MLC,PCL,PML;', 'CMD:LDL;'])]
        if kind != 'epson':
            fields.append(rng.choice(['VSTATUS:,KP%03d,CP%03d;' % (rng.randrange(120), rng.randrange(120)),
                                      'S:' + rand_bytes(rng, rng.randrange(0, 14), printable=True).replace(';', '')
                                      + str(rng.randrange(1, 8)) + ''.join(
                                          rng.choice('48cCx') + rng.choice('0123456789abcdefABCDEFz')
                                          + '0000' + '%02x' % rng.randrange(0x70) for _ in range(rng.randrange(0, 7)))
                                      + rng.choice([';', '', 'x;'])]))
        fields += [rng.choice(DEVICE_ID_FIELDS) for _ in range(rng.randrange(0, 3))]
        rng.shuffle(fields)
        return ''.join(fields)
    text = ''.join(rng.choice(DEVICE_ID_FIELDS) for _ in range(rng.randrange(0, 9)))
    if rng.random() < 0.2:
        text = text.rstrip(';')
    if rng.random() < 0.1:
        text = text + rng.choice(['S:', 'S:012', 'VSTATUS:,KP0'])
    if rng.random() < 0.05:
        text = text + 'x' * rng.randrange(900, 1100)
    return text


def reply(rng):
    if rng.random() < 0.2:
        return None
    if rng.random() < 0.15:
        return rand_bytes(rng, rng.choice([0, 1, 100, 511, 512, 600]))
    text = rng.choice(EPSON_ANSWERS)
    if rng.random() < 0.2:
        text = rand_bytes(rng, rng.randrange(0, 40)) + text
    return text


def printer_port(rng, number_of_port):
    port = {}
    if rng.random() < 0.8:
        port['served'] = rng.choice(['both', 'ioctl', 'int17', 'both', 'int17', 'none'])
    if rng.random() < 0.3:
        # DOS always has LPT1 to LPT3.
        port['dos_device'] = rng.choice(['character', 'not_character'] + (['none'] if number_of_port > 3 else []))
    if rng.random() < 0.3:
        port['status'] = rng.choice([0x90, 0x10, 0xD0, 0x98, number(rng, 255)])
    if rng.random() < 0.85:
        dev = {'kind': rng.choice(['device_id_only', 'epson'])}
        if rng.random() < 0.9:
            dev['device_id'] = device_id(rng, dev['kind'])
        if rng.random() < 0.1 and 'device_id' in dev:
            dev['device_id_length'] = number(rng, 0xFFFF)
        if rng.random() < 0.15:
            dev['device_id_ax'] = rng.choice([0, 9, number(rng, 0xFFFF)])
        if rng.random() < 0.15:
            dev['device_id_cx'] = rng.choice([0, 10, 11, 1022, number(rng, 0xFFFF)])
        for flag in ['write_fails', 'reads_empty']:
            if rng.random() < 0.1:
                dev[flag] = True
        if dev['kind'] == 'epson':
            for flag in ['packet_mode', 'silent_until_reset']:
                if rng.random() < 0.25:
                    dev[flag] = True
            for name in ['iq_reply', 'st_reply', 'rs_reply']:
                if rng.random() < 0.6:
                    dev[name] = reply(rng)
            if rng.random() < 0.3:
                dev['after_reset'] = {n: reply(rng) for n in ['iq_reply', 'st_reply'] if rng.random() < 0.7}
        port['attached'] = dev
    return port


def printer_section(rng):
    check = rng.choice(['answers'] * 8 + ['silent',
                        {r: number(rng, 0xFFFF) for r in rng.sample(['ax', 'bx', 'cx', 'dx'], 2)}])
    ports = {"LPT%d" % n: printer_port(rng, n) for n in sorted(rng.sample(range(1, 10), rng.choice([0, 1, 3, 5, 7, 9, 9])))}
    # The services are found through the LPT9 device, which DOS has only when the driver adds it.
    if rng.random() < 0.8:
        ports.setdefault('LPT9', {})['dos_device'] = 'character'
    return {'installation_check': check, 'ports': ports}


def environment_value(rng, program, room):
    """A value of any length the environment can hold: items, a long run of blanks before an item,
    or printable bytes."""
    value = command_tail(rng, *GRAMMARS[program])
    shape = rng.random()
    if shape < 0.25:
        value = ' ' * rng.choice([rng.randrange(120, 300), rng.randrange(room + 1)]) + rng.choice(GRAMMARS[program][1])
    elif shape < 0.35:
        value = rand_bytes(rng, rng.choice([rng.randrange(200, 400), rng.randrange(room + 1)]), printable=True)
    elif shape < 0.45:
        value = ' '.join(rng.choice(GRAMMARS[program][1]) for _ in range(rng.randrange(30, 200)))
    return value[:room]


def filler_strings(rng, size):
    """Environment strings of `size` bytes in all (each with its NUL), at most 32 KiB - 1 each."""
    strings = []
    while size > 2:
        length = min(size, rng.choice([size, rng.randrange(2, size + 1), 0x7FFF]), 0x7FFF)
        strings.append('F%d=%s' % (len(strings), 'f' * max(0, length - 1 - len('F%d=' % len(strings)))))
        size -= len(strings[-1]) + 1
    return strings


def dos_section(rng, program, calling_program, via_caller):
    """The DOS part of the machine, and the environment value of the program (None when unset)."""
    dos = {'version': rng.choice(['5.00', '6.22', '3.30', '2.11', '7.10', '4.01']),
           'true_version': rng.choice(['5.00', '7.10', 'unknown', '5.00'] * 3 + ['5.50'])}
    # The strings of a DOS environment take at most 32 KiB, the empty string that ends them included.
    room = ENVIRONMENT_BYTES - 1
    environment = []
    if rng.random() < (0.5 if via_caller else 0.2):
        # Large blocks put the program path that stands behind the strings past 32 KiB.
        environment = filler_strings(rng, rng.choice([rng.randrange(room // 2), room - rng.randrange(60)]))
        room -= sum(len(e) + 1 for e in environment)
    value = None
    if rng.random() < 0.3 and room > len(program) + 2:
        value = environment_value(rng, program, room - len(program) - 2)
        if calling_program:
            value = value.replace(':', '')
        environment.insert(rng.randrange(len(environment) + 1), '%s=%s' % (program, value))
    if environment:
        dos['environment'] = environment
    return dos, value


def make_case(rng, dos_dir, work):
    """One run: the program's name, whether CALLER runs it, and the pcsim arguments (the machine
    file is written into `work`)."""
    program = rng.choice(['PLUGLIST', 'DYEMETER'])
    via_caller = program == 'PLUGLIST' and rng.random() < 0.3
    parent = rng.choice(SHELLS + CALLING_PROGRAMS)
    calling_program = program == 'PLUGLIST' and (via_caller or parent in CALLING_PROGRAMS)
    dos, value = dos_section(rng, program, calling_program, via_caller)
    machine = {'dos': dos}
    expect = {'value': value, 'beside': {}}
    if rng.random() < 0.3:
        machine['video'] = {'mode': rng.choice([3, 7]), 'rows': rng.choice([25, 43, 50]),
                            'attribute': number(rng, 255)}
    if program == 'PLUGLIST' and rng.random() < 0.9:
        machine['usb_host'] = usb_host_section(rng)
    if program == 'DYEMETER' and rng.random() < 0.9:
        machine['printer_driver'] = printer_section(rng)
    with open(os.path.join(work, 'machine.json'), 'w') as f:
        json.dump(machine, f, indent=1)
    args = ['--console-bytes', '--machine', os.path.join(work, 'machine.json'), '--keys', key_script(rng)]
    if rng.random() < 0.4:
        args += ['--stdout-file', os.path.join(work, 'stdout.txt')]
    tail = command_tail(rng, *GRAMMARS[program])
    if calling_program:
        tail = tail.replace(':', '')
    if via_caller:
        # A directory chain of any depth on drive C:, with the programs at its end.
        drive = os.path.join(work, 'c')
        depth = rng.choice([0, 1, 3, 6, 7, 8])
        names = [rand_bytes(rng, rng.randrange(1, 9), printable=False) for _ in range(depth)]
        names = [''.join(ch for ch in n if ch.isalnum() and ch.isascii()).upper()[:8] or 'D' for n in names]
        folder = os.path.join(drive, *names)
        os.makedirs(folder, exist_ok=True)
        dos_path = 'C:\\' + ''.join(n + '\\' for n in names) + 'PLUGLIST.EXE'
        if len(dos_path) > 79:
            dos_path = 'C:\\PLUGLIST.EXE'
            folder = drive
        for f in ['PLUGLIST.EXE', 'NAMEBOOK.COM', 'NAMEBOOK.DAT', 'LEXIDESK.COM']:
            if f == 'PLUGLIST.EXE' or rng.random() < 0.8:
                # Some lookups beside PLUGLIST are there but cannot be started.
                if f.endswith('.COM') and rng.random() < 0.2:
                    with open(os.path.join(folder, f), 'wb') as out:
                        out.write(UNSTARTABLE_PROGRAM)
                    expect['beside'][f] = 'unstartable'
                else:
                    shutil.copy(os.path.join(dos_dir, f), folder)
                    expect['beside'][f] = 'startable'
        shutil.copy(os.path.join(dos_dir, 'CALLER.EXE'), drive)
        directory_length = dos_path.rfind('\\') + 1
        if (dos['version'] < '3' or len(dos_path) >= OWN_DIRECTORY_SIZE
                or directory_length + len('NAMEBOOK.COM') + 1 > OWN_DIRECTORY_SIZE):
            expect['beside'] = {}
        args += ['--drive-c', drive, os.path.join(drive, 'CALLER.EXE'), dos_path]
        tail = tail[:110 - len(dos_path)]
        # CALLER puts its address behind the tail; a switch prefix before it would make its
        # digits options and the rest another address, a caller's fault that PLUGLIST cannot see.
        while tail.rstrip(' ').endswith(('-', '/')):
            tail = tail.rstrip(' ')[:-1]
    else:
        args += ['--parent', parent, '--drive-c', dos_dir, os.path.join(dos_dir, program + '.EXE')]
    args += tail.split(' ') if tail else []
    return program, via_caller, args, expect


def caller_lines(out):
    """The pieces that CALLER lists, one "{piece}" line each, CR and LF shown as \\r and \\n."""
    return [line[1:-1] for line in out.split('\r\n') if line.startswith('{') and line.endswith('}')]


def echo_after(text, head):
    """Every line of `text` (CR LF ended) behind `head`, or the rest of `text` when no line end follows."""
    found = []
    at = text.find(head)
    while at >= 0:
        end = text.find('\r\n', at + len(head))
        found.append(text[at + len(head):] if end < 0 else text[at + len(head):end])
        at = text.find(head, at + 1)
    return found


def broken_promise(program, via_caller, expect, out, err):
    """Why the run's text breaks a promise about the environment value or the lookups, or None."""
    value = expect['value']
    if value is not None:
        heads = {'PLUGLIST': [('Environment: PLUGLIST=', out), ('\r\nPLUGLIST=', err)],
                 'DYEMETER': [('Environment: DYEMETER=', out), ('\r\n  DYEMETER=', err)]}[program]
        if via_caller:
            pieces = caller_lines(out)
            if 'Environment: PLUGLIST=' in pieces:
                start = pieces.index('Environment: PLUGLIST=') + 1
                end = pieces.index('\\r\\n', start) if '\\r\\n' in pieces[start:] else len(pieces)
                out = 'Environment: PLUGLIST=' + ''.join(pieces[start:end]) + '\r\n'
                heads[0] = ('Environment: PLUGLIST=', out)
        for head, text in heads:
            for echo in echo_after(text, head):
                if echo != value:
                    return 'the echo of the environment value is not the whole value (%d of %d bytes)' % (
                        len(echo), len(value))
    if via_caller:
        pieces = caller_lines(out)
        for name, state in expect['beside'].items():
            marked = any(pieces[i] == name and pieces[i + 1] == '!!' for i in range(len(pieces) - 1))
            if state == 'startable' and marked and name == 'NAMEBOOK.COM':
                return 'NAMEBOOK.COM beside PLUGLIST was not run'
            if state == 'unstartable' and name == 'NAMEBOOK.COM':
                # The host line: " Vendor:", a blank, four hex digits, "h", " = ", then the name.
                for i in range(4, len(pieces) - 1):
                    if pieces[i - 4] == ' Vendor:' and pieces[i] == ' = ' and pieces[i + 1] != name:
                        return 'NAMEBOOK.COM beside PLUGLIST could not start and left no mark'
    return None


def judge(program, via_caller, result, expect):
    """(return code or None, verdict): verdict None for a pass, 'stall' for a key stall, else why it failed."""
    if result.returncode == PCSIM_FAILURE:
        if KEY_STALL in result.stderr:
            return None, 'stall'
        lines = result.stderr.strip().splitlines()
        return None, 'virtual PC failure: ' + (lines[-1] if lines else 'exit 125')
    code = result.returncode
    if via_caller:
        out = result.stdout_text
        marker = out.rfind('return code ')
        if code != 0 or marker < 0:
            return None, 'CALLER did not report a return code (exit %d)' % code
        code = int(out[marker + len('return code '):].split()[0])
    if code not in CODES[program]:
        return code, '%s ended with return code %d' % (program, code)
    return code, broken_promise(program, via_caller, expect, result.stdout_text, result.stderr)


def run_one(pcsim, dos_dir, seed, index, keep, budget):
    rng = random.Random(seed * 1000003 + index)
    work = tempfile.mkdtemp(prefix='random-run-')
    try:
        program, via_caller, args, expect = make_case(rng, dos_dir, work)
        command = [pcsim, '--budget', str(budget)] + args
        try:
            proc = subprocess.run(command, capture_output=True, timeout=WALL_SECONDS)
        except subprocess.TimeoutExpired:
            code, verdict = None, 'no end within %d s of wall-clock time' % WALL_SECONDS
            proc = None
        else:
            proc.stderr = proc.stderr.decode('latin-1')
            stdout_file = os.path.join(work, 'stdout.txt')
            proc.stdout_text = proc.stdout.decode('latin-1')
            if os.path.exists(stdout_file):
                proc.stdout_text = open(stdout_file, 'rb').read().decode('latin-1')
            code, verdict = judge(program, via_caller, proc, expect)
        if verdict and verdict != 'stall':
            folder = os.path.join(keep, 'run-%d-%d' % (seed, index))
            shutil.rmtree(folder, ignore_errors=True)
            shutil.copytree(work, folder)
            with open(os.path.join(folder, 'command'), 'w') as f:
                f.write(' '.join(shlex.quote(a.replace(work, folder)) for a in command) + '\n')
            with open(os.path.join(folder, 'verdict'), 'w') as f:
                f.write(verdict + '\n' + (proc.stderr if proc else ''))
        return program, via_caller, code, verdict
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--pcsim', required=True)
    parser.add_argument('--dos', required=True, help='the folder of the built DOS programs')
    parser.add_argument('--runs', type=int, help='this many runs')
    parser.add_argument('--seconds', type=float, help='runs until this much time has passed')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--budget', type=int, default=200_000_000, help='instructions per run')
    parser.add_argument('--keep', default='random-run-failures', help='where failing runs are kept')
    opts = parser.parse_args()
    if opts.runs is None and opts.seconds is None:
        parser.error('give --runs or --seconds')
    os.makedirs(opts.keep, exist_ok=True)
    pcsim = os.path.abspath(opts.pcsim)
    dos_dir = os.path.abspath(opts.dos)
    keep = os.path.abspath(opts.keep)

    start = time.monotonic()
    counts = {'PLUGLIST': 0, 'DYEMETER': 0}
    codes = {}
    caller_runs = 0
    stalls = 0
    failures = []
    index = 0
    with ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        pending = set()
        while True:
            out_of_runs = opts.runs is not None and index >= opts.runs
            out_of_time = opts.seconds is not None and time.monotonic() - start >= opts.seconds
            while not out_of_runs and not out_of_time and len(pending) < opts.jobs * 2:
                pending.add(pool.submit(run_one, pcsim, dos_dir, opts.seed, index, keep, opts.budget))
                index += 1
                out_of_runs = opts.runs is not None and index >= opts.runs
            if not pending:
                break
            done = {f for f in pending if f.done()}
            if not done:
                time.sleep(0.02)
                continue
            for f in done:
                pending.remove(f)
                program, via_caller, code, verdict = f.result()
                counts[program] += 1
                caller_runs += via_caller
                codes[(program, code)] = codes.get((program, code), 0) + 1
                if verdict == 'stall':
                    stalls += 1
                elif verdict:
                    failures.append((program, verdict))
                    print('FAIL %s: %s' % (program, verdict), file=sys.stderr)
    total = sum(counts.values())
    print('random runs: %d (PLUGLIST %d, DYEMETER %d) in %.0f s, seed %d: %d failed, %d ran out of keys'
          % (total, counts['PLUGLIST'], counts['DYEMETER'], time.monotonic() - start, opts.seed, len(failures),
             stalls))
    print('return codes: ' + ', '.join('%s %s: %d' % (p, c, n) for (p, c), n in sorted(codes.items(), key=str))
          + '; PLUGLIST through CALLER: %d' % caller_runs)
    if failures:
        print('failing runs are kept in %s' % keep)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
