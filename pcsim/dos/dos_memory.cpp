// DOS memory: the MCB chain in guest memory, allocation (48h), release (49h) and resize (4Ah).
#include "pcsim/dos/dos.h"

#include <cstring>

namespace pcsim {

namespace {
// Upper bound on the headers a chain walk visits, so a chain damaged by the guest cannot keep a
// walk going forever.
constexpr size_t MAX_BLOCKS = 4096;

// Returns a copy: a changed header reaches guest memory only through write_mcb.
mcb read_mcb(const machine& m, uint16_t segment) { return m.read_struct<mcb>(linear(segment, 0)); }
void write_mcb(machine& m, uint16_t segment, const mcb& h) { m.write_struct(linear(segment, 0), h); }

mcb make_mcb(uint8_t kind, uint16_t owner, uint16_t size) {
    mcb h{};
    h.kind = kind;
    h.owner = owner;
    h.size = size;
    return h;
}

// Joins every free block with the free blocks that follow it.
void merge_free(machine& m) {
    uint16_t seg = FIRST_MCB;
    for (size_t n = 0; n < MAX_BLOCKS; ++n) {
        mcb h = read_mcb(m, seg);
        // Stops at the last block, which has no follower to join, and at a header that is neither
        // M nor Z.
        if (h.kind != MCB_MEMBER) return;
        uint16_t next = static_cast<uint16_t>(seg + 1 + h.size);
        mcb nh = read_mcb(m, next);
        if (h.owner == MCB_OWNER_FREE && nh.owner == MCB_OWNER_FREE && (nh.kind == MCB_MEMBER || nh.kind == MCB_LAST)) {
            // Taking the follower's kind keeps the chain terminated: absorbing the Z block makes
            // this one the Z block.
            h.kind = nh.kind;
            // The follower's header paragraph becomes usable too: free blocks of 10 and 20 join
            // into 31.
            h.size = static_cast<uint16_t>(h.size + 1 + nh.size);
            write_mcb(m, seg, h);
            // seg stays put, so the grown block is tested against its next follower and a whole
            // run collapses into one.
            continue;
        }
        seg = next;
    }
}

// Cuts block `seg` to `size` paragraphs; the rest becomes a free block after it.
void split(machine& m, uint16_t seg, uint16_t size) {
    mcb h = read_mcb(m, seg);
    if (h.size <= size) return;
    // The new header costs one paragraph: 100 cut to 40 leaves 59 free, and 41 cut to 40 leaves a
    // free block of size 0.
    uint16_t rest = static_cast<uint16_t>(h.size - size - 1);
    mcb tail = make_mcb(h.kind, MCB_OWNER_FREE, rest);
    h.kind = MCB_MEMBER;
    h.size = size;
    write_mcb(m, seg, h);
    write_mcb(m, static_cast<uint16_t>(seg + 1 + size), tail);
}

void changed(machine& m) {
    m.rebuild_owner_map();
    m.update_peaks();
}

// A block segment given to 49h/4Ah: it must start a block of the chain.
std::optional<block> find_block(machine& m, uint16_t segment) {
    // A damaged chain and an unknown segment both give nullopt, so callers report either as an
    // invalid block.
    auto blocks = dos_blocks(m);
    if (!blocks) return std::nullopt;
    for (const block& b : *blocks)
        if (b.mcb + 1 == segment && b.owner != MCB_OWNER_FREE) return b;
    return std::nullopt;
}
}  // namespace

void dos_memory_init(machine& m) {
    write_mcb(m, FIRST_MCB, make_mcb(MCB_LAST, MCB_OWNER_FREE, static_cast<uint16_t>(MEMORY_TOP - FIRST_MCB - 1)));
    changed(m);
}

// Walks the chain into a snapshot that later header writes do not update. A wrong kind, a link
// reaching MEMORY_TOP or more than MAX_BLOCKS blocks gives nullopt instead of a partial list.
std::optional<std::vector<block>> dos_blocks(const machine& m) {
    std::vector<block> out;
    uint16_t seg = FIRST_MCB;
    for (size_t n = 0; n < MAX_BLOCKS; ++n) {
        mcb h = read_mcb(m, seg);
        if (h.kind != MCB_MEMBER && h.kind != MCB_LAST) return std::nullopt;
        out.push_back({seg, h.owner, h.size});
        if (h.kind == MCB_LAST) return out;
        // Computed in 32 bits: from 9000h, a size of FFFFh gives 19000h, which 16 bits would wrap
        // back to 9000h.
        uint32_t next = seg + 1u + h.size;
        if (next >= MEMORY_TOP) return std::nullopt;
        seg = static_cast<uint16_t>(next);
    }
    return std::nullopt;
}

uint16_t dos_largest_free(machine& m) {
    // Merging changes the chain even though this is a query; load_program relies on that to rejoin
    // an environment block it gives back.
    merge_free(m);
    uint16_t largest = 0;
    if (auto blocks = dos_blocks(m))
        for (const block& b : *blocks)
            if (b.owner == MCB_OWNER_FREE && b.size > largest) largest = b.size;
    return largest;
}

// First fit: the lowest free block that is big enough is cut to size. `largest` covers all free
// blocks only on failure, since a success ends the search early; with 10, 50 and 30 free, asking
// for 60 reports 50.
std::optional<uint16_t> dos_allocate(machine& m, uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
    merge_free(m);
    largest = 0;
    auto blocks = dos_blocks(m);
    if (!blocks) return std::nullopt;
    for (const block& b : *blocks) {
        if (b.owner != MCB_OWNER_FREE) continue;
        if (b.size > largest) largest = b.size;
        if (b.size < paragraphs) continue;
        split(m, b.mcb, paragraphs);
        // Read again because split has rewritten this header's kind and size.
        mcb h = read_mcb(m, b.mcb);
        h.owner = owner;
        std::memset(h.name, 0, sizeof h.name);
        write_mcb(m, b.mcb, h);
        changed(m);
        return static_cast<uint16_t>(b.mcb + 1);
    }
    return std::nullopt;
}

void dos_free_owned(machine& m, uint16_t owner) {
    if (auto blocks = dos_blocks(m))
        for (const block& b : *blocks)
            if (b.owner == owner) {
                // Only the owner changes here; merging waits until after the loop, as it would
                // make headers in the snapshot stale.
                mcb h = read_mcb(m, b.mcb);
                h.owner = MCB_OWNER_FREE;
                write_mcb(m, b.mcb, h);
            }
    merge_free(m);
    changed(m);
}

void dos_set_block_name(machine& m, uint16_t segment, const std::string& name) {
    mcb h = read_mcb(m, static_cast<uint16_t>(segment - 1));
    std::memset(h.name, 0, sizeof h.name);
    // A name of 8 bytes or more fills the field with no terminating NUL; shorter ones are padded
    // with zeros.
    std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name));
    write_mcb(m, static_cast<uint16_t>(segment - 1), h);
}

