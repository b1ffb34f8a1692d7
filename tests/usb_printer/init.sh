#!/bin/busybox sh
# The guest's whole life, as its /init: load the USB stack and the printer class driver, wait until
# every served printer has its /dev/usb/lpN, run each line of /steps as lp_exchange's arguments
# (its lines on the console, after "lp: "), and end QEMU through its exit device.
PREFIX=lp:
. /guest_start.sh

# Each printer is one line of /steps; enumeration is over once that many lp devices are there (at most 30 s).
wanted=$(grep -c . /steps)
for step in $(seq 60); do
    [ "$(ls /dev/usb 2>/dev/null | grep -c '^lp')" -ge "$wanted" ] && break
    sleep 0.5
done

while read -r device steps; do
    /bin/lp_exchange "/dev/usb/$device" $steps
done < /steps
end 0
