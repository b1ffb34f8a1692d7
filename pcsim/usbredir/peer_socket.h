// The Unix socket a usbredir peer (QEMU's usb-redir device) connects to, and one peer served on it.
#ifndef PCSIM_USBREDIR_PEER_SOCKET_H
#define PCSIM_USBREDIR_PEER_SOCKET_H

#include <cstdio>
#include <functional>
#include <string>

#include "pcsim/usbredir/redir_server.h"
#include "pcsim/usbredir/usb_function.h"

namespace pcsim::usbredir {

// Listens on `path` (a socket left there by an earlier run is replaced, anything else is refused),
// waits at most `wait_seconds` for one peer, removes the socket once the peer is connected and
// serves `function` to it until the connection ends. Throws std::runtime_error when the socket
// cannot be made or no peer comes; the socket is gone either way.
serve_end serve_one_peer(const std::string& path, int wait_seconds, usb_function& function, const char* program,
                         std::FILE* log);

// A server program's run after its options: `serve` called with the log (the file `log_path`, made
// anew, or standard error when it is empty). 0 when the peer closed the connection; 1 when it did
// not, or after one line "PROGRAM: problem" on standard error for a log that cannot be made or an
// exception from `serve`.
int run_server(const char* program, const std::string& log_path, const std::function<serve_end(std::FILE* log)>& serve);

}  // namespace pcsim::usbredir

#endif
