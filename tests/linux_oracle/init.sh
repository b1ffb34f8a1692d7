#!/bin/busybox sh
# The oracle guest's whole life, as its /init: load the USB stack, wait until the bus stops changing,
# copy what `usbimport --sysfs` reads into /copy in sysfs's own layout, write /copy onto the diskette
# as a gzip'd tar, and end QEMU through its exit device (byte 0: done, 1: something failed).
PREFIX=oracle:
. /guest_start.sh
mkdir -p /copy

# Enumeration has settled once the device list stays the same for 3 s (at most 30 s).
last=""
same=0
for step in $(seq 60); do
    sleep 0.5
    now=$(ls /sys/bus/usb/devices | tr '\n' ' ')
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    [ $same -ge 6 ] && break
done
echo "oracle: USB devices: $last"

# The attributes usbimport reads, of devices and of interfaces, and a few more a reader may want.
attributes="bDeviceClass bDeviceSubClass bDeviceProtocol bConfigurationValue bMaxPower bNumConfigurations
    bNumInterfaces bmAttributes busnum devnum devpath descriptors idVendor idProduct maxchild manufacturer
    product serial speed version power/wakeup
    bInterfaceNumber bAlternateSetting bInterfaceClass bInterfaceSubClass bInterfaceProtocol bNumEndpoints"

# A link of /sys/bus as it stands, and the folder it leads to with the files named, both at their
# places below /copy as below /sys (the links are relative, so they lead there in the copy too).
copy_entry() {
    link=$1
    shift
    place=/copy${link#/sys}
    mkdir -p "${place%/*}"
    ln -s "$(readlink "$link")" "$place"
    real=$(readlink -f "$link")
    folder=/copy${real#/sys}
    mkdir -p "$folder"
    for name in "$@"; do
        if [ -f "$real/$name" ]; then
            case $name in */*) mkdir -p "$folder/${name%/*}" ;; esac
            cat "$real/$name" > "$folder/$name" 2>/dev/null
        fi
    done
    [ -L "$real/driver" ] && ln -s "$(readlink "$real/driver")" "$folder/driver"
    return 0
}

for link in /sys/bus/usb/devices/*; do copy_entry "$link" $attributes; done
for link in /sys/bus/pci/devices/*; do copy_entry "$link" vendor device class irq; done
dmesg > /copy/dmesg.txt

tar -c -C /copy . | gzip > /dev/fd0 && sync || { echo "oracle: the copy does not fit on the diskette"; end 1; }
end 0
