// The usbredir side that has the device, on the parser of libusbredirparser: hello, then the
// interface, endpoint and connect announcements, then the function's answer to every packet the
// peer sends (none where the function gives none).
#include "pcsim/usbredir/redir_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <usbredirfilter.h>
#include <usbredirparser.h>

namespace pcsim::usbredir {

namespace {

// Serves one connected peer: serve_function gives a parser its callbacks and loops on poll, and
// the parser calls them as packets arrive. They share one session, reached through the parser's
// priv pointer, which holds the function, the log, the held packets and the two flags that end the
// loop. Replies are queued in the parser and written at the head of the loop. usbredir has no NAK,
// so a bulk packet the function NAKs gets no reply yet; it waits in a queue, and retry_held offers
// it again whenever on_bulk has dealt with a packet.
constexpr size_t LOGGED_BYTES_MAX = 64;      // a packet's bytes shown in the log, the rest counted
constexpr uint8_t ENDPOINT_INDEX_IN = 0x10;  // usbredir's endpoint tables: OUT 0-15, then IN 16-31
// The standard requests that usbredir carries as packets of their own.
constexpr uint8_t GET_CONFIGURATION = 8, SET_CONFIGURATION = 9, GET_INTERFACE = 10, SET_INTERFACE = 11;

// What it takes to answer a packet later: the reply repeats its id and header. The bytes are a
// copy, because on_bulk gives the parser's buffer back before it returns.
struct held_packet {
    uint64_t id = 0;
    usb_redir_bulk_packet_header header{};
    std::vector<uint8_t> data;                // OUT: the packet's bytes
};

// Lives on serve_function's stack for one connection. closed means that the peer went away, failed
// that the socket broke; either one ends the loop, and failed decides the result if both are set.
struct session {
    usbredirparser* parser = nullptr;
    int fd = -1;
    usb_function* function = nullptr;
    device_announcement device;
    std::FILE* log = nullptr;
    bool closed = false;
    bool failed = false;
    std::deque<held_packet> held_out, held_in;

