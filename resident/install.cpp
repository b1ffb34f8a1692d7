// The steps of a load that every resident program takes: a resident copy found by its signature,
// the vectors hooked, a copy taken out.
#include "resident/install.h"

#include <stddef.h>

#include "frame/dos.h"
#include "frame/platform/dos_layout.h"
#include "frame/platform/machine.h"
#include "resident/resident.h"

namespace {

uint16_t near_offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }
uint16_t entry_offset(void (*entry)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry)); }

// 1 when `segment` holds this program: its signature where this program has its own.
int16_t holds_signature(uint16_t segment) {
    char seen[RESIDENT_SIGNATURE_LENGTH];
    far_copy_in(seen, seg_off{near_offset(resident_signature), segment}, RESIDENT_SIGNATURE_LENGTH);
    for (uint16_t i = 0; i < RESIDENT_SIGNATURE_LENGTH; ++i) {
        if (seen[i] != resident_signature[i]) return 0;
    }
    return 1;
}

seg_off own_psp_field(size_t field_offset) { return {static_cast<uint16_t>(field_offset), machine_own_segment()}; }

}  // namespace

uint16_t resident_find_copy(const resident_hook* hooks, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        const seg_off v = dos_get_vector(hooks[i].vector);
        if (v.seg != machine_own_segment() && holds_signature(v.seg)) return v.seg;
    }
    return 0;
}

void resident_install(const resident_hook* hooks, uint8_t count) {
    // The FCBs and the command tail go: the resident part's scratch data starts cleared there.
    for (uint8_t* b = __psp_scratch_start; b < __psp_scratch_end; ++b) *b = 0;
    const uint16_t environment = far_peek16(own_psp_field(offsetof(psp_layout, environment_segment)));
    if (environment != 0) {
        dos_free_block(environment);
        far_copy_out(own_psp_field(offsetof(psp_layout, environment_segment)), "\0", 2);
    }
    for (uint8_t i = 0; i < count; ++i) {
        const resident_hook& h = hooks[i];
        *h.old = dos_get_vector(h.vector);
        dos_set_vector(h.vector, seg_off{entry_offset(h.entry), machine_own_segment()});
    }
}

resident_removal resident_remove(uint16_t copy, const resident_hook* hooks, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        const seg_off v = dos_get_vector(hooks[i].vector);
        if (v.seg != copy || v.off != entry_offset(hooks[i].entry)) return resident_vectors_taken;
    }
    for (uint8_t i = 0; i < count; ++i) {
        seg_off old;
        far_copy_in(&old, seg_off{near_offset(hooks[i].old), copy}, sizeof old);
        dos_set_vector(hooks[i].vector, old);
    }
    dos_free_block(copy);
    return resident_removed;
}
