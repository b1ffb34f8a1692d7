// Reads the machine file's "printer_driver" section into the printer ports model, refusing every wrong field.
#include "pcsim/devices/printer_config.h"

#include <string>

#include "pcsim/devices/field_reader.h"
#include "pcsim/devices/short_text.h"

namespace pcsim::devices {

namespace {

constexpr uint32_t BYTE_MAX = 0xFF;
constexpr uint32_t WORD_MAX = 0xFFFF;
constexpr size_t DEVICE_ID_TEXT_MAX = XPS_DEVICE_ID_MAX - 2;
constexpr size_t REPLY_MAX = 0xFFFF;
constexpr uint8_t DOS_BUILT_IN_PORTS = 3;   // LPT1-LPT3 exist in every DOS

std::optional<uint16_t> optional_word(field_reader& r, const char* name) {
    const auto n = r.optional_number(name, 0, WORD_MAX);
    return n ? std::optional<uint16_t>(static_cast<uint16_t>(*n)) : std::nullopt;
}

epson_replies read_replies(field_reader& r) {
    epson_replies replies;
    replies.iq = r.optional_bytes("iq_reply", REPLY_MAX);
    replies.st = r.optional_bytes("st_reply", REPLY_MAX);
    replies.rs = r.optional_bytes("rs_reply", REPLY_MAX);
    return replies;
}

attached_device read_attached(const nlohmann::json& json, const std::string& path) {
    field_reader r(json, path);
    attached_device d;
    const std::string kind = r.choice("kind", {"device_id_only", "epson"}, "");
    if (kind.empty()) r.fail("kind", "missing", "\"device_id_only\", \"epson\"");
    d.kind = kind == "epson" ? attached_kind::epson : attached_kind::device_id_only;
    const auto length_field = r.optional_number("device_id_length", 0, WORD_MAX);
    if (const auto text = r.optional_bytes("device_id", DEVICE_ID_TEXT_MAX)) {
        // IEEE 1284: the length counts the two length bytes too, high byte first.
        const auto length = static_cast<uint16_t>(length_field.value_or(static_cast<uint32_t>(text->size() + 2)));
        std::vector<uint8_t> bytes{static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        bytes.insert(bytes.end(), text->begin(), text->end());
        d.device_id = std::move(bytes);
    } else if (length_field) {
        r.fail("device_id_length", "given without device_id", "only together with device_id");
    }
    d.device_id_ax = optional_word(r, "device_id_ax");
    d.device_id_cx = optional_word(r, "device_id_cx");
    d.write_fails = r.flag("write_fails", false);
    d.reads_empty = r.flag("reads_empty", false);
    if (d.kind == attached_kind::epson) {
        epson_settings s;
        s.packet_mode = r.flag("packet_mode", false);
        s.silent_until_reset = r.flag("silent_until_reset", false);
        s.replies = read_replies(r);
        if (const nlohmann::json* after = r.object("after_reset")) {
            field_reader a(*after, r.path_of("after_reset"));
            s.after_reset = read_replies(a);
            a.finish();
        }
        d.epson.emplace(std::move(s));
    }
    r.finish();
    return d;
}

printer_port read_port(const nlohmann::json& json, const std::string& path, uint8_t index) {
    field_reader r(json, path);
    printer_port p;
    p.listed = true;
    const std::string served = r.choice("served", {"both", "ioctl", "int17", "none"}, "both");
    p.ioctl = served == "both" || served == "ioctl";
    p.int17 = served == "both" || served == "int17";
    const bool built_in = index < DOS_BUILT_IN_PORTS;
    const std::string open = r.choice("dos_device", {"character", "not_character", "none"},
                                      built_in || p.ioctl ? "character" : "none");
    if (open == "none" && built_in) {
        r.fail("dos_device", "LPT1-LPT3 always open in DOS", "\"character\", \"not_character\"");
    }
    p.open = open == "character" ? lpt_open::character : open == "not_character" ? lpt_open::not_character : lpt_open::none;
    if (const nlohmann::json* attached = r.object("attached", true)) p.device = read_attached(*attached, r.path_of("attached"));
    p.status = static_cast<uint8_t>(r.number("status", 0, BYTE_MAX, p.device ? XPS_STATUS_READY : XPS_STATUS_EMPTY_PORT));
    r.finish();
    return p;
}

void read_install_check(field_reader& r, printer_driver_model& model) {
    const nlohmann::json* value = r.value("installation_check");
    if (value == nullptr) return;
    const char* const allowed = "\"answers\", \"silent\", or an object of registers {\"ax\", \"bx\", \"cx\", \"dx\"}";
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (text == "answers") return;
        if (text == "silent") {
            model.install_check_answers = false;
            return;
        }
        r.fail("installation_check", "unknown value " + quote_value(*value), allowed);
    }
    if (!value->is_object()) r.fail("installation_check", "not a string or object", allowed);
    field_reader c(*value, r.path_of("installation_check"));
    model.install_ax = optional_word(c, "ax");
    model.install_bx = optional_word(c, "bx");
    model.install_cx = optional_word(c, "cx");
    model.install_dx = optional_word(c, "dx");
    c.finish();
}

}  // namespace

printer_driver_model read_printer_driver(const nlohmann::json& section) {
    field_reader r(section, "");
    printer_driver_model model;
    read_install_check(r, model);
    if (const nlohmann::json* ports = r.object("ports")) {
        field_reader p(*ports, r.path_of("ports"));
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
