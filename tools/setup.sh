#!/bin/bash
# Installs the Debian packages the build and the tests need; without root, names the missing ones.
set -euo pipefail

packages=(
    cmake g++ make binutils python3          # the build, the DOS chain and the test scripts
    pkg-config                                # finds the CPU emulator's library for the build
    libunicorn-dev nlohmann-json3-dev         # the virtual PC
    libgtest-dev googletest                   # unit tests
    dosbox                                    # the second opinion on DOS behaviour
    qemu-system-x86 mtools                    # FreeDOS on an emulated PC: the real-kernel judge, disk figures
    linux-image-amd64 busybox-static          # Linux on the same emulated PC: the oracle of a USB bus
    clang libclang-rt-14-dev                  # fuzzing with sanitizers
    kbd console-data zlib1g-dev               # the 8x16 console font and the PNG writer of screen pictures
    pci.ids usb.ids usbutils hwdata           # vendor and class lists for the lookup programs
    zip unzip                                 # the distribution archive
    ninja-build                               # the build tool of a fresh build folder (one line a step)
    libusbredirparser-dev                     # usbprinter: a printer served to QEMU over usbredir
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing Debian packages: ${missing[*]}" >&2
    echo "setup: run 'make' as root once, or: apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
