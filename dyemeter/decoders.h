// The ink decoders: HP status fields of the Device ID and the Epson ink quantity exchange.
#ifndef DYEMETER_DECODERS_H
#define DYEMETER_DECODERS_H

#include <stdint.h>

// One reply buffer for every port; a read asks for one byte less, so a zero follows the answer.
constexpr uint16_t EPSON_REPLY_SIZE = 512;
extern char epson_reply[EPSON_REPLY_SIZE];

// Each decoder gives 1 when it wrote the head and the gauges, 0 when it wrote its failure report.
int16_t decode_hp_vstatus(int16_t port_index);
int16_t decode_hp_status_field(int16_t port_index);
int16_t query_epson_inks(int16_t port_index);
// One attempt in request form 0 to 3: 1 when the reply buffer holds "IQ:".
int16_t send_ink_quantity_request(int16_t port_index, int16_t form);

// The level in three decimal digits, or -1.
int16_t read_decimal_percent(const char* text);
// The level in two hexadecimal digits, or -1.
int16_t read_hex_percent(const char* text);

// `field` points at the field's name ("VSTATUS:" or "S:") in the Device ID text.
void report_undecoded_status(int16_t port_index, const char* field);

#endif
