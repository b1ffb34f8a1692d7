// The transfer functions of INT 14h (control and bulk): the request block's fields checked,
// the transfer run on the host's controller, its result told in the interface's error codes.
#ifndef HOSTDRV_TRANSFER_ANSWERS_H
#define HOSTDRV_TRANSFER_ANSWERS_H

#include <stdint.h>

#include "frame/usb_transfer_interface.h"
#include "hostdrv/answers.h"
#include "hostdrv/usb_host.h"

// Answers the transfer in `block` into `r` (AX, CX bytes moved, DL next toggle).
void answer_transfer(const usb_transfer_block& block, driver_registers& r);

// The interface's error code for a transfer result of the controller interface.
uint16_t transfer_error(uint16_t result);

// The controller of host `index` for a transfer, or nullptr: the platform's (the tests give a fake).
usb_host* answers_transfer_host(uint8_t index);

#endif
