"""The oracle guest's initramfs: a newc cpio archive of busybox-static, the kernel modules that the
USB stack and the diskette need (with every module they depend on, from the kernel's
modules.dep), init.sh as /init and guest_start.sh, the start every guest's /init sources. The
kernel reads an uncompressed archive as it is. Another guest (tests/usb_printer/) gives its own
modules, /init and files."""
import os
import stat

HERE = os.path.dirname(os.path.abspath(__file__))
BUSYBOX = "/bin/busybox"
# The USB core and the UHCI host driver (the hub driver is in usbcore), and the diskette the copy is written on.
MODULES = ("usb-common", "usbcore", "uhci-hcd", "floppy")
CPIO_MAGIC = "070701"
CONSOLE_DEVICE = (5, 1)
ELF_PT_INTERP = 3


def is_static_elf(path):
    """Whether `path` is a 64-bit ELF program without a program interpreter (it runs alone)."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:5] != b"\x7fELF\x02":
            return False
        phoff = int.from_bytes(head[32:40], "little")
        phentsize = int.from_bytes(head[54:56], "little")
        phnum = int.from_bytes(head[56:58], "little")
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    return all(int.from_bytes(table[k * phentsize:k * phentsize + 4], "little") != ELF_PT_INTERP for k in range(phnum))


def load_order(modules_dir, names):
    """The module files to insmod, in order: each one's dependencies first (modules.dep lists a
    module's dependencies with the one it needs last at the end), every file once."""
    deps = {}
    with open(os.path.join(modules_dir, "modules.dep"), encoding="utf-8") as f:
        for line in f:
            module, _, needs = line.partition(":")
            deps[module] = needs.split()
    by_name = {os.path.basename(m)[:-len(".ko")].replace("_", "-"): m for m in deps}
    order = []
    for name in names:
        if name not in by_name:
            raise RuntimeError(f"{modules_dir}: the kernel has no module {name}")
        for module in list(reversed(deps[by_name[name]])) + [by_name[name]]:
            if module not in order:
                order.append(module)
    return order


def cpio_entry(out, number, name, mode, data=b"", device=(0, 0)):
    encoded = name.encode() + b"\0"
    fields = (number, mode, 0, 0, 1, 0, len(data), 0, 0, device[0], device[1], len(encoded), 0)
    out.write((CPIO_MAGIC + "".join(f"{v:08X}" for v in fields)).encode() + encoded)
    out.write(b"\0" * (-(110 + len(encoded)) % 4))
    out.write(data + b"\0" * (-len(data) % 4))


def write_initramfs(path, modules_dir, modules=MODULES, init=os.path.join(HERE, "init.sh"), files=()):
    """Writes the archive; the modules come from `modules_dir` (/lib/modules/VERSION). Another guest
    names its own `modules` and `init`, and `files`: (name, mode, bytes) more files of the archive."""
    order = load_order(modules_dir, modules)
    entries = [("bin", stat.S_IFDIR | 0o755, b""), ("dev", stat.S_IFDIR | 0o755, b""),
               ("modules", stat.S_IFDIR | 0o755, b"")]
    with open(BUSYBOX, "rb") as f:
        entries.append(("bin/busybox", stat.S_IFREG | 0o755, f.read()))
    for module in order:
        with open(os.path.join(modules_dir, module), "rb") as f:
            entries.append(("modules/" + os.path.basename(module), stat.S_IFREG | 0o644, f.read()))
    names = "".join(os.path.basename(m) + "\n" for m in order)
    entries.append(("modules.order", stat.S_IFREG | 0o644, names.encode()))
    entries += [(name, stat.S_IFREG | mode, data) for name, mode, data in files]
    with open(os.path.join(HERE, "guest_start.sh"), "rb") as f:
        entries.append(("guest_start.sh", stat.S_IFREG | 0o644, f.read()))
    with open(init, "rb") as f:
        entries.append(("init", stat.S_IFREG | 0o755, f.read()))
    with open(path, "wb") as out:
        for number, (name, mode, data) in enumerate(entries, start=1):
            cpio_entry(out, number, name, mode, data)
        # The kernel opens the console before /init runs, and mounts no devtmpfs of its own.
        cpio_entry(out, len(entries) + 1, "dev/console", stat.S_IFCHR | 0o600, device=CONSOLE_DEVICE)
        cpio_entry(out, len(entries) + 2, "TRAILER!!!", 0)
