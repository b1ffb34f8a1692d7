# What every guest's /init does first (sourced, as /guest_start.sh): the busybox commands, the
# kernel's file systems, end() that ends QEMU through its exit device with the byte it is given,
# and the modules of /modules.order loaded in order (a failure named after the guest's PREFIX).
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs dev /dev

end() {
    printf "\\$(printf %03o "$1")" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
    poweroff -f
}

for module in $(cat /modules.order); do
    insmod "/modules/$module" || { echo "$PREFIX insmod $module failed"; end 1; }
done