    void line(const std::string& text) {
        std::fprintf(log, "%s\n", text.c_str());
        std::fflush(log);
    }
};

session& of(void* priv) { return *static_cast<session*>(priv); }

// Each byte brings its own leading space, so callers end their text with a bare colon: 01 1B gives
// " 01 1B". The 4-byte buffer is just the space, two digits and the terminator.
std::string hex_bytes(const uint8_t* data, size_t length) {
    std::string out;
    char b[4];
    for (size_t k = 0; k < length && k < LOGGED_BYTES_MAX; ++k) {
        std::snprintf(b, sizeof b, " %02X", data[k]);
        out += b;
    }
    if (length > LOGGED_BYTES_MAX) out += " ...";
    return out;
}

std::string printf_text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text past 255 characters is cut; a full run of hex bytes alone takes up to 64 * 3 + 4 = 196.
std::string printf_text(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// The parser takes a positive count as bytes read, 0 as nothing for now and -1 as an error, so the
// flags are what tells the loop why reading stopped.
int read_socket(void* priv, uint8_t* data, int count) {
    session& s = of(priv);
    const ssize_t n = recv(s.fd, data, static_cast<size_t>(count), MSG_DONTWAIT);
    if (n > 0) return static_cast<int>(n);
    if (n == 0) {
        s.closed = true;
        return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    s.failed = true;
    return -1;
}

int write_socket(void* priv, uint8_t* data, int count) {
    session& s = of(priv);
    // MSG_NOSIGNAL turns a write to a vanished peer into EPIPE instead of a SIGPIPE that would end
    // the program. A partial write is fine: the parser keeps the rest for the next call.
    const ssize_t n = send(s.fd, data, static_cast<size_t>(count), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    if (errno == EPIPE || errno == ECONNRESET) s.closed = true; else s.failed = true;
    return -1;
}

void log_parser(void* priv, int level, const char* msg) {
    if (level <= usbredirparser_warning) of(priv).line(std::string("usbredir: ") + msg);
}

// The usbredir endpoint tables' index of an endpoint address.
int endpoint_index(uint8_t address) { return (address & 0x80 ? ENDPOINT_INDEX_IN : 0) | (address & 0x0F); }

// The function as the peer learns it: one interface, its bulk endpoints, then the device itself.
void announce(session& s) {
    const device_announcement& d = s.device;
    usb_redir_interface_info_header interfaces{};
    interfaces.interface_count = 1;
    interfaces.interface[0] = 0;
    interfaces.interface_class[0] = d.interface_class;
    interfaces.interface_subclass[0] = d.interface_subclass;
    interfaces.interface_protocol[0] = d.interface_protocol;
    usbredirparser_send_interface_info(s.parser, &interfaces);

    usb_redir_ep_info_header endpoints{};
    // The table starts as invalid because a zero entry would mean a control endpoint.
    std::memset(endpoints.type, usb_redir_type_invalid, sizeof endpoints.type);
    endpoints.type[0] = endpoints.type[ENDPOINT_INDEX_IN] = usb_redir_type_control;
    endpoints.max_packet_size[0] = endpoints.max_packet_size[ENDPOINT_INDEX_IN] = d.control_packet;
    for (const uint8_t bulk : {d.bulk_out_endpoint, d.bulk_in_endpoint}) {
        if (bulk == 0) continue;
        // Address 0x01 lands in entry 1, and 0x82 in entry 0x10 | 2 = 18.
        endpoints.type[endpoint_index(bulk)] = usb_redir_type_bulk;
        endpoints.max_packet_size[endpoint_index(bulk)] = d.bulk_packet;
    }
    usbredirparser_send_ep_info(s.parser, &endpoints);

    usb_redir_device_connect_header device{};
    device.speed = usb_redir_speed_full;
    device.device_class = d.device_class;
    device.vendor_id = d.vendor_id;
    device.product_id = d.product_id;
    device.device_version_bcd = d.device_release;
    // Sent last: the peer takes the device as plugged in on this packet and needs the interface
    // and endpoint tables by then.
    usbredirparser_send_device_connect(s.parser, &device);
    s.line(printf_text("connected: %s %04X:%04X, interface class %u protocol %u", d.what.c_str(), d.vendor_id,
                       d.product_id, d.interface_class, d.interface_protocol));
}

// The announcements wait for the peer's hello, since its capabilities decide the form in which the
// parser sends them. The limit in the format keeps the read inside the 64-byte version field.
void on_hello(void* priv, usb_redir_hello_header* hello) {
    session& s = of(priv);
    s.line(printf_text("peer: %.64s", hello->version));
    announce(s);
}

void on_reset(void* priv) {
    of(priv).function->bus_reset();
    of(priv).line("bus reset");
}

void on_set_configuration(void* priv, uint64_t id, usb_redir_set_configuration_header* h) {
    session& s = of(priv);
    // The packet is turned into the setup a host would send, so the function needs one path for
    // both: type 0x00 is host to device, addressed to the device, with the configuration as value.
    const control_answer a = s.function->control({0x00, SET_CONFIGURATION, h->configuration, 0, 0}, nullptr, 0);
    s.line("set configuration " + std::to_string(h->configuration) + ": " + (a.stall ? "refused, " : "") + a.note);
    if (a.unanswered) return;
    // Reports the configuration in force after the request, so a refusal tells the peer which one
    // still holds.
    usb_redir_configuration_status_header status{static_cast<uint8_t>(a.stall ? usb_redir_inval : usb_redir_success),
                                                 s.function->configuration()};
    usbredirparser_send_configuration_status(s.parser, id, &status);
}

void on_get_configuration(void* priv, uint64_t id) {
    session& s = of(priv);
    s.line("get configuration");
    const control_answer a = s.function->control({0x80, GET_CONFIGURATION, 0, 0, 1}, nullptr, 0);
    if (a.unanswered) return;
    // Anything but exactly one byte counts as a refusal, which also keeps a.data[0] from reading
    // an empty vector.
    const bool known = !a.stall && a.data.size() == 1;
    usb_redir_configuration_status_header status{static_cast<uint8_t>(known ? usb_redir_success : usb_redir_inval),
                                                 static_cast<uint8_t>(known ? a.data[0] : 0)};
    usbredirparser_send_configuration_status(s.parser, id, &status);
}

void on_set_alt_setting(void* priv, uint64_t id, usb_redir_set_alt_setting_header* h) {
    session& s = of(priv);
    const control_answer a = s.function->control({0x01, SET_INTERFACE, h->alt, h->interface, 0}, nullptr, 0);
    s.line(printf_text("set interface %u setting %u: %s%s", h->interface, h->alt, a.stall ? "refused, " : "",
                       a.note.c_str()));
    if (a.unanswered) return;
    usb_redir_alt_setting_status_header status{static_cast<uint8_t>(a.stall ? usb_redir_inval : usb_redir_success),
                                               h->interface, static_cast<uint8_t>(a.stall ? 0xFF : h->alt)};
    usbredirparser_send_alt_setting_status(s.parser, id, &status);
}

void on_get_alt_setting(void* priv, uint64_t id, usb_redir_get_alt_setting_header* h) {
    session& s = of(priv);
    s.line(printf_text("get interface %u setting", h->interface));
    const control_answer a = s.function->control({0x81, GET_INTERFACE, 0, h->interface, 1}, nullptr, 0);
    if (a.unanswered) return;
    const bool known = !a.stall && a.data.size() == 1;
    usb_redir_alt_setting_status_header status{static_cast<uint8_t>(known ? usb_redir_success : usb_redir_inval),
                                               h->interface, static_cast<uint8_t>(known ? a.data[0] : 0xFF)};
    usbredirparser_send_alt_setting_status(s.parser, id, &status);
}

// The data buffer belongs to this callback and has to be given back to the parser on both ways
// out; it is null when the peer sent no bytes.
void on_control(void* priv, uint64_t id, usb_redir_control_packet_header* h, uint8_t* data, int data_len) {
    session& s = of(priv);
    const control_setup setup{h->requesttype, h->request, h->value, h->index, h->length};
    const control_answer a = s.function->control(setup, data, data_len > 0 ? static_cast<size_t>(data_len) : 0);
    std::string text = printf_text("control %02Xh %02Xh value %04Xh index %04Xh length %u", h->requesttype, h->request,
                                   h->value, h->index, h->length);
    if (data_len > 0) text += ":" + hex_bytes(data, static_cast<size_t>(data_len));
    s.line(text + ": " + (a.stall ? "stall, " : "") + a.note);
    if (a.unanswered) {
        if (data) usbredirparser_free_packet_data(s.parser, data);
        return;
    }
    usb_redir_control_packet_header reply = *h;
    reply.status = a.stall ? usb_redir_stall : usb_redir_success;
    const bool in = (h->requesttype & 0x80) != 0;
    if (in) {
        // An IN reply carries the count of bytes really answered, which may be below the length
        // asked. An OUT reply has no bytes and names the full length as accepted, or 0 on a stall.
        reply.length = static_cast<uint16_t>(a.data.size());
        usbredirparser_send_control_packet(s.parser, id, &reply, const_cast<uint8_t*>(a.data.data()),
                                           static_cast<int>(a.data.size()));
    } else {
        reply.length = a.stall ? 0 : h->length;
        usbredirparser_send_control_packet(s.parser, id, &reply, nullptr, 0);
    }
    if (data) usbredirparser_free_packet_data(s.parser, data);
}

// The length goes out in two 16-bit halves: 70000 becomes high 1 and low 4464. For IN it is the
// size of the data sent along; for OUT it is how much was accepted, and no data follows.
void send_bulk(session& s, const held_packet& p, uint8_t status, const std::vector<uint8_t>& in_data, uint32_t out_length) {
    usb_redir_bulk_packet_header reply = p.header;
    reply.status = status;
    const bool in = (p.header.endpoint & 0x80) != 0;
    const uint32_t length = in ? static_cast<uint32_t>(in_data.size()) : out_length;
    reply.length = static_cast<uint16_t>(length);
    reply.length_high = static_cast<uint16_t>(length >> 16);
    usbredirparser_send_bulk_packet(s.parser, p.id, &reply, in ? const_cast<uint8_t*>(in_data.data()) : nullptr,
                                    in ? static_cast<int>(in_data.size()) : 0);
}

// A NAK would come out as success here, so callers must sort it out first and hold the packet.
uint8_t redir_status(bulk_verdict v) { return v == bulk_verdict::stall ? usb_redir_stall : usb_redir_success; }

// Offers the held packets to the function again, oldest first on each pipe, until it NAKs one.
void retry_held(session& s) {
    // OUT goes first, since what the printer takes here may give it something to say to a read
    // held below. A NAK stops the queue, so packets stay in order.
    while (!s.held_out.empty()) {
        held_packet& p = s.held_out.front();
        const bulk_answer a = s.function->bulk_out(p.data.data(), p.data.size());
        if (a.verdict == bulk_verdict::nak) break;
        s.line("bulk OUT, the packet held: " + a.note);
        send_bulk(s, p, redir_status(a.verdict), {}, a.verdict == bulk_verdict::ack ? static_cast<uint32_t>(p.data.size()) : 0);
        s.held_out.pop_front();
    }
    while (!s.held_in.empty()) {
        held_packet& p = s.held_in.front();
        const uint32_t max = (static_cast<uint32_t>(p.header.length_high) << 16) | p.header.length;
        // bulk_in would hand over a transfer still being gathered: packets of a longer OUT
        // transfer may have come since this read was held, and they must not be cut short.
        const bulk_answer a = s.function->bulk_in_again(max);
        if (a.verdict == bulk_verdict::nak) break;
        s.line("bulk IN, the packet held: " + a.note + ":" + hex_bytes(a.data.data(), a.data.size()));
        send_bulk(s, p, redir_status(a.verdict), a.data, 0);
        s.held_in.pop_front();
    }
}

void on_bulk(void* priv, uint64_t id, usb_redir_bulk_packet_header* h, uint8_t* data, int data_len) {
    session& s = of(priv);
    held_packet p{id, *h, {}};
    // How much the peer wants to read; a write is measured by data_len instead.
    const uint32_t length = (static_cast<uint32_t>(h->length_high) << 16) | h->length;
    if (s.device.bulk_out_endpoint != 0 && h->endpoint == s.device.bulk_out_endpoint) {
        if (data_len > 0) p.data.assign(data, data + data_len);
        std::string text = printf_text("bulk OUT %u bytes:", static_cast<unsigned>(p.data.size())) +
                           hex_bytes(p.data.data(), p.data.size());
        // A later packet must not overtake one still held: offered now, its bytes could join the
        // transfer ahead of the earlier ones.
        if (!s.held_out.empty()) {
            s.line(text + ": held behind an earlier packet");
            s.held_out.push_back(std::move(p));
        } else {
            const bulk_answer a = s.function->bulk_out(p.data.data(), p.data.size());
            if (a.verdict == bulk_verdict::nak) {
                s.line(text + ": held, " + a.note);
                s.held_out.push_back(std::move(p));
            } else {
                s.line(text + ": " + (a.verdict == bulk_verdict::stall ? "stall, " : "") + a.note);
                send_bulk(s, p, redir_status(a.verdict), {}, a.verdict == bulk_verdict::ack ? static_cast<uint32_t>(p.data.size()) : 0);
            }
        }
    } else if (s.device.bulk_in_endpoint != 0 && h->endpoint == s.device.bulk_in_endpoint && s.held_in.empty()) {
        const bulk_answer a = s.function->bulk_in(length);
        if (a.verdict == bulk_verdict::nak) {
            s.line(printf_text("bulk IN %u: held, %s", static_cast<unsigned>(length), a.note.c_str()));
            s.held_in.push_back(std::move(p));
        } else {
            s.line(printf_text("bulk IN %u: %s%s:%s", static_cast<unsigned>(length),
                               a.verdict == bulk_verdict::stall ? "stall, " : "", a.note.c_str(),
                               hex_bytes(a.data.data(), a.data.size()).c_str()));
            send_bulk(s, p, redir_status(a.verdict), a.data, 0);
        }
    } else if (s.device.bulk_in_endpoint != 0 && h->endpoint == s.device.bulk_in_endpoint) {
        s.line(printf_text("bulk IN %u: held behind an earlier packet", static_cast<unsigned>(length)));
        s.held_in.push_back(std::move(p));
    } else {
        s.line(printf_text("bulk packet for endpoint %02Xh: no such endpoint", h->endpoint));
        send_bulk(s, p, usb_redir_inval, {}, 0);
    }
    if (data) usbredirparser_free_packet_data(s.parser, data);
    // For example, a read is held because the printer has nothing to say. A short OUT packet with
    // a query then arrives, the printer takes it, and this call can answer the waiting read at
    // once.
    retry_held(s);
}

void on_cancel(void* priv, uint64_t id) {
    session& s = of(priv);
    for (auto* queue : {&s.held_out, &s.held_in}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->id != id) continue;
            s.line(printf_text("cancelled: the packet held for endpoint %02Xh", it->header.endpoint));
            // The peer still gets a reply under this id, marked cancelled and with length 0.
            send_bulk(s, *it, usb_redir_cancelled, {}, 0);
            // Erasing makes the iterator invalid, so the search has to stop here.
            queue->erase(it);
            return;
        }
    }
    // Normal when the cancel and the reply cross on the way; nothing more is sent.
    s.line("cancel of a packet already answered");
}

void on_filter(void* priv, usbredirfilter_rule* rules, int) {
    // The rules belong to this callback and are released unread: no filtering is done here.
    usbredirfilter_free(rules);
    of(priv).line("peer's device filter received");
}

void on_interrupt_or_iso_start(session& s, const char* what, uint8_t endpoint) {
    s.line(printf_text("%s on endpoint %02Xh: the %s has none", what, endpoint, s.device.what.c_str()));
}

}  // namespace

// Blocks until the connection ends. The socket is not closed here and stays the caller's, and the
// function must live as long as the call.
serve_end serve_function(int socket_fd, usb_function& function, const char* program, std::FILE* log) {
    session s;
    s.fd = socket_fd;
    s.function = &function;
    s.device = function.announcement();
    s.log = log;
    s.parser = usbredirparser_create();
    if (s.parser == nullptr) return serve_end::failed;
    usbredirparser* p = s.parser;
    // priv and the callbacks are set before usbredirparser_init, which queues the hello and may
    // already log.
    p->priv = &s;
    p->log_func = log_parser;
    p->read_func = read_socket;
    p->write_func = write_socket;
    p->hello_func = on_hello;
    p->reset_func = on_reset;
    p->set_configuration_func = on_set_configuration;
    p->get_configuration_func = on_get_configuration;
    p->set_alt_setting_func = on_set_alt_setting;
    p->get_alt_setting_func = on_get_alt_setting;
    p->control_packet_func = on_control;
    p->bulk_packet_func = on_bulk;
    p->cancel_data_packet_func = on_cancel;
    p->filter_filter_func = on_filter;
    p->start_interrupt_receiving_func = [](void* priv, uint64_t, usb_redir_start_interrupt_receiving_header* h) {
        on_interrupt_or_iso_start(of(priv), "interrupt receiving", h->endpoint);
    };
    p->start_iso_stream_func = [](void* priv, uint64_t, usb_redir_start_iso_stream_header* h) {
        on_interrupt_or_iso_start(of(priv), "iso stream", h->endpoint);
    };
    // A capability counts only when both sides name it. Among them, these let the device release,
    // the endpoint packet sizes and 64-bit packet ids through.
    uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
    usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_filter);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
    usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
    usbredirparser_init(p, program, caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);

