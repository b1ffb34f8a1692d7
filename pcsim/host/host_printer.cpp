// A printer on the Linux host: poll-timed writes and reads on its descriptor, the Device ID by ioctl or from a file.
#include "pcsim/host/host_printer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "pcsim/host_file.h"

namespace pcsim::host {

namespace {

// The usblp driver's get-device-id call (its own header is not exported): a read ioctl of type 'P',
// number 1, whose size is the buffer's; the answer starts with its length, high byte first.
constexpr unsigned IOCNR_GET_DEVICE_ID = 1;
constexpr unsigned long lpioc_get_device_id(size_t length) { return _IOC(_IOC_READ, 'P', IOCNR_GET_DEVICE_ID, length); }

constexpr size_t DEVICE_ID_LENGTH_BYTES = 2;
static_assert(DEVICE_ID_TEXT_MAX + DEVICE_ID_LENGTH_BYTES == 0xFFFF);

std::string error_text(int error) { return std::strerror(error); }

// Errors after which the device is not there any more; any other leaves it, with the transfer cut short.
bool device_lost(int error) {
    return error == ENODEV || error == ENXIO || error == EIO || error == EPIPE || error == ECONNRESET;
}

using clock_type = std::chrono::steady_clock;

int ms_left(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::string read_device_id_file(const std::string& path) {
    // One byte past the limit tells a file that is too long without reading the rest of it.
    bool not_regular = false;
    const auto bytes = read_host_file(path, DEVICE_ID_TEXT_MAX + 1, &not_regular);
    if (not_regular) throw host_error(path + ": the Device ID file is not a regular file");
    if (!bytes) throw host_error(path + ": the Device ID file cannot be read");
    if (bytes->size() > DEVICE_ID_TEXT_MAX) {
        throw host_error(path + ": a Device ID of more than " + std::to_string(DEVICE_ID_TEXT_MAX) + " bytes");
    }
    return std::string(bytes->begin(), bytes->end());
}

host_printer host_printer::open_device(const std::string& path, printer_timeouts timeouts) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw host_error(path + ": cannot be opened: " + error_text(errno));
    return host_printer(fd, path, std::nullopt, timeouts);
}

host_printer host_printer::connect_socket(const std::string& path, std::string device_id, printer_timeouts timeouts) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw host_error(path + ": the socket path is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw host_error(path + ": " + error_text(errno));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        throw host_error(path + ": cannot connect: " + error_text(error));
    }
    return host_printer(fd, path, std::move(device_id), timeouts);
}

host_printer::host_printer(int fd, std::string name, std::optional<std::string> device_id, printer_timeouts timeouts)
    : fd_(fd), name_(std::move(name)), device_id_text_(std::move(device_id)), timeouts_(timeouts) {
    // Transfers wait in poll() with a time-out, never in read() or write().
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) went_away(error_text(errno));
    // A reader that has gone must give EPIPE on a write, not end the whole program.
    std::signal(SIGPIPE, SIG_IGN);
}

host_printer::host_printer(host_printer&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), device_id_text_(std::move(other.device_id_text_)),
      timeouts_(other.timeouts_), gone_(other.gone_), problem_(std::move(other.problem_)) {
    other.fd_ = -1;
}

host_printer::~host_printer() {
    if (fd_ >= 0) close(fd_);
}

void host_printer::went_away(const std::string& why) {
    gone_ = true;
    problem_ = "the device went away: " + why;
}

bool host_printer::wait_for(short events, int timeout_ms) {
    pollfd p{fd_, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            went_away(error_text(errno));
            return false;
        }
        if (n == 0) return false;
        // Data still waiting counts before a hang-up: a printer may answer and then close.
        if ((p.revents & events) != 0) return true;
        if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) went_away("it hung up");
        return false;
    }
}

std::optional<std::vector<uint8_t>> host_printer::device_id() {
    if (gone_) return std::nullopt;   // the problem stays why it went away
    problem_.clear();
    std::vector<uint8_t> id;
    if (device_id_text_) {
        const size_t length = device_id_text_->size() + DEVICE_ID_LENGTH_BYTES;
        id.push_back(static_cast<uint8_t>(length >> 8));
        id.push_back(static_cast<uint8_t>(length & 0xFF));
        id.insert(id.end(), device_id_text_->begin(), device_id_text_->end());
        return id;
    }
    uint8_t buffer[HOST_DEVICE_ID_MAX] = {};
    if (ioctl(fd_, lpioc_get_device_id(sizeof buffer), buffer) < 0) {
        const int error = errno;
        if (device_lost(error)) went_away(error_text(error));
        else problem_ = "no Device ID: " + error_text(error);
        return std::nullopt;
    }
    size_t length = static_cast<size_t>(buffer[0] << 8 | buffer[1]);
    if (length < DEVICE_ID_LENGTH_BYTES) {
        problem_ = "no Device ID: the device gave a length of " + std::to_string(length);
        return std::nullopt;
    }
    if (length > sizeof buffer) length = sizeof buffer;   // the kernel copied no more than its buffer
    id.assign(buffer, buffer + length);
    return id;
}

size_t host_printer::write(const uint8_t* data, size_t length) {
    if (gone_) return 0;
    problem_.clear();
    size_t done = 0;
    const auto deadline = clock_type::now() + std::chrono::milliseconds(timeouts_.write_ms);
    while (done < length && !gone_) {
        const ssize_t n = ::write(fd_, data + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (device_lost(errno)) went_away(error_text(errno));
            else problem_ = "the write failed: " + error_text(errno);
            break;
        }
        if (!wait_for(POLLOUT, ms_left(deadline))) {
            if (!gone_) problem_ = "the device took " + std::to_string(done) + " of " + std::to_string(length) +
                                   " bytes within " + std::to_string(timeouts_.write_ms) + " ms";
            break;
        }
    }
    return done;
}

std::vector<uint8_t> host_printer::read(size_t max) {
    if (gone_) return {};
    problem_.clear();
    std::vector<uint8_t> bytes;
    // One deadline for the whole call: a printer that drips bytes slower than the quiet time holds
    // the read no longer than one that never answers.
    const auto deadline = clock_type::now() + std::chrono::milliseconds(timeouts_.answer_ms);
    while (bytes.size() < max && !gone_) {
        const int left_ms = ms_left(deadline);
        const bool cut_by_deadline = bytes.empty() || left_ms < timeouts_.quiet_ms;
        if (!wait_for(POLLIN, cut_by_deadline ? left_ms : timeouts_.quiet_ms)) {
            const std::string within = " within " + std::to_string(timeouts_.answer_ms) + " ms";
            if (!gone_ && bytes.empty()) problem_ = "no answer" + within;
            else if (!gone_ && cut_by_deadline) problem_ = "the answer did not end" + within;
            break;
        }
        uint8_t chunk[512];
        const size_t want = max - bytes.size() < sizeof chunk ? max - bytes.size() : sizeof chunk;
        const ssize_t n = ::read(fd_, chunk, want);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n < 0 && !device_lost(errno)) {
            // usblp refuses reads (EINVAL) from a printer that cannot send anything back.
            problem_ = "the read failed: " + error_text(errno);
            break;
        }
        went_away(n == 0 ? "it closed the connection" : error_text(errno));
    }
    return bytes;
}

}  // namespace pcsim::host
