// The guest's side of a USB printer test under Linux: steps on a printer device (/dev/usb/lpN) through
// the kernel's printer class driver, one output line each, prefixed "lp: " so that the runner finds
// them among the kernel's messages on the console. Built static, it runs alone in the initramfs.
//   lp_exchange DEVICE STEP...   STEP: ieee1284_id=SYSFS_FILE | device_id | status | reset | read |
//                                      nonblocking | print:N | write:exit_packet_mode | write:iq | write:st |
//                                      write:rs
// print:N writes N bytes of print data (the digits 0-9 over and over) in one write.
// After "nonblocking" a write returns at once (the driver counts it as written) while the printer
// may still hold it; closing the device then cancels it.
// The remote-mode sequences are pcsim's own (pcsim/devices/epson_remote.cpp), so that the printer
// model judges the bytes it was made to understand.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pcsim/devices/epson_remote.h"

namespace {

// The printer class driver's ioctls (Linux's usblp): 'P' numbers 1 (Device ID) and 7 (soft reset),
// and the parallel port's LPGETSTATUS.
constexpr unsigned long DEVICE_ID_MAX = 1024;
constexpr unsigned long IOC_READ = 2;
constexpr unsigned long ioc(unsigned long dir, unsigned long nr, unsigned long size) {
    return (dir << 30) | (size << 16) | ('P' << 8) | nr;
}
constexpr unsigned long GET_DEVICE_ID = ioc(IOC_READ, 1, DEVICE_ID_MAX);
constexpr unsigned long SOFT_RESET = ioc(0, 7, 0);
constexpr unsigned long LP_GET_STATUS = 0x060B;
constexpr int READ_WAIT_MS = 5000;
constexpr size_t READ_MAX = 512;
constexpr size_t PRINT_MAX = 4096;

// Bytes as text: printable ASCII as it is, the rest as \r, \n, \f or \xHH.
std::string shown(const uint8_t* data, size_t length) {
    std::string out;
    char b[8];
    for (size_t k = 0; k < length; ++k) {
        const uint8_t c = data[k];
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\f') out += "\\f";
        else if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        }
    }
    return out;
}

const std::vector<uint8_t>* sequence(const std::string& name) {
    if (name == "exit_packet_mode") return &pcsim::devices::EPSON_EXIT_PACKET_MODE;
    if (name == "iq") return &pcsim::devices::EPSON_INK_QUANTITY;
    if (name == "st") return &pcsim::devices::EPSON_STATUS;
    if (name == "rs") return &pcsim::devices::EPSON_RESET;
    return nullptr;
}

void step(int fd, const std::string& s) {
    if (s.rfind("ieee1284_id=", 0) == 0) {
        const std::string path = s.substr(12);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        uint8_t text[DEVICE_ID_MAX];
        const size_t n = f ? std::fread(text, 1, sizeof text, f) : 0;
        if (f) std::fclose(f);
        size_t shown_length = n;
        while (shown_length > 0 && text[shown_length - 1] == '\n') --shown_length;
        std::printf("lp: sysfs ieee1284_id: %s\n", f ? shown(text, shown_length).c_str() : "cannot be read");
    } else if (s == "device_id") {
        uint8_t id[DEVICE_ID_MAX] = {};
        if (ioctl(fd, GET_DEVICE_ID, id) < 0) {
            std::printf("lp: device id: %s\n", std::strerror(errno));
            return;
        }
        size_t length = (static_cast<size_t>(id[0]) << 8) | id[1];
        std::printf("lp: device id: length bytes %02X %02X\n", id[0], id[1]);
        if (length < 2 || length > DEVICE_ID_MAX) length = 2;
        std::printf("lp: device id: %s\n", shown(id + 2, length - 2).c_str());
    } else if (s == "status") {
        int status = 0;
        if (ioctl(fd, LP_GET_STATUS, &status) < 0) std::printf("lp: port status: %s\n", std::strerror(errno));
        else std::printf("lp: port status: %02X\n", status & 0xFF);
    } else if (s == "nonblocking") {
        const int flags = fcntl(fd, F_GETFL);
        std::printf("lp: nonblocking: %s\n", fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? std::strerror(errno) : "done");
    } else if (s == "reset") {
        std::printf("lp: soft reset: %s\n", ioctl(fd, SOFT_RESET) < 0 ? std::strerror(errno) : "done");
    } else if (s.rfind("print:", 0) == 0) {
        const size_t n = std::strtoul(s.c_str() + 6, nullptr, 10);
        std::vector<uint8_t> data(n < PRINT_MAX ? n : PRINT_MAX);
        for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>('0' + k % 10);
        const ssize_t written = write(fd, data.data(), data.size());
        if (written < 0) std::printf("lp: %s: %s\n", s.c_str(), std::strerror(errno));
        else std::printf("lp: %s: %zd of %zu bytes written\n", s.c_str(), written, data.size());
    } else if (s.rfind("write:", 0) == 0) {
        const std::vector<uint8_t>* bytes = sequence(s.substr(6));
        if (bytes == nullptr) {
            std::printf("lp: %s: no such sequence\n", s.c_str());
            return;
        }
        const ssize_t n = write(fd, bytes->data(), bytes->size());
        if (n < 0) std::printf("lp: %s: %s\n", s.c_str(), std::strerror(errno));
        else std::printf("lp: %s: %zd of %zu bytes written\n", s.c_str(), n, bytes->size());
    } else if (s == "read") {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, READ_WAIT_MS) <= 0) {
            std::printf("lp: read: nothing within %d ms\n", READ_WAIT_MS);
            return;
        }
        uint8_t reply[READ_MAX];
        const ssize_t n = read(fd, reply, sizeof reply);
        if (n < 0) std::printf("lp: read: %s\n", std::strerror(errno));
        else std::printf("lp: read %zd bytes: %s\n", n, shown(reply, static_cast<size_t>(n)).c_str());
    } else {
        std::printf("lp: %s: no such step\n", s.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lp_exchange DEVICE STEP...\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR);
    if (fd < 0) {
        std::printf("lp: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("lp: %s\n", argv[1]);
    for (int k = 2; k < argc; ++k) {
        step(fd, argv[k]);
        std::fflush(stdout);
    }
    close(fd);
    return 0;
}
