// The version of the host tools that come with the DOS programs (pcsim, usbimport), as --version gives it.
#ifndef PCSIM_TOOLS_VERSION_H
#define PCSIM_TOOLS_VERSION_H

namespace pcsim {

constexpr char TOOLS_VERSION[] = "0.1";

}  // namespace pcsim

#endif
