// DOS processes: the root shell, loading .COM and MZ programs, PSP and environment, EXEC, terminate, version.
#include "pcsim/dos/dos.h"

#include <cstring>

#include "pcsim/host_file.h"

namespace pcsim {

namespace {
constexpr uint16_t SHELL_PSP_PARAGRAPHS = 0x20;
constexpr size_t ENV_LIMIT = 0x8000;
constexpr uint16_t ENV_PATH_COUNT = 0x0001;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t OPCODE_INT = 0xCD;
constexpr uint8_t OPCODE_RETF = 0xCB;
constexpr uint16_t ENTRY_FLAGS = 0x7202;
constexpr uint16_t ENTRY_CX = 0x00FF;
constexpr uint16_t ENTRY_BP = 0x091C;
constexpr uint16_t SIXTY_FOUR_K_PARAGRAPHS = 0x1000;
constexpr uint32_t STALE_UPPER_HALF = 0xDEAD0000;
constexpr uint8_t OEM_MICROSOFT = 0xFF;
constexpr uint8_t UNKNOWN_SUBFUNCTION = 0xFF;
constexpr uint16_t TRUE_VERSION_FLAGS = 0x1000;   // DX of 3306h: DOS in the HMA, revision 0
// The least a resident program keeps of its PSP block, whatever DX asks.
constexpr uint16_t RESIDENT_MINIMUM_PARAGRAPHS = 0x06;
constexpr uint16_t RESIDENT_MINIMUM_PARAGRAPHS_DOS2 = 0x11;

const std::array<reg16, 14> ALL_REGS = {reg16::ax, reg16::bx, reg16::cx, reg16::dx, reg16::si, reg16::di, reg16::bp,
                                        reg16::sp, reg16::ds, reg16::es, reg16::ss, reg16::cs, reg16::ip, reg16::flags};

// The block name DOS 4+ gives a program: its file name without the extension, at most 8 bytes.
std::string block_name_of(const std::string& dos_path) {
    std::string file = dos_path.substr(dos_path.rfind('\\') + 1);
    return file.substr(0, std::min<size_t>(file.find('.'), MCB_NAME_LENGTH));
}

// An unopened FCB for a command-tail word, as the shell fills 5Ch and 6Ch.
void fill_fcb(uint8_t* fcb, const std::string& word) {
    std::memset(fcb, 0, 12);
    std::memset(fcb + 1, ' ', 11);
    std::string w = word;
    if (w.size() >= 2 && w[1] == ':') {
        fcb[0] = static_cast<uint8_t>((w[0] & ~0x20) - 'A' + 1);
        w = w.substr(2);
    }
    if (w.find_first_of("\\/") != std::string::npos) return;
    auto dot = w.find('.');
    std::string base = w.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : w.substr(dot + 1);
    for (size_t i = 0; i < base.size() && i < 8; ++i) fcb[1 + i] = static_cast<uint8_t>(std::toupper(base[i]));
    for (size_t i = 0; i < ext.size() && i < 3; ++i) fcb[9 + i] = static_cast<uint8_t>(std::toupper(ext[i]));
}

// The strings of an environment block through the first two zero bytes in a row, as DOS's EXEC copies
// it: an empty environment is two zero bytes. nullopt when no such pair comes within 32K.
std::optional<std::vector<uint8_t>> env_strings(const machine& m, uint16_t env_seg) {
    std::vector<uint8_t> out;
    if (env_seg == 0) return std::vector<uint8_t>{0, 0};
    for (size_t i = 0; i < ENV_LIMIT; ++i) {
        uint8_t c = m.read8(linear(env_seg, 0) + static_cast<uint32_t>(i));
        out.push_back(c);
        if (c == 0 && i > 0 && out[i - 1] == 0) return out;
    }
    return std::nullopt;
}

struct loaded {
    uint16_t psp;
    uint16_t cs, ip, ss, sp;
};

// Everything a new program needs from its parent.
struct exec_request {
    std::string dos_path;
    std::vector<uint8_t> image;
    std::vector<uint8_t> env;        // strings and their terminating empty string
    uint8_t tail[1 + TAIL_CAPACITY];
    uint8_t fcb1[16];
    uint8_t fcb2[20];
    uint16_t parent;
    uint32_t return_address;         // parent's CS:IP, for PSP:0Ah
};

// Builds environment, block, PSP and image; DOS error code on failure (nothing is left allocated then).
uint16_t load_program(machine& m, const exec_request& r, loaded& out) {
    uint16_t signature = r.image.size() >= 2 ? static_cast<uint16_t>(r.image[0] | (r.image[1] << 8)) : 0;
    mz_header h{};
    // DOS reads the header first: a file too short for it is a .COM program, whatever it begins with.
    bool exe = (signature == MZ_SIGNATURE || signature == ZM_SIGNATURE) && r.image.size() >= sizeof h;
    uint32_t load_offset = 0;
    uint32_t load_size = static_cast<uint32_t>(r.image.size());
    if (exe) {
        std::memcpy(&h, r.image.data(), sizeof h);
        uint32_t file_size = h.pages * 512u - (h.last_page_bytes ? 512u - h.last_page_bytes : 0u);
        load_offset = h.header_paragraphs * 16u;
        if (file_size > r.image.size()) file_size = static_cast<uint32_t>(r.image.size());
        if (load_offset > file_size) return DOS_BAD_FORMAT;
        load_size = file_size - load_offset;
    }
    uint32_t image_paragraphs = (load_size + 15) / 16;

    // The environment: the strings, the count word, the full program path.
    std::vector<uint8_t> env = r.env;
    env.push_back(static_cast<uint8_t>(ENV_PATH_COUNT));
    env.push_back(static_cast<uint8_t>(ENV_PATH_COUNT >> 8));
    env.insert(env.end(), r.dos_path.begin(), r.dos_path.end());
    env.push_back(0);
    uint16_t largest = 0;
    // DOS holds both blocks until the PSP exists; then the new program owns them.
    auto env_seg = dos_allocate(m, static_cast<uint16_t>((env.size() + 15) / 16), MCB_OWNER_DOS, largest);
    if (!env_seg) return DOS_INSUFFICIENT_MEMORY;

    uint16_t free_paragraphs = dos_largest_free(m);
    uint32_t needed = PSP_PARAGRAPHS + image_paragraphs + (exe ? h.min_alloc : 0u);
    uint32_t wanted = exe ? std::min<uint32_t>(PSP_PARAGRAPHS + image_paragraphs + h.max_alloc, 0xFFFF) : 0xFFFF;
    if (!exe && load_size > 0xFF00u - 2) {
        dos_set_block_owner(m, *env_seg, MCB_OWNER_FREE);
        dos_largest_free(m);
        return DOS_BAD_FORMAT;
    }
    if (free_paragraphs < needed) {
        dos_set_block_owner(m, *env_seg, MCB_OWNER_FREE);
        dos_largest_free(m);
        return DOS_INSUFFICIENT_MEMORY;
    }
    uint16_t size = static_cast<uint16_t>(std::min<uint32_t>(wanted, free_paragraphs));
    auto seg = dos_allocate(m, size, MCB_OWNER_DOS, largest);
    if (!seg) {
        dos_set_block_owner(m, *env_seg, MCB_OWNER_FREE);
        dos_largest_free(m);
        return DOS_INSUFFICIENT_MEMORY;
    }
    uint16_t psp_seg = *seg;
    dos_set_block_owner(m, psp_seg, psp_seg);
    dos_set_block_owner(m, *env_seg, psp_seg);
    dos_set_block_name(m, psp_seg, block_name_of(r.dos_path));
    m.write_memory(linear(*env_seg, 0), env.data(), env.size());

    psp parent = m.read_struct<psp>(linear(r.parent, 0));
    psp p{};
    p.int20[0] = OPCODE_INT;
    p.int20[1] = 0x20;
    p.memory_top = static_cast<uint16_t>(psp_seg + size);
    p.cpm_call[0] = 0x9A;   // CALL FAR to the dispatcher, as DOS leaves it
    p.cpm_call[1] = 0xF0;
    p.cpm_call[2] = 0xFE;
    p.cpm_call[3] = 0x1D;
    p.cpm_call[4] = 0xF0;
    p.terminate_vector = r.return_address;
    p.break_vector = m.read_struct<uint32_t>(0x23 * 4);
    p.error_vector = m.read_struct<uint32_t>(0x24 * 4);
    p.parent = r.parent;
    std::memcpy(p.jft, parent.jft, JFT_SIZE);
    dos_inherit_handles(m, p.jft);
    p.environment = *env_seg;
    p.jft_size = JFT_SIZE;
    p.jft_pointer = (static_cast<uint32_t>(psp_seg) << 16) | offsetof(psp, jft);
    p.previous_psp = 0xFFFFFFFF;
    p.dos_version = static_cast<uint16_t>(m.config.dos.version_major | (m.config.dos.version_minor << 8));
    p.dos_call[0] = OPCODE_INT;
    p.dos_call[1] = 0x21;
    p.dos_call[2] = OPCODE_RETF;
    std::memcpy(p.fcb1, r.fcb1, sizeof p.fcb1);
    std::memcpy(p.fcb2, r.fcb2, sizeof p.fcb2);
    p.tail_length = r.tail[0];
    std::memcpy(p.tail, r.tail + 1, TAIL_CAPACITY);
    m.write_struct(linear(psp_seg, 0), p);

    uint16_t load_seg = static_cast<uint16_t>(psp_seg + PSP_PARAGRAPHS);
    uint32_t load_at = linear(load_seg, 0);
    m.write_memory(load_at, r.image.data() + load_offset, load_size);
    if (exe) {
        for (uint16_t i = 0; i < h.relocations; ++i) {
            size_t at = h.relocation_offset + i * 4u;
            if (at + 4 > r.image.size()) break;
            uint16_t off = static_cast<uint16_t>(r.image[at] | (r.image[at + 1] << 8));
            uint16_t seg_rel = static_cast<uint16_t>(r.image[at + 2] | (r.image[at + 3] << 8));
            uint32_t where = linear(static_cast<uint16_t>(load_seg + seg_rel), off);
            m.write16(where, static_cast<uint16_t>(m.read16(where) + load_seg));
        }
        out = {psp_seg, static_cast<uint16_t>(load_seg + h.cs), h.ip, static_cast<uint16_t>(load_seg + h.ss), h.sp};
    } else {
        uint16_t sp = size >= SIXTY_FOUR_K_PARAGRAPHS ? 0xFFFE : static_cast<uint16_t>(size * 16u - 2);
        m.write16(linear(psp_seg, sp), 0);
        out = {psp_seg, psp_seg, COM_ENTRY, psp_seg, sp};
    }
    m.code_changed(linear(psp_seg, 0), linear(psp_seg, 0) + size * 16u);
    // The header and the load module: what DOS reads of the file (bytes behind them stay on disk).
    m.stats.disk_bytes_loaded += load_offset + load_size;
    m.dos.buffers.load(r.dos_path, static_cast<uint32_t>(r.image.size()), sizeof h, load_offset, load_size);
    return 0;
}

// Starts the loaded program: registers as DOS leaves them, the new process on top.
void enter_program(machine& m, const loaded& l, const std::string& dos_path) {
    m.dos.current_psp = l.psp;
    m.dos.dta = {offsetof(psp, tail_length), l.psp};
    process child;
    child.psp = l.psp;
    child.dos_path = dos_path;
    child.name = block_name_of(dos_path);
    m.dos.processes.push_back(child);
    m.update_peaks();
    m.set_reg(reg32::eax, 0);
    m.set_reg(reg32::ebx, 0);
    m.set_reg(reg32::ecx, ENTRY_CX);
    m.set_reg(reg32::edx, l.psp);
    m.set_reg(reg32::esi, l.ip);
    m.set_reg(reg32::edi, l.sp);
    m.set_reg(reg32::ebp, ENTRY_BP);
    m.set_reg(reg32::esp, l.sp);
    m.set_reg(reg16::ds, l.psp);
    m.set_reg(reg16::es, l.psp);
    m.set_reg(reg16::ss, l.ss);
    m.set_reg(reg16::flags, ENTRY_FLAGS);
    m.redirect(l.cs, l.ip);
}

void trace_exec(machine& m, const std::string& dos_path, const uint8_t* tail) {
    uint8_t length = std::min<uint8_t>(tail[0], TAIL_CAPACITY);
    m.trace("exec " + dos_path + " " + trace_quote(tail + 1, length));
}

// INT 21/4B00 - EXEC - LOAD AND EXECUTE PROGRAM
void handle_21_4b00(machine& m) {
    std::string path = m.read_string(linear(m.reg(reg16::ds), m.reg(reg16::dx)));
    std::string full = dos_full_path(m, path);
    auto image = full.empty() ? std::nullopt : dos_read_whole_file(m, full, DOS_PROGRAM_FILE_MAX);
    if (!image) {
        m.set_dos_error(full.empty() ? DOS_PATH_NOT_FOUND : DOS_FILE_NOT_FOUND);
        return;
    }
    exec_block b = m.read_struct<exec_block>(linear(m.reg(reg16::es), m.reg(reg16::bx)));
    exec_request r;
    r.dos_path = full;
    r.image = std::move(*image);
    psp parent = m.read_struct<psp>(linear(m.dos.current_psp, 0));
    auto env = env_strings(m, b.environment ? b.environment : parent.environment);
    if (!env) {
        m.set_dos_error(DOS_BAD_ENVIRONMENT);
        return;
    }
    r.env = std::move(*env);
    std::memset(r.tail, 0, sizeof r.tail);
    uint8_t length = m.read8(linear(b.tail_seg, b.tail_off));
    if (length > TAIL_CAPACITY - 1) length = TAIL_CAPACITY - 1;
    m.read_memory(linear(b.tail_seg, b.tail_off), r.tail, length + 2u);
    r.tail[0] = length;
    m.read_memory(linear(b.fcb1_seg, b.fcb1_off), r.fcb1, sizeof r.fcb1);
    m.read_memory(linear(b.fcb2_seg, b.fcb2_off), r.fcb2, sizeof r.fcb2);
    r.parent = m.dos.current_psp;
    r.return_address = (static_cast<uint32_t>(m.reg(reg16::cs)) << 16) | m.reg(reg16::ip);

    std::array<uint16_t, 14> saved{};
    for (size_t i = 0; i < ALL_REGS.size(); ++i) saved[i] = m.reg(ALL_REGS[i]);
    saved[static_cast<size_t>(reg16::flags)] &= static_cast<uint16_t>(~FLAG_CARRY);
    parent.saved_stack = (static_cast<uint32_t>(m.reg(reg16::ss)) << 16) | m.reg(reg16::sp);
    m.write_struct(linear(m.dos.current_psp, 0), parent);

    loaded l{};
    if (uint16_t error = load_program(m, r, l)) {
        m.set_dos_error(error);
        return;
    }
    trace_exec(m, full, r.tail);
    enter_program(m, l, full);
    m.dos.processes.back().parent_regs = saved;
}

// INT 21/4B - EXEC
void handle_21_4b(machine& m) {
    if (m.al() == 0x00) handle_21_4b00(m);
    else m.unserved(0x21, "AH=4Bh sub-function other than 00h");
}

// INT 21/4C - "EXIT" - TERMINATE WITH RETURN CODE
void handle_21_4c(machine& m) { dos_terminate(m, m.al(), TERMINATE_NORMAL); }

// INT 21/00 - TERMINATE PROGRAM
void handle_21_00(machine& m) { dos_terminate(m, 0, TERMINATE_NORMAL); }

// INT 21/31 - TERMINATE AND STAY RESIDENT
void handle_21_31(machine& m) {
    const uint16_t minimum = m.config.dos.version_major < 3 ? RESIDENT_MINIMUM_PARAGRAPHS_DOS2 : RESIDENT_MINIMUM_PARAGRAPHS;
    const uint16_t keep = std::max(m.reg(reg16::dx), minimum);
    // A block that cannot grow to the size asked stays as it is: the program is resident all the same.
    uint16_t available = 0;
    dos_resize(m, m.dos.current_psp, keep, available);
    dos_terminate(m, m.al(), TERMINATE_RESIDENT);
}

// INT 21/4D - GET RETURN CODE (ERRORLEVEL)
void handle_21_4d(machine& m) {
    m.set_reg(reg16::ax, static_cast<uint16_t>((m.dos.last_child_kind << 8) | m.dos.last_child_code));
    m.set_ok();
}

// INT 21/62 - GET CURRENT PSP ADDRESS
void handle_21_62(machine& m) { m.set_reg(reg16::bx, m.dos.current_psp); }

// INT 21/50 - SET CURRENT PROCESS ID (SET PSP ADDRESS)
void handle_21_50(machine& m) { m.dos.current_psp = m.reg(reg16::bx); }

// INT 21/30 - GET DOS VERSION
void handle_21_30(machine& m) {
    m.set_reg(reg16::ax, static_cast<uint16_t>(m.config.dos.version_major | (m.config.dos.version_minor << 8)));
    m.set_reg(reg16::bx, static_cast<uint16_t>(OEM_MICROSOFT << 8));
    m.set_reg(reg16::cx, 0);
}

// INT 21/3306 - GET TRUE VERSION NUMBER
void handle_21_3306(machine& m) {
    if (!m.config.dos.true_version) {
        // DOS before 5 knows no sub-function 06h: AL=FFh, BX and DX as they were.
        m.set_al(UNKNOWN_SUBFUNCTION);
        return;
    }
    m.set_reg(reg16::bx, *m.config.dos.true_version);
    m.set_reg(reg16::dx, TRUE_VERSION_FLAGS);
}

// INT 21/33 - EXTENDED BREAK CHECKING AND VERSION
void handle_21_33(machine& m) {
    if (m.al() == 0x06) handle_21_3306(m);
    else m.unserved(0x21, "AH=33h sub-function other than 06h");
}

// INT 21/25 - SET INTERRUPT VECTOR
void handle_21_25(machine& m) {
    seg_off v{m.reg(reg16::dx), m.reg(reg16::ds)};
    m.write_struct(m.al() * 4u, v);
}

// INT 21/35 - GET INTERRUPT VECTOR
void handle_21_35(machine& m) {
    seg_off v = m.read_struct<seg_off>(m.al() * 4u);
    m.set_reg(reg16::es, v.seg);
    m.set_reg(reg16::bx, v.off);
}

}  // namespace

void dos_terminate(machine& m, uint8_t code, uint8_t kind) {
    if (m.dos.processes.empty()) {
        m.fail("terminate with no program running");
        return;
    }
    process ending = m.dos.processes.back();
    m.dos.processes.pop_back();
    if (kind == TERMINATE_RESIDENT) {
        // Its blocks stay its own, so the guard lets its code write them when another program calls it.
        const uint16_t kept = m.read_struct<mcb>(linear(static_cast<uint16_t>(ending.psp - 1), 0)).size;
        m.trace("exit " + ending.dos_path + " code " + std::to_string(code) + " resident " + std::to_string(kept) +
                " paragraphs");
    } else {
        m.trace("exit " + ending.dos_path + " code " + std::to_string(code));
        dos_close_all(m, ending.psp);
        dos_free_owned(m, ending.psp);
    }
    if (m.dos.processes.empty()) {
        m.dos.exit_status = code;
        m.dos.finished = true;
        return;
    }
    m.dos.last_child_code = code;
    m.dos.last_child_kind = kind;
    m.dos.current_psp = m.dos.processes.back().psp;
    m.dos.dta = {offsetof(psp, tail_length), m.dos.current_psp};
    // The 16-bit registers come back; the upper halves keep what was left in them, as on DOS.
    constexpr reg32 WIDE[] = {reg32::eax, reg32::ebx, reg32::ecx, reg32::edx, reg32::esi, reg32::edi, reg32::ebp};
    for (reg32 r : WIDE) m.set_reg(r, STALE_UPPER_HALF);
    for (size_t i = 0; i < ALL_REGS.size(); ++i)
        if (ALL_REGS[i] != reg16::cs && ALL_REGS[i] != reg16::ip) m.set_reg(ALL_REGS[i], ending.parent_regs[i]);
    m.redirect(ending.parent_regs[static_cast<size_t>(reg16::cs)], ending.parent_regs[static_cast<size_t>(reg16::ip)]);
}

bool dos_start(machine& m) {
    dos_memory_init(m);
    for (const placed_file& f : m.config.dos.files) m.dos.placed_files[f.dos_path] = f.content;
    m.dos.buffers = sector_buffers(m.config.dos.buffers);

    // The root shell: its PSP block, named COMMAND unless asked otherwise, is its own parent.
    uint16_t largest = 0;
    auto shell = dos_allocate(m, SHELL_PSP_PARAGRAPHS, MCB_OWNER_DOS, largest);
    if (!shell) {
        m.fail("no memory for the root shell");
        return false;
    }
    m.dos.shell_psp = *shell;
    m.dos.current_psp = *shell;
    dos_set_block_owner(m, *shell, *shell);
    dos_files_init(m);
    if (!m.failure().empty()) return false;

    std::vector<uint8_t> env;
    for (const auto& [name, value] : m.config.dos.environment) {
        std::string var = name + "=" + value;
        env.insert(env.end(), var.begin(), var.end());
        env.push_back(0);
    }
    env.push_back(0);
    if (env.size() == 1) env.push_back(0);   // no variables: the two zero bytes DOS ends a block with
    auto shell_env = dos_allocate(m, static_cast<uint16_t>((env.size() + 2 + 15) / 16), *shell, largest);
    if (!shell_env || env.size() > ENV_LIMIT) {
        m.fail("the environment does not fit");
        return false;
    }
    m.write_memory(linear(*shell_env, 0), env.data(), env.size());
    m.write16(linear(*shell_env, 0) + static_cast<uint32_t>(env.size()), 0);

    psp sp{};
    sp.int20[0] = OPCODE_INT;
    sp.int20[1] = 0x20;
    sp.memory_top = MEMORY_TOP;
    sp.parent = *shell;
    std::memset(sp.jft, JFT_CLOSED, JFT_SIZE);
    sp.jft[0] = 0;
    sp.jft[1] = static_cast<uint8_t>(m.config.stdout_file ? 3 : 0);
    sp.jft[2] = 0;
    sp.jft[3] = 1;
    sp.jft[4] = 2;
    sp.environment = *shell_env;
    sp.jft_size = JFT_SIZE;
    sp.jft_pointer = (static_cast<uint32_t>(*shell) << 16) | offsetof(psp, jft);
    sp.previous_psp = 0xFFFFFFFF;
    sp.dos_call[0] = OPCODE_INT;
    sp.dos_call[1] = 0x21;
    sp.dos_call[2] = OPCODE_RETF;
    sp.tail[0] = static_cast<char>(CR);
    m.write_struct(linear(*shell, 0), sp);
    std::string shell_name = m.config.dos.shell_name.value_or("COMMAND");
    dos_set_block_name(m, *shell, shell_name);

    // The program, as if typed at the shell's prompt.
    // A folder must not run as an empty .COM, nor a device as an endless one.
    bool not_regular = false;
    auto image = read_host_file(m.config.program, DOS_PROGRAM_FILE_MAX, &not_regular);
    if (!image) {
        m.fail(not_regular ? "the program " + m.config.program + " is not a regular file"
                           : "cannot read the program " + m.config.program);
        return false;
    }
    exec_request r;
    r.image = std::move(*image);
    std::string file = m.config.program.substr(m.config.program.find_last_of('/') + 1);
    for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // DOS has no other names: a longer one would give the program a path no DOS can give it.
    if (!dos_is_short_name(file) || file == "." || file == "..") {
        m.fail("the program's file name " + file + " is no DOS file name (at most 8 characters, a dot, at most 3)");
        return false;
    }
    r.dos_path = "C:\\" + file;
    r.env = env;
    if (m.config.tail.size() > TAIL_CAPACITY - 1) {
        m.fail("the command tail is longer than " + std::to_string(TAIL_CAPACITY - 1) + " bytes");
        return false;
    }
    std::memset(r.tail, 0, sizeof r.tail);
    r.tail[0] = static_cast<uint8_t>(m.config.tail.size());
    std::memcpy(r.tail + 1, m.config.tail.data(), m.config.tail.size());
    r.tail[1 + m.config.tail.size()] = CR;
    std::vector<std::string> words;
    std::string cur;
    for (char c : m.config.tail + " ") {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    std::memset(r.fcb1, 0, sizeof r.fcb1);
    std::memset(r.fcb2, 0, sizeof r.fcb2);
    fill_fcb(r.fcb1, words.size() > 0 ? words[0] : "");
    fill_fcb(r.fcb2, words.size() > 1 ? words[1] : "");
    r.parent = *shell;
    r.return_address = 0;
    loaded l{};
    if (uint16_t error = load_program(m, r, l)) {
        m.fail(error == DOS_INSUFFICIENT_MEMORY ? "not enough memory to load " + r.dos_path
                                                : "the program " + r.dos_path + " is not a valid .COM or .EXE");
        return false;
    }
    trace_exec(m, r.dos_path, r.tail);
    enter_program(m, l, r.dos_path);
    return true;
}

void register_dos_process(dos_table& table) {
    table[0x00] = handle_21_00;
    table[0x25] = handle_21_25;
    table[0x30] = handle_21_30;
    table[0x31] = handle_21_31;
    table[0x33] = handle_21_33;
    table[0x35] = handle_21_35;
    table[0x4B] = handle_21_4b;
    table[0x4C] = handle_21_4c;
    table[0x4D] = handle_21_4d;
    table[0x50] = handle_21_50;
    table[0x51] = handle_21_62;
    table[0x62] = handle_21_62;
}

}  // namespace pcsim
