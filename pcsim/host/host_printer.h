// A printer on the Linux host: a USB printer device (/dev/usb/lpN) or a Unix socket with a fake or
// forwarded printer behind it. Every transfer has a time-out; a device that goes away answers nothing.
#ifndef PCSIM_HOST_HOST_PRINTER_H
#define PCSIM_HOST_HOST_PRINTER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcsim::host {

// Opening failed; what() names the device or file.
struct host_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct printer_timeouts {
    int write_ms = 5000;         // the device must take all the bytes of a write within this
    int answer_ms = 2000;        // a read ends within this, whether the answer came whole or not
    int quiet_ms = 200;          // an answer is whole once the device was quiet this long after a byte
};

// The size usblp gives LPIOC_GET_DEVICE_ID: the kernel's Device ID buffer, length bytes included.
constexpr size_t HOST_DEVICE_ID_MAX = 1024;
// The longest Device ID text the driver interface carries: CX and the two length bytes count
// 16 bits, the length bytes included.
constexpr size_t DEVICE_ID_TEXT_MAX = 0xFFFF - 2;

class host_printer {
public:
    // /dev/usb/lpN: the Device ID comes from the kernel's get-device-id ioctl. Throws host_error.
    static host_printer open_device(const std::string& path, printer_timeouts timeouts);
    // A stream socket at `path` whose printer has the Device ID text `device_id` (read_device_id_file
    // reads one). Throws host_error.
    static host_printer connect_socket(const std::string& path, std::string device_id, printer_timeouts timeouts);
    // An open descriptor (owned from now on); `device_id` nullopt means: ask the ioctl.
    host_printer(int fd, std::string name, std::optional<std::string> device_id, printer_timeouts timeouts);
    host_printer(host_printer&& other) noexcept;
    host_printer& operator=(host_printer&&) = delete;
    host_printer(const host_printer&) = delete;
    ~host_printer();

    // The Device ID with its two length bytes, high byte first; nullopt when the device gives none.
    std::optional<std::vector<uint8_t>> device_id();
    // The count of bytes the device took before all were taken, the time-out passed or it went away.
    size_t write(const uint8_t* data, size_t length);
    // Up to `max` bytes of the device's answer, within the answer time-out from the call on; fewer
    // when it was quiet first, the time-out passed or it went away.
    std::vector<uint8_t> read(size_t max);

    bool gone() const { return gone_; }
    const std::string& name() const { return name_; }
    // Why the last transfer came out short ("no answer within 2000 ms"), or "": once the device is gone,
    // why it went ("the device went away: it closed the connection").
    const std::string& problem() const { return problem_; }

private:
    bool wait_for(short events, int timeout_ms);
    void went_away(const std::string& why);

    int fd_;
    std::string name_;
    std::optional<std::string> device_id_text_;
    printer_timeouts timeouts_;
    bool gone_ = false;
    std::string problem_;
};

// Text of a Device ID file: a regular file (never a folder, pipe or device, also behind a symbolic
// link) of at most DEVICE_ID_TEXT_MAX bytes, read no further. Throws host_error naming the file.
std::string read_device_id_file(const std::string& path);

}  // namespace pcsim::host

#endif
