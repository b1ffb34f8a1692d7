// Listening for the one peer, accepting it within the wait, and serving it.
#include "pcsim/usbredir/peer_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pcsim::usbredir {

namespace {

// Serves a USB function to a single peer over a Unix socket. serve_one_peer listens at the path,
// waits a limited time for a connection, then closes and removes the listening socket before it
// hands the connection to serve_function. run_server wraps such a call for a program: it opens the
// log and turns the result or an exception into an exit status.
int listen_on(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error(path + ": longer than a socket path may be");
    struct stat st{};
    // A socket left at the path would make bind fail, so it is removed; anything else is kept and
    // refused. lstat does not follow links, so a symbolic link counts as no socket.
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) throw std::runtime_error(path + ": exists and is no socket");
        unlink(path.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    address.sun_family = AF_UNIX;
    // The terminating zero comes from the cleared struct and the length check above.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        // The text is taken before close, which may change errno.
        const std::string problem = std::strerror(errno);
        close(fd);
        throw std::runtime_error(path + ": " + problem);
    }
    return fd;
}

// The peer's socket, or -1 with `problem` said.
int accept_within(int listener, int seconds, const std::string& path, std::string& problem) {
    pollfd p{listener, POLLIN, 0};
    int r;
    do r = poll(&p, 1, seconds * 1000);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
        problem = path + ": no peer connected within " + std::to_string(seconds) + " s";
        return -1;
    }
    // A failed poll skips accept4 and is reported by the same message, with the errno poll left.
    const int fd = r > 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    if (fd < 0) problem = path + ": accept: " + std::strerror(errno);
    return fd;
}

}  // namespace

serve_end serve_one_peer(const std::string& path, int wait_seconds, usb_function& function, const char* program,
                         std::FILE* log) {
    const int listener = listen_on(path);
    std::string problem;
    const int peer = accept_within(listener, wait_seconds, path, problem);
    // The accepted connection lives on without the listener. Both go even when nobody came, so no
    // socket file stays behind after a timeout.
    close(listener);
    unlink(path.c_str());
    if (peer < 0) throw std::runtime_error(problem);
    const serve_end end = serve_function(peer, function, program, log);
    close(peer);
    return end;
}

int run_server(const char* program, const std::string& log_path, const std::function<serve_end(std::FILE* log)>& serve) {
    std::FILE* log = log_path.empty() ? stderr : std::fopen(log_path.c_str(), "w");
    if (log == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", program, log_path.c_str(), std::strerror(errno));
        return 1;
    }
    // Stays 1 if serve throws; the message goes to stderr even when the log is a file.
    int status = 1;
    try {
        status = serve(log) == serve_end::peer_closed ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    }
    // stderr is not opened here, so it is not closed here either.
    if (log != stderr) std::fclose(log);
    return status;
}

}  // namespace pcsim::usbredir
