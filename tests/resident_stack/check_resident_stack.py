"""The resident stack of a resident program against its deepest call path.

A handler runs on the program's own resident stack (RESIDENT_STACK of add_resident_program), with
nothing but that below it: the resident data. This check reads the resident part's machine code
(objdump), follows each function's pushes, frame and calls along its code, and adds up the deepest
path from the kit's entry (resident_common) down, with:
  - DOS's own use of the stack for a DOS call from resident code (INT 21h), as measured under DOSBox;
  - for any other INT, its frame and the few bytes an entry of another resident program (the USB
    host driver's) uses before it switches to a stack of its own;
  - room for one hardware interrupt arriving at the deepest point.
It fails when the stack is smaller. Usage: check_resident_stack.py OBJDUMP NM PROGRAM.elf...
(--selftest runs the reading on a small hand-written listing first)."""
import re
import subprocess
import sys

DOS_CALL_BYTES = 152          # an INT 21h from resident code, under DOSBox
OTHER_INT_BYTES = 6 + 4       # IP, CS, FLAGS, and a resident entry's moment on the caller's stack
INTERRUPT_ROOM = 64           # a hardware interrupt's handler, at the deepest point
ENTRY = "resident_common"

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
CALL = re.compile(r"call\w*\s+[0-9a-f]+ <([^>+]+)")
IMMEDIATE = re.compile(r"\$0x([0-9a-f]+)")
FRAME_OFFSET = re.compile(r"^lea\s+(-?)0x([0-9a-f]+)\(%ebp\),%esp$")


def read_listing(text):
    """{function: [(opcode bytes, instruction)]} of an objdump listing."""
    functions, current = {}, None
    for line in text.split("\n"):
        found = FUNCTION.match(line)
        if found:
            current = functions.setdefault(found.group(2), [])
            continue
        parts = line.split("\t")
        if current is not None and len(parts) >= 3 and parts[2].strip():
            current.append((parts[1].strip(), parts[2].strip()))
    return functions


def operand_size(opcode_bytes, mnemonic):
    wide = opcode_bytes.startswith("66") or opcode_bytes.startswith("67 66")
    return 4 if wide or mnemonic.endswith("l") else 2


def frame_of(instructions):
    """The deepest the function's own stack gets, and each call with the depth at its CALL."""
    depth, deepest, calls = 0, 0, []
    frame_depth, before_epilogue = 0, None
    for opcode_bytes, text in instructions:
        mnemonic = text.split()[0]
        if mnemonic.startswith("pusha"):
            depth += 8 * operand_size(opcode_bytes, mnemonic)
        elif mnemonic.startswith("popa"):
            depth -= 8 * operand_size(opcode_bytes, mnemonic)
        elif mnemonic.startswith("push"):
            depth += operand_size(opcode_bytes, mnemonic)
        elif mnemonic.startswith("pop"):
            depth -= operand_size(opcode_bytes, mnemonic)
        elif text.endswith(",%esp") and mnemonic in ("sub", "add", "and"):
            value = IMMEDIATE.search(text)
            if mnemonic == "sub":
                depth += int(value.group(1), 16)
            elif mnemonic == "add":
                depth -= int(value.group(1), 16)
            else:
                depth += 4    # aligned down: at most 4 more on a stack that is 4-aligned
        elif text == "mov    %esp,%ebp":
            frame_depth = depth
        elif FRAME_OFFSET.match(text):
            # An epilogue: the code behind its return runs at the depth before it.
            if before_epilogue is None:
                before_epilogue = depth
            found = FRAME_OFFSET.match(text)
            depth = frame_depth + (int(found.group(2), 16) if found.group(1) else -int(found.group(2), 16))
        elif mnemonic == "int":
            depth_in = DOS_CALL_BYTES if text.endswith("$0x21") else OTHER_INT_BYTES
            deepest = max(deepest, depth + depth_in)
        elif mnemonic.startswith("call"):
            found = CALL.search(text)
            calls.append((depth, found.group(1) if found else None))
        elif mnemonic.startswith("ret") or mnemonic.startswith("jmp") and "*" in text:
            if before_epilogue is not None:
                depth, before_epilogue = before_epilogue, None
        deepest = max(deepest, depth)
    return deepest, calls


def deepest_path(functions, name, seen=()):
    """Bytes from `name`'s return address down to the deepest point of any path it calls, and the path."""
    if name not in functions or name in seen:
        return 0, [name]
    own, calls = frame_of(functions[name])
    best, path = own, [name]
    for depth, callee in calls:
        if callee is None:
            raise SystemExit(f"{name}: an indirect call, which this check cannot follow")
        below, below_path = deepest_path(functions, callee, seen + (name,))
        if depth + 4 + below > best:
            best, path = depth + 4 + below, [name] + below_path
    return best, path


def stack_size(nm, elf):
    symbols = subprocess.run([nm, elf], capture_output=True, text=True, check=True).stdout
    found = re.search(r"^([0-9a-f]+) A __resident_stack_size$", symbols, re.M)
    return int(found.group(1), 16)


def check(objdump, nm, elf):
    listing = subprocess.run([objdump, "-d", "-M", "i8086", "--section=.resident", elf],
                             capture_output=True, text=True, check=True).stdout
    depth, path = deepest_path(read_listing(listing), ENTRY)
    needed = depth + INTERRUPT_ROOM
    size = stack_size(nm, elf)
    verdict = "ok" if needed <= size else "TOO SMALL"
    print(f"{elf}: resident stack {size} bytes, deepest path {depth} + {INTERRUPT_ROOM} for an interrupt: {verdict}")
    print("  " + " > ".join(path))
    return needed <= size


SELFTEST = """
00000010 <resident_common>:
  10:	66 60                	pushal
  12:	66 e8 00 00 00 00    	calll  20 <handler>
00000020 <handler>:
  20:	66 55                	push   %ebp
  22:	66 89 e5             	mov    %esp,%ebp
  25:	66 83 ec 10          	sub    $0x10,%esp
  29:	74 08                	je     33 <handler+0x13>
  2b:	67 66 8d 65 00       	lea    0x0(%ebp),%esp
  30:	66 5d                	pop    %ebp
  32:	66 c3                	retl
  34:	66 6a 01             	pushl  $0x1
  37:	cd 14                	int    $0x14
"""


def selftest():
    depth, path = deepest_path(read_listing(SELFTEST), ENTRY)
    # pushal 32, return 4, ebp 4, frame 16, after the early return still deep: 4 pushed, INT 10.
    expected = 32 + 4 + 4 + 16 + 4 + OTHER_INT_BYTES
    if depth != expected or path != ["resident_common", "handler"]:
        raise SystemExit(f"selftest: deepest path {depth} {path}, expected {expected}")


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if arguments and arguments[0] == "--selftest":
        selftest()
        arguments = arguments[1:]
    ok = all([check(arguments[0], arguments[1], elf) for elf in arguments[2:]])
    sys.exit(0 if ok else 1)
