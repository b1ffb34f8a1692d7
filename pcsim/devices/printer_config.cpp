// Reads the machine file's "printer_driver" section into the printer ports model, refusing every wrong field.
#include "pcsim/devices/printer_config.h"

#include <map>
#include <string>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/scripted_printers.h"
#include "pcsim/devices/short_text.h"

namespace pcsim::devices {

namespace {

// Walks the section from the top down: the installation check, then the ports, then the printer
// attached to each. Each JSON object gets its own field_reader, closed with finish(), so unknown
// names are refused at every level. An "attached" object is looked up by kind in a registry, whose
// reader checks the members at once but returns a builder instead of a printer. read_port() calls
// that builder later, when the status byte is known.
constexpr uint32_t BYTE_MAX = 0xFF;
constexpr uint32_t WORD_MAX = 0xFFFF;
// Leaves room for the two length bytes: 65533 characters plus 2 is 65535, the largest length a
// 16-bit field can hold.
constexpr size_t DEVICE_ID_TEXT_MAX = XPS_DEVICE_ID_MAX - 2;
constexpr size_t REPLY_MAX = 0xFFFF;
constexpr uint8_t DOS_BUILT_IN_PORTS = 3;   // LPT1-LPT3 exist in every DOS

// The cast loses nothing because the range is capped at WORD_MAX. nullopt is passed on, so callers
// can tell "not given" from 0.
std::optional<uint16_t> optional_word(field_reader& r, const char* name) {
    const auto n = r.optional_number(name, 0, WORD_MAX);
    return n ? std::optional<uint16_t>(static_cast<uint16_t>(*n)) : std::nullopt;
}

// Used for the printer itself and for "after_reset", so both take the same three members.
epson_replies read_replies(field_reader& r) {
    epson_replies replies;
    replies.iq = r.optional_bytes("iq_reply", REPLY_MAX);
    replies.st = r.optional_bytes("st_reply", REPLY_MAX);
    replies.rs = r.optional_bytes("rs_reply", REPLY_MAX);
    return replies;
}

printer_script read_script(field_reader& r) {
    printer_script s;
    // Read before the text so that it is known to finish() in either case and can override the
    // computed length.
    const auto length_field = r.optional_number("device_id_length", 0, WORD_MAX);
    if (const auto text = r.optional_bytes("device_id", DEVICE_ID_TEXT_MAX)) {
        // IEEE 1284: the length counts the two length bytes too, high byte first.
        const auto length = static_cast<uint16_t>(length_field.value_or(static_cast<uint32_t>(text->size() + 2)));
        // Three characters without a given length yield 00 05 and then the text. A given length is
        // written as it stands, even when it disagrees with the text, so a wrong header can be
        // simulated.
        std::vector<uint8_t> bytes{static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        bytes.insert(bytes.end(), text->begin(), text->end());
        s.device_id = std::move(bytes);
    } else if (length_field) {
        // Also reached when device_id is null, since optional_bytes() treats that as absent.
        r.fail("device_id_length", "given without device_id", "only together with device_id");
    }
    s.device_id_ax = optional_word(r, "device_id_ax");
    s.device_id_cx = optional_word(r, "device_id_cx");
    s.write_fails = r.flag("write_fails", false);
    s.reads_empty = r.flag("reads_empty", false);
    return s;
}

printer_builder read_device_id_printer(field_reader& r) {
    // read_script() runs now, while the capture is set up, so wrong fields throw here and not when
    // the printer is built. The script is held by value and does not depend on the reader;
    // `mutable` lets the call set the status in that copy.
    return [script = read_script(r)](uint8_t status) mutable {
        script.status = status;
        return std::make_unique<device_id_printer>(script);
    };
}

printer_builder read_epson_printer(field_reader& r) {
    printer_script script = read_script(r);
    epson_settings s;
    s.packet_mode = r.flag("packet_mode", false);
    s.silent_until_reset = r.flag("silent_until_reset", false);
    s.replies = read_replies(r);
    // An empty object is not the same as an absent one: it sets after_reset with no replies in it,
    // so the printer stops answering after a reset. Null is refused.
    if (const nlohmann::json* after = r.object("after_reset")) {
        field_reader a(*after, r.path_of("after_reset"));
        s.after_reset = read_replies(a);
        a.finish();
    }
    return [script, s](uint8_t status) mutable {
        script.status = status;
        return std::make_unique<epson_remote_printer>(script, s);
    };
}

// The map is a local static, created on first use, so registrations at file scope elsewhere can
// add to it whatever order the static objects are initialised in.
std::map<std::string, printer_kind_reader>& printer_kinds() {
    static std::map<std::string, printer_kind_reader> kinds{{"device_id_only", &read_device_id_printer},
                                                            {"epson", &read_epson_printer}};
    return kinds;
}

printer_builder read_attached(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    std::string allowed;
    for (const auto& [name, reader] : printer_kinds()) allowed += (allowed.empty() ? "\"" : ", \"") + name + "\"";
    // Fetched unchecked so that a missing kind, a wrong type and an unknown name can all be
    // reported with the list of registered kinds.
    const nlohmann::json* kind = r.value("kind");
    if (kind == nullptr) r.fail("kind", "missing", allowed);
    const auto it = kind->is_string() ? printer_kinds().find(kind->get_ref<const std::string&>()) : printer_kinds().end();
    if (it == printer_kinds().end()) r.fail("kind", "unknown value " + quote_value(*kind), allowed);
    // The kind's reader marks the members it knows on the same `r`; finish() then refuses the
    // rest, so it must come after this call.
    printer_builder build = it->second(r);
    r.finish();
    return build;
}

printer_port read_port(const nlohmann::json& json, const std::string& path, uint8_t index) {
    field_reader r(json, path);
    printer_port p;
    // Set even for "served": "none", so such a port still reports its status through xps_status().
    p.listed = true;
    const std::string served = r.choice("served", {"both", "ioctl", "int17", "none"}, "both");
    p.ioctl = served == "both" || served == "ioctl";
    p.int17 = served == "both" || served == "int17";
    const bool built_in = index < DOS_BUILT_IN_PORTS;
    // The default depends on `served`: LPT5 opens as a character device with "both" or "ioctl",
    // but not at all with "int17" or "none". LPT1 to LPT3, index 0 to 2, default to a character
    // device in each case.
    const std::string open = r.choice("dos_device", {"character", "not_character", "none"},
                                      built_in || p.ioctl ? "character" : "none");
    if (open == "none" && built_in) {
        r.fail("dos_device", "LPT1-LPT3 always open in DOS", "\"character\", \"not_character\"");
    }
    p.open = open == "character" ? lpt_open::character : open == "not_character" ? lpt_open::not_character : lpt_open::none;
    printer_builder build;
    // Null means nothing attached, the same as leaving the member out; `build` then stays empty.
    if (const nlohmann::json* attached = r.object("attached", true)) build = read_attached(*attached, r.path_of("attached"));
    // Has to follow "attached", because the default is the ready status with a printer and the
    // empty-port status without one.
    const auto status = static_cast<uint8_t>(r.number("status", 0, BYTE_MAX, build ? XPS_STATUS_READY : XPS_STATUS_EMPTY_PORT));
    if (build) {
        p.printer = printer_slot(build(status));
    } else {
        p.empty_status = status;
    }
    r.finish();
    return p;
}

void read_install_check(field_reader& r, printer_driver_model& model) {
    const nlohmann::json* value = r.value("installation_check");
    if (value == nullptr) return;
    const char* const allowed = "\"answers\", \"silent\", or an object of registers {\"ax\", \"bx\", \"cx\", \"dx\"}";
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        // Nothing to store: the model answers by default.
        if (text == "answers") return;
        if (text == "silent") {
            model.install_check_answers = false;
            return;
        }
        r.fail("installation_check", "unknown value " + quote_value(*value), allowed);
    }
    if (!value->is_object()) r.fail("installation_check", "not a string or object", allowed);
    // An object implies that the driver answers; registers left out keep their normal values.
    field_reader c(*value, r.path_of("installation_check"));
    model.install_ax = optional_word(c, "ax");
    model.install_bx = optional_word(c, "bx");
    model.install_cx = optional_word(c, "cx");
    model.install_dx = optional_word(c, "dx");
    c.finish();
}

}  // namespace

printer_kind_registration::printer_kind_registration(const char* kind, printer_kind_reader reader) {
    // Assignment replaces an existing entry, so registering a name again, even a built-in one,
    // overrides it.
    printer_kinds()[kind] = std::move(reader);
}

printer_driver_model read_printer_driver(const nlohmann::json& section) {
    field_reader r(section, "");
    printer_driver_model model;
    read_install_check(r, model);
    if (const nlohmann::json* ports = r.object("ports")) {
        field_reader p(*ports, r.path_of("ports"));
        // Looks up LPT1 to LPT9; a port left out keeps its unlisted default, and a name such as
        // "LPT10" is refused by finish() below.
        for (uint8_t i = 0; i < XPS_PORT_COUNT; ++i) {
            const std::string name = "LPT" + std::to_string(i + 1);
            if (const nlohmann::json* port = p.object(name)) model.ports[i] = read_port(*port, p.path_of(name), i);
        }
        p.finish();
    }
    r.finish();
    return model;
}

}  // namespace pcsim::devices
