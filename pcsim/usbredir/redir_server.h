// Serves one printer_function to the peer on a connected socket over the usbredir protocol, as the
// side that has the device: it announces the printer, answers every packet (holding a bulk packet
// the printer NAKs until the printer takes it or the peer cancels it) and logs what it received.
#ifndef PCSIM_USBREDIR_REDIR_SERVER_H
#define PCSIM_USBREDIR_REDIR_SERVER_H

#include <cstdio>

#include "pcsim/usbredir/printer_function.h"

namespace pcsim::usbredir {

enum class serve_end {
    peer_closed,      // the peer closed the connection: the normal end
    failed,           // a socket error
};

// Runs until the connection ends; `log` gets one line per packet received.
serve_end serve_printer(int socket_fd, printer_function& printer, std::FILE* log);

}  // namespace pcsim::usbredir

#endif
