// The printers a machine file scripts: an HP-like printer that only answers its Device ID, and an
// Epson-like printer in remote mode. Both answer the port functions from the same script.
#ifndef PCSIM_DEVICES_SCRIPTED_PRINTERS_H
#define PCSIM_DEVICES_SCRIPTED_PRINTERS_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pcsim/devices/attached_printer.h"
#include "pcsim/devices/epson_remote.h"

namespace pcsim::devices {

// What the machine file says a printer answers, whatever its kind.
struct printer_script {
    uint8_t status = XPS_STATUS_READY;
    // Device ID as the port delivers it: the two length bytes (high first), then the text.
    std::optional<std::vector<uint8_t>> device_id;
    std::optional<uint16_t> device_id_ax;   // replaces AX of the Device ID call
    std::optional<uint16_t> device_id_cx;   // replaces CX of the Device ID call (and caps the copy)
    bool write_fails = false;               // every write times out with nothing taken
    bool reads_empty = false;               // every read times out with 0 bytes
};

// What both scripted kinds answer alike: the status byte and the Device ID of the script.
class scripted_printer : public attached_printer {
public:
    explicit scripted_printer(printer_script script) : script_(std::move(script)) {}
    uint8_t status() override { return script_.status; }
    xps_transfer device_id(uint16_t max) override;
    // What the machine file scripted (the stand-in drivers' description is made from it).
    const printer_script& script() const { return script_; }

protected:
    printer_script script_;
};

// Answers its Device ID, takes print data, never sends anything back.
class device_id_printer final : public scripted_printer {
public:
    using scripted_printer::scripted_printer;
    xps_transfer write(const uint8_t* data, uint16_t length) override;
    xps_transfer read(uint16_t max) override;
    std::unique_ptr<attached_printer> clone() const override { return std::make_unique<device_id_printer>(*this); }
};

// Judges every write as a remote-mode sequence and sends the replies back through reads.
class epson_remote_printer final : public scripted_printer {
public:
    epson_remote_printer(printer_script script, epson_settings settings)
        : scripted_printer(std::move(script)), epson_(std::move(settings)) {}
    xps_transfer write(const uint8_t* data, uint16_t length) override;
    xps_transfer read(uint16_t max) override;
    std::unique_ptr<attached_printer> clone() const override { return std::make_unique<epson_remote_printer>(*this); }
    const epson_settings& settings() const { return epson_.settings(); }

private:
    epson_printer epson_;
};

}  // namespace pcsim::devices

#endif