void dos_set_block_owner(machine& m, uint16_t segment, uint16_t owner) {
    mcb h = read_mcb(m, static_cast<uint16_t>(segment - 1));
    // Freeing a block this way does not join it with its neighbours; the caller must trigger a
    // merge afterwards.
    h.owner = owner;
    write_mcb(m, static_cast<uint16_t>(segment - 1), h);
    changed(m);
}

uint16_t dos_owned_paragraphs(const machine& m, uint16_t owner) {
    uint32_t total = 0;
    if (auto blocks = dos_blocks(m))
        for (const block& b : *blocks)
            if (b.owner == owner) total += b.size;
    return static_cast<uint16_t>(std::min<uint32_t>(total, 0xFFFF));
}

uint16_t dos_resize(machine& m, uint16_t segment, uint16_t wanted, uint16_t& available) {
    auto b = find_block(m, segment);
    if (!b) return DOS_INVALID_BLOCK;
    // Gathers the free space behind the block into one neighbour. The block itself is owned, so
    // its header stays where find_block saw it.
    merge_free(m);
    mcb h = read_mcb(m, b->mcb);
    uint32_t room = h.size;
    if (h.kind == MCB_MEMBER) {
        mcb next = read_mcb(m, static_cast<uint16_t>(b->mcb + 1 + h.size));
        if (next.owner == MCB_OWNER_FREE) room += 1u + next.size;
    }
    // Set on success and on insufficient memory, but not for an invalid block.
    available = static_cast<uint16_t>(room);
    if (wanted > room) return DOS_INSUFFICIENT_MEMORY;
    // Growing first swallows the whole free neighbour, then split returns the surplus: 100 with 50
    // free behind it becomes 151, and a wish for 120 leaves 30 free.
    if (wanted > h.size) {
        mcb next = read_mcb(m, static_cast<uint16_t>(b->mcb + 1 + h.size));
        h.kind = next.kind;
        h.size = static_cast<uint16_t>(room);
        write_mcb(m, b->mcb, h);
    }
    split(m, b->mcb, wanted);
    // After shrinking, the cut-off tail may sit right before another free block.
    merge_free(m);
    changed(m);
    return 0;
}

namespace {

// INT 21/48 - ALLOCATE MEMORY
void handle_21_48(machine& m) {
    uint16_t largest = 0;
    // Checked first because dos_allocate returns nullopt both for a damaged chain and for a lack
    // of space.
    if (!dos_blocks(m)) {
        m.set_dos_error(DOS_MCB_DESTROYED);
        return;
    }
    auto seg = dos_allocate(m, m.reg(reg16::bx), m.dos.current_psp, largest);
    if (!seg) {
        m.set_dos_error(DOS_INSUFFICIENT_MEMORY);
        // BX tells the program the largest request that could succeed.
        m.set_reg(reg16::bx, largest);
        return;
    }
    m.set_reg(reg16::ax, *seg);
    m.set_ok();
}

// INT 21/49 - FREE MEMORY
void handle_21_49(machine& m) {
    auto b = find_block(m, m.reg(reg16::es));
    if (!b) {
        m.set_dos_error(DOS_INVALID_BLOCK);
        return;
    }
    mcb h = read_mcb(m, b->mcb);
    h.owner = MCB_OWNER_FREE;
    write_mcb(m, b->mcb, h);
    merge_free(m);
    changed(m);
    m.set_ok();
}

// INT 21/4A - RESIZE MEMORY BLOCK
void handle_21_4a(machine& m) {
    uint16_t available = 0;
    // A nonzero result is the DOS error code; BX is replaced only when space was short, otherwise
    // the caller's value stays.
    if (const uint16_t error = dos_resize(m, m.reg(reg16::es), m.reg(reg16::bx), available)) {
        m.set_dos_error(error);
        if (error == DOS_INSUFFICIENT_MEMORY) m.set_reg(reg16::bx, available);
        return;
    }
    m.set_ok();
}

}  // namespace

void register_dos_memory(dos_table& table) {
    table[0x48] = handle_21_48;
    table[0x49] = handle_21_49;
    table[0x4A] = handle_21_4a;
}

}  // namespace pcsim
