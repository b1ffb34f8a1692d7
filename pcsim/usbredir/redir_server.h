// Serves one usb_function to the peer on a connected socket over the usbredir protocol, as the
// side that has the device: it announces the function, answers every packet as the function says
// (holding a bulk packet it NAKs until it takes it or the peer cancels it; never answering what it
// leaves unanswered) and logs what it received.
#ifndef PCSIM_USBREDIR_REDIR_SERVER_H
#define PCSIM_USBREDIR_REDIR_SERVER_H

#include <cstdio>

#include "pcsim/usbredir/usb_function.h"

namespace pcsim::usbredir {

enum class serve_end {
    peer_closed,      // the peer closed the connection: the normal end
    failed,           // a socket error
};

// Runs until the connection ends; `program` is the version text of the hello, `log` gets one line
// per packet received.
serve_end serve_function(int socket_fd, usb_function& function, const char* program, std::FILE* log);

}  // namespace pcsim::usbredir

#endif