    while (!s.closed && !s.failed) {
        // Writing comes first, so that the hello and the replies to the last read leave before the
        // wait, which has no time limit.
        if (usbredirparser_has_data_to_write(p) && usbredirparser_do_write(p) != 0 && (s.closed || s.failed)) break;
        // POLLOUT is asked for only with output waiting; an idle socket is nearly always writable,
        // and poll would otherwise return at once, over and over.
        pollfd fd{socket_fd, static_cast<short>(POLLIN | (usbredirparser_has_data_to_write(p) ? POLLOUT : 0)), 0};
        if (poll(&fd, 1, -1) < 0) {
            if (errno == EINTR) continue;
            s.failed = true;
            break;
        }
        if (fd.revents & POLLNVAL) {
            s.failed = true;
            break;
        }
        // Hang-up and error go through a read too, so bytes still waiting are taken and
        // read_socket can set the flag that ends the loop.
        if (fd.revents & (POLLIN | POLLHUP | POLLERR)) {
            const int r = usbredirparser_do_read(p);
            if (r == usbredirparser_read_parse_error) s.line("usbredir: a packet the parser could not read, skipped");
        }
    }
    if (s.closed) s.line("peer closed the connection");
    usbredirparser_destroy(p);
    // Packets still held go with the session, unanswered, as there is no peer left to tell.
    return s.failed ? serve_end::failed : serve_end::peer_closed;
}

}  // namespace pcsim::usbredir
