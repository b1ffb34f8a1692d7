// DOS files and devices: drive C: on a host folder, handles, open/close/read/write/seek, IOCTL, find-first.
#include "pcsim/dos/dos.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "pcsim/host_file.h"

namespace pcsim {

namespace {
// Serves the INT 21h calls on handles, paths and directory searches. A handle indexes the JFT in
// the current PSP, and the byte found there is a slot number in m.dos.files. A regular file is
// read whole at open and then read, written and positioned in memory; release writes a changed one
// back to its host path when the last reference goes. Paths go through dos_full_path first, since
// the device, placed file and host lookups expect its upper-case "C:\..." form. dos_files_init
// fills the first slots, and dos_inherit_handles and dos_close_all keep the reference counts in
// step with the JFTs.
constexpr uint16_t INFO_CONSOLE = 0x80D3;   // character device, console in and out, special, not EOF
constexpr uint16_t INFO_NUL = 0x8084;       // character device, NUL bit
constexpr uint16_t INFO_AUX = 0x80C0;       // character device, not EOF
constexpr uint16_t INFO_FILE_ON_C = 0x0002; // a file: bits 0-5 the drive, C: = 2
// The access mode is the low three bits of AL; the sharing and inheritance bits above them are
// dropped, so AL=42h opens as mode 2, read and write.
constexpr uint8_t ACCESS_MASK = 0x07;
constexpr uint8_t ACCESS_READ = 0;
constexpr uint8_t ACCESS_WRITE = 1;
constexpr uint8_t ACCESS_READ_WRITE = 2;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;
constexpr uint8_t DRIVE_C = 2;
// A slot number is stored in one JFT byte, so this limit has to stay below 256 and clear of
// JFT_CLOSED.
constexpr size_t MAX_OPEN_FILES = 100;
constexpr size_t DOS_PATH_LIMIT = 128;

// Changes ASCII letters only and ignores the host locale, so bytes above 7Fh pass through as they
// are.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Both separators count, and empty parts are dropped: "\A\\B/" gives "A" and "B", and "\" gives an
// empty list, which callers take as the root.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

bool dos_is_short_name(const std::string& name) {
    if (name == "." || name == "..") return true;
    auto dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The split is at the first dot, so a second dot ends up in the extension and is refused:
    // "A.B.C" gives base "A" and extension "B.C". An empty extension passes, an empty base does
    // not.
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    // The test against the space also catches a zero byte, which strchr would otherwise find as
    // the end of its list.
    for (char c : base + ext)
        if (c <= ' ' || std::strchr("\"*+,/:;<=>?[\\]|", c)) return false;
    return true;
}

namespace {

// The host entry of `dir` whose name is `name` ignoring case.
std::optional<std::string> host_entry(const std::string& dir, const std::string& name) {
    // `name` must be upper case already, because only the host's side is converted here. If two
    // host names differ just in case, the one readdir gives first is taken. A `dir` that cannot be
    // opened, such as a regular file in mid-path, gives nullopt.
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = readdir(d)) {
        if (upper(e->d_name) == name) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host path of a full DOS path "C:\A\B", each part matched ignoring case.
std::optional<std::string> host_path(const machine& m, const std::string& full) {
    // `full` must be a non-empty result of dos_full_path: substr(2) drops the "C:" and would throw
    // on an empty string. The root has no parts and gives the drive folder itself. Without a
    // configured folder, C: is the current directory of the host process.
    std::string host = m.config.dos.drive_c.value_or(".");
    for (const std::string& part : split_path(full.substr(2))) {
        auto e = host_entry(host, part);
        if (!e) return std::nullopt;
        host += "/" + *e;
    }
    return host;
}

// Takes the last path part without its extension, as DOS knows a device by base name in any
// directory: "C:\DIR\NUL.TXT" gives "NUL". The root gives an empty name. Like host_path, it needs
// a non-empty full path.
std::string device_base(const std::string& full) {
    auto parts = split_path(full.substr(2));
    if (parts.empty()) return "";
    std::string last = parts.back();
    return last.substr(0, last.find('.'));
}

psp read_psp(const machine& m, uint16_t seg) { return m.read_struct<psp>(linear(seg, 0)); }

// Takes the lowest empty slot before growing the table. Slots are never moved or erased, because
// JFT bytes in program memory hold their numbers. With the table full, the result is nullopt and
// the file passed in is destroyed.
std::optional<int> new_file(machine& m, std::unique_ptr<open_file> f) {
    for (size_t i = 0; i < m.dos.files.size(); ++i)
        if (!m.dos.files[i]) {
            m.dos.files[i] = std::move(f);
            return static_cast<int>(i);
        }
    if (m.dos.files.size() >= MAX_OPEN_FILES) return std::nullopt;
    m.dos.files.push_back(std::move(f));
    return static_cast<int>(m.dos.files.size() - 1);
}

// Gives back one reference; the slot is emptied when the count reaches zero. Until then other
// handles, perhaps of a parent process, still share the data and position.
void release(machine& m, int sft) {
    auto& f = m.dos.files[static_cast<size_t>(sft)];
    if (!f || --f->references > 0) return;
    // The host file is rewritten whole from memory, and this is the one place where that happens,
    // so changes are not on the host before the last close. An empty host_path marks a file with
    // no host copy to update.
    if (f->dirty && !f->host_path.empty()) {
        if (FILE* out = std::fopen(f->host_path.c_str(), "wb")) {
            std::fwrite(f->data.data(), 1, f->data.size(), out);
            std::fclose(out);
        }
    }
    // The stream is set just for the redirected standard output, whose bytes go to the host as
    // they are written; closing it flushes them.
    if (f->stream) std::fclose(f->stream);
    f.reset();
}

std::unique_ptr<open_file> console_file() {
    auto f = std::make_unique<open_file>();
    f->name = "CON";
    f->console = true;
    f->writable = true;
    return f;
}

// The order matters: a registered device answers with its own information word before the names
// are looked at. The redirected standard output matches none of the tests and so reports itself as
// a file on C:, which is how a program sees redirection.
uint16_t device_info(const open_file& f) {
    if (f.console) return INFO_CONSOLE;
    if (f.device) return f.device->device_info;
    if (f.name == "NUL") return INFO_NUL;
    if (f.name == "AUX") return INFO_AUX;
    return INFO_FILE_ON_C;
}

// Bit 7 tells a character device from a file: 80D3h, 8084h and 80C0h have it, 0002h does not.
bool is_character_device(const open_file& f) { return (device_info(f) & 0x0080) != 0; }

// The device a path names (CON, NUL, AUX, or a registered one), opened.
std::unique_ptr<open_file> open_device(machine& m, const std::string& full) {
    // A null result means the path is no device and the caller should look for a file. Devices are
    // tried first, so a file called CON or NUL cannot be reached.
    std::string base = device_base(full);
    if (base == "CON") return console_file();
    auto f = std::make_unique<open_file>();
    f->name = base;
    f->writable = true;
    if (base == "NUL" || base == "AUX") return f;
    if (char_device* d = m.find_char_device(base)) {
        f->device = d;
        return f;
    }
    return nullptr;
}

// Packs years since 1980 into bits 9-15, the month 1-12 into bits 5-8 and the day into bits 0-4.
// tm_year counts from 1900 and tm_mon from 0, hence the -80 and +1: 15 March 2024 is 44, 3, 15,
// which gives 586Fh.
uint16_t dos_date(const std::tm& t) {
    return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}
// Seconds are kept in units of two to fit five bits, so odd seconds are lost: 13:45:31 packs 13,
// 45, 15 into 6DAFh.
uint16_t dos_time(const std::tm& t) {
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// DOS wildcard match of an 8.3 name against an 8.3 pattern.
bool wildcard_match(const std::string& name, const std::string& pattern) {
    // Lays a name out as 8 + 3 characters padded with spaces, the way a directory entry holds it,
    // so that matching is a comparison by position. "." and ".." are kept whole in the base field,
    // since their dots do not start an extension.
    auto fields = [](const std::string& s) {
        std::string out(11, ' ');
        auto dot = s == "." || s == ".." ? std::string::npos : s.find('.');
        std::string base = s.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
        auto fill = [&](const std::string& part, size_t at, size_t width) {
            for (size_t i = 0, o = 0; i < part.size() && o < width; ++i) {
                // A star fills the rest of its field with question marks and ends it, so anything
                // after it is ignored: "A*B.TXT" matches the same names as "A*.TXT".
                if (part[i] == '*') {
                    while (o < width) out[at + o++] = '?';
                    break;
                }
                out[at + o++] = part[i];
            }
        };
        fill(base, 0, 8);
        fill(ext, 8, 3);
        return out;
    };
    std::string n = fields(name);
    std::string p = fields(pattern);
    // A question mark also matches the padding: "A?.TXT" finds "A.TXT", and "*.*" finds names
    // without an extension. "*" alone leaves the extension blank and finds only those.
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

// Writes the next waiting match into the DTA; false when none is left.
bool give_match(machine& m, uint32_t dta) {
    // Waiting matches are kept here under the linear address of the DTA, not in program memory.
    // Find-next therefore continues the search last started at the address now in force.
    auto it = m.dos.searches.find(dta);
    if (it == m.dos.searches.end() || it->second.empty()) return false;
    find_match f = it->second.front();
    it->second.erase(it->second.begin());
    // The block is read back first so that the search attributes and pattern stored by find-first
    // survive; the fields of the match are then laid over them.
    find_dta d = m.read_struct<find_dta>(dta);
    d.drive = DRIVE_C + 1;
    d.attribute = f.attribute;
    d.time = f.time;
    d.date = f.date;
    d.size = f.size;
    std::memset(d.name, 0, sizeof d.name);
    // Copies at most one byte less than the field, so the zero set just before still ends the
    // name.
    std::memcpy(d.name, f.name.data(), std::min(f.name.size(), sizeof d.name - 1));
    return m.write_program_buffer(m.dos.dta, &d, sizeof d, "INT 21h AH=4Eh/4Fh find (the disk transfer area)");
}

// Shared start of the calls that take a handle in BX. On failure the DOS error is already set, so
// the caller just returns; on success `sft` is an occupied slot.
std::optional<uint16_t> handle_arg(machine& m, int& sft) {
    sft = dos_handle_file(m, m.reg(reg16::bx));
    if (sft < 0) {
        m.set_dos_error(DOS_INVALID_HANDLE);
        return std::nullopt;
    }
    return m.reg(reg16::bx);
}

// Console line input for AH=3Fh on CON: keys up to CR, echoed, then CR LF.
std::vector<uint8_t> read_console_line(machine& m) {
    std::vector<uint8_t> line;
    while (true) {
        auto key = key_wait(m, "INT 21h AH=3Fh read from the console");
        // A missing key ends the line with an empty result. A completed line holds at least CR LF,
        // and the caller asks m.failure() to learn whether the run has stopped.
        if (!key) return {};
        uint8_t k = *key;
        if (k == '\r') break;
        if (k == 0x08) {
            // A backspace removes the last character from both line and screen: step back,
            // overwrite with a space, step back again. On an empty line it does nothing, so the
            // text before the input stays.
            if (!line.empty()) {
                line.pop_back();
                const uint8_t erase[3] = {0x08, ' ', 0x08};
                console_write(m, erase, 3, false);
            }
            continue;
        }
        line.push_back(k);
        console_write(m, &k, 1, false);
    }
    const uint8_t crlf[2] = {'\r', '\n'};
    console_write(m, crlf, 2, false);
    // The line ending is part of the data and counts toward the length: typing "AB" and Enter
    // returns four bytes.
    line.push_back('\r');
    line.push_back('\n');
    return line;
}

// INT 21/3D - "OPEN" - OPEN EXISTING FILE
void handle_21_3d(machine& m) {
    std::string path = m.read_string(linear(m.reg(reg16::ds), m.reg(reg16::dx)), DOS_PATH_LIMIT);
    uint8_t access = m.al() & ACCESS_MASK;
    if (access > ACCESS_READ_WRITE) {
        m.set_dos_error(DOS_INVALID_ACCESS);
        return;
    }
    std::string full = dos_full_path(m, path);
    // An empty full path stands for another drive or a ".." above the root. It has to be caught
    // here, before device_base and host_path cut off the first two characters.
    if (full.empty()) {
        m.set_dos_error(DOS_PATH_NOT_FOUND);
        return;
    }
    std::unique_ptr<open_file> f = open_device(m, full);
    if (!f) {
        auto content = dos_read_whole_file(m, full, DOS_FILE_MAX);
        auto host = host_path(m, full);
        // A folder, a device or a pipe on the host is there but cannot be opened as a file.
        std::error_code ignored;
        if (!content && host && !std::filesystem::is_regular_file(*host, ignored)) {
            m.set_dos_error(DOS_ACCESS_DENIED);
            return;
        }
        if (!content) {
            // Chooses between "file not found" and "path not found" by looking up the parent. For
            // "C:\X.TXT" the parent is "C:", two characters long, which is the root and needs no
            // lookup.
            std::string dir = full.substr(0, full.rfind('\\'));
            bool dir_exists = dir.size() <= 2 || host_path(m, dir).has_value();
            m.set_dos_error(dir_exists ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND);
            return;
        }
        f = std::make_unique<open_file>();
        f->name = full;
        f->data = std::move(*content);
        f->writable = access != ACCESS_READ;
        // A placed file hides a host file of the same path, so no host path is recorded for it;
        // otherwise closing it after a write would overwrite that host file.
        if (!m.dos.placed_files.count(full)) f->host_path = host.value_or("");
    }
    f->references = 1;
    psp p = read_psp(m, m.dos.current_psp);
    // The lowest closed JFT entry becomes the handle, as DOS programs expect when they close a
    // standard handle and open a file in its place. It is found before a slot is taken, so that a
    // full JFT leaves no slot in use without a handle.
    size_t handle = 0;
    while (handle < JFT_SIZE && p.jft[handle] != JFT_CLOSED) ++handle;
    if (handle == JFT_SIZE) {
        m.set_dos_error(DOS_TOO_MANY_OPEN);
        return;
    }
    auto sft = new_file(m, std::move(f));
    if (!sft) {
        m.set_dos_error(DOS_TOO_MANY_OPEN);
        return;
    }
    p.jft[handle] = static_cast<uint8_t>(*sft);
    m.write_struct(linear(m.dos.current_psp, 0), p);
    m.set_reg(reg16::ax, static_cast<uint16_t>(handle));
    m.set_ok();
}

// INT 21/3E - "CLOSE" - CLOSE FILE
void handle_21_3e(machine& m) {
    int sft;
    auto handle = handle_arg(m, sft);
    if (!handle) return;
    psp p = read_psp(m, m.dos.current_psp);
    // The JFT entry is closed before the reference is given back, so no handle of this process
    // points at a slot that release may empty. Indexing is in range because handle_arg refuses
    // handles of JFT_SIZE and above.
    p.jft[*handle] = JFT_CLOSED;
    m.write_struct(linear(m.dos.current_psp, 0), p);
    release(m, sft);
    m.set_ok();
}

// INT 21/3F - "READ" - READ FROM FILE OR DEVICE
void handle_21_3f(machine& m) {
    int sft;
    if (!handle_arg(m, sft)) return;
    open_file& f = *m.dos.files[static_cast<size_t>(sft)];
    uint16_t wanted = m.reg(reg16::cx);
    uint32_t dest = linear(m.reg(reg16::ds), m.reg(reg16::dx));
    std::vector<uint8_t> got;
    if (f.console) {
        got = read_console_line(m);
        // A stopped run leaves here before any register or buffer is changed.
        if (!m.failure().empty()) return;
        // CX bounds what reaches the program's buffer, including the CR LF: with CX=3, "AB" and
        // Enter gives "AB" and CR.
        if (got.size() > wanted) got.resize(wanted);
    } else if (f.device) {
        got.resize(wanted);
        uint16_t n = f.device->read ? f.device->read(m, got.data(), wanted) : 0;
        // The device's own count is held to the size asked for, so the buffer cannot grow past CX.
        // A device without a read function gives zero bytes.
        got.resize(std::min(n, wanted));
    } else if (f.host_stdout) {
        m.set_dos_error(DOS_ACCESS_DENIED);
        // NUL and AUX fall through with nothing read, which the program sees as end of file: AX=0
        // and no error.
        return;
    } else if (!f.name.empty() && f.name != "NUL" && f.name != "AUX") {
        // A seek may have left the position past the end; nothing is left then, and the unsigned
        // subtraction must not wrap. With 100 bytes, position 90 and CX=50, ten bytes are read and
        // AX becomes 10.
        uint32_t left = f.position < f.data.size() ? static_cast<uint32_t>(f.data.size() - f.position) : 0;
        uint32_t n = std::min<uint32_t>(left, wanted);
        got.assign(f.data.begin() + f.position, f.data.begin() + f.position + n);
        m.dos.buffers.read(f.name, static_cast<uint32_t>(f.data.size()), f.position, wanted);
        f.position += n;
        m.stats.disk_bytes_read += n;
    }
    if (!m.write_program_buffer({m.reg(reg16::dx), m.reg(reg16::ds)}, got.data(), got.size(), "INT 21h AH=3Fh read"))
        return;
    // A read at the end of a file moves nothing (and the engine refuses an empty range).
    if (!got.empty()) m.code_changed(dest, dest + static_cast<uint32_t>(got.size()));
    m.set_reg(reg16::ax, static_cast<uint16_t>(got.size()));
    m.set_ok();
}

// INT 21/40 - "WRITE" - WRITE TO FILE OR DEVICE
void handle_21_40(machine& m) {
    uint16_t length = m.reg(reg16::cx);
    std::vector<uint8_t> data(length);
    // The data is copied out of machine memory first, because dos_write_handle takes a host
    // pointer; AH=02h and 09h pass it buffers of their own.
    m.read_memory(linear(m.reg(reg16::ds), m.reg(reg16::dx)), data.data(), length);
    auto written = dos_write_handle(m, m.reg(reg16::bx), data.data(), length);
    if (!written) return;
    m.set_reg(reg16::ax, *written);
    m.set_ok();
}

// INT 21/42 - "LSEEK" - SET CURRENT FILE POSITION
void handle_21_42(machine& m) {
    int sft;
    if (!handle_arg(m, sft)) return;
    open_file& f = *m.dos.files[static_cast<size_t>(sft)];
    // CX:DX is one signed 32-bit offset. FFFF:FFFEh is -2, so with AL=2 on a 100-byte file the new
    // position is 98. The sum is made in 64 bits so that a negative result can be seen and
    // refused.
    int64_t offset = static_cast<int32_t>((static_cast<uint32_t>(m.reg(reg16::cx)) << 16) | m.reg(reg16::dx));
    int64_t base = 0;
    switch (m.al()) {
    case 0: base = 0; break;
    case 1: base = f.position; break;
    case 2: base = static_cast<int64_t>(f.data.size()); break;
    default: m.set_dos_error(DOS_INVALID_FUNCTION); return;
    }
    // Devices and the redirected output have no position to set and answer zero with success. The
    // method in AL is checked earlier, so a wrong one fails for them too.
    if (is_character_device(f) || f.host_stdout) {
        m.set_reg(reg16::ax, 0);
        m.set_reg(reg16::dx, 0);
        m.set_ok();
        return;
    }
    int64_t pos = base + offset;
    if (pos < 0) {
        m.set_dos_error(DOS_INVALID_FUNCTION);
        return;
    }
    f.position = static_cast<uint32_t>(pos);
    m.set_reg(reg16::ax, static_cast<uint16_t>(f.position));
    m.set_reg(reg16::dx, static_cast<uint16_t>(f.position >> 16));
    m.set_ok();
}

// INT 21/4400 - IOCTL - GET DEVICE INFORMATION
void handle_21_4400(machine& m) {
    int sft;
    if (!handle_arg(m, sft)) return;
    uint16_t info = device_info(*m.dos.files[static_cast<size_t>(sft)]);
    m.set_reg(reg16::dx, info);
    m.set_reg(reg16::ax, info);
    m.set_ok();
}

// INT 21/4410 - IOCTL - QUERY GENERIC IOCTL CAPABILITY (HANDLE)
void handle_21_4410(machine& m) {
    int sft;
    if (!handle_arg(m, sft)) return;
    open_file& f = *m.dos.files[static_cast<size_t>(sft)];
    // CX carries the category and function being asked about, and the device decides. Plain files
    // and devices without a query function answer with an error, which tells the program the call
    // is not supported.
    if (f.device && f.device->ioctl_query && f.device->ioctl_query(m, m.reg(reg16::cx))) {
        m.set_ok();
        return;
    }
    m.set_dos_error(DOS_INVALID_FUNCTION);
}

// INT 21/44 - IOCTL
void handle_21_44(machine& m) {
    switch (m.al()) {
    case 0x00: handle_21_4400(m); return;
    case 0x10: handle_21_4410(m); return;
    default: m.unserved(0x21, "AH=44h IOCTL sub-function");
    }
}

// INT 21/4E - "FINDFIRST" - FIND FIRST MATCHING FILE
void handle_21_4e(machine& m) {
    std::string pattern = m.read_string(linear(m.reg(reg16::ds), m.reg(reg16::dx)), DOS_PATH_LIMIT);
    uint8_t attributes = static_cast<uint8_t>(m.reg(reg16::cx));
    uint32_t dta = linear(m.dos.dta);
    std::string full = dos_full_path(m, pattern);
    if (full.empty()) {
        m.set_dos_error(DOS_PATH_NOT_FOUND);
        return;
    }
    // dos_full_path always leaves a backslash, so the cut exists. "C:\*.TXT" gives dir "C:" and
    // name "*.TXT", which is why a dir of two characters means the root below.
    size_t cut = full.rfind('\\');
    std::string dir = full.substr(0, cut);
    std::string name = full.substr(cut + 1);
    std::vector<find_match> matches;
    std::string host_dir = m.config.dos.drive_c.value_or(".");
    if (dir.size() > 2) {
        // A folder exists when the host has it or when a placed file lies in it.
        auto host = host_path(m, dir);
        bool on_host = host && is_directory(*host);
        bool placed_inside = std::any_of(m.dos.placed_files.begin(), m.dos.placed_files.end(), [&](const auto& placed) {
            // The backslash is part of the comparison, so that "C:\AB" is not taken to exist
            // because of "C:\ABC\X.TXT".
            return placed.first.compare(0, dir.size() + 1, dir + "\\") == 0;
        });
        if (!on_host && !placed_inside) {
            m.set_dos_error(DOS_PATH_NOT_FOUND);
            return;
        }
        // An empty host folder marks a directory that exists through placed files alone; the host
        // scan is then skipped.
        host_dir = on_host ? *host : std::string();
    }
    if (DIR* d = host_dir.empty() ? nullptr : opendir(host_dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string entry = upper(e->d_name);
            bool dots = entry == "." || entry == "..";
            // The root of a DOS drive has no "." and ".." entries, although the host folder behind
            // it does.
            if (dots && dir.size() <= 2) continue;
            // Host names that do not fit 8.3 are left out instead of being shortened, so every
            // name found here can be passed back to open.
            if (!dos_is_short_name(entry) || !wildcard_match(entry, name)) continue;
            struct stat st {};
            if (stat((host_dir + "/" + e->d_name).c_str(), &st) != 0) continue;
            bool directory = S_ISDIR(st.st_mode);
            // Directories are listed when the program asks for them in CX; ordinary files are
            // listed whatever the attributes say.
            if (directory && !(attributes & ATTR_DIRECTORY)) continue;
            std::tm t{};
            localtime_r(&st.st_mtime, &t);
            find_match f;
            f.name = entry;
            f.attribute = directory ? ATTR_DIRECTORY : ATTR_ARCHIVE;
            f.size = directory ? 0 : static_cast<uint32_t>(st.st_size);
            f.time = dos_time(t);
            f.date = dos_date(t);
            matches.push_back(f);
        }
        closedir(d);
    }
    for (const auto& [placed, content] : m.dos.placed_files) {
        if (placed.substr(0, placed.rfind('\\')) != dir) continue;
        std::string entry = placed.substr(placed.rfind('\\') + 1);
        if (!wildcard_match(entry, name)) continue;
        // A name present both on the host and among the placed files is listed once.
        bool dup = std::any_of(matches.begin(), matches.end(), [&](const find_match& f) { return f.name == entry; });
        if (dup) continue;
        find_match f;
        f.name = entry;
        f.attribute = ATTR_ARCHIVE;
        f.size = static_cast<uint32_t>(content.size());
        matches.push_back(f);
    }
    // readdir gives no fixed order, so sorting by name keeps the results the same from host to
    // host.
    std::sort(matches.begin(), matches.end(), [](const find_match& a, const find_match& b) { return a.name < b.name; });
    find_dta d{};
    d.drive = DRIVE_C + 1;
    d.search_attributes = attributes;
    std::memset(d.pattern, '?', sizeof d.pattern);
    // The search header goes out before the matches are stored. give_match builds on these bytes,
    // and a DTA that cannot be written leaves an earlier search in place.
    if (!m.write_program_buffer(m.dos.dta, &d, sizeof d, "INT 21h AH=4Eh find first (the disk transfer area)")) return;
    // Replaces any search at the same DTA. A program that walks a tree with one DTA per level
    // keeps a separate list for each.
    m.dos.searches[dta] = std::move(matches);
    if (!give_match(m, dta)) {
        m.set_dos_error(DOS_NO_MORE_FILES);
        return;
    }
    m.set_ok();
}

// INT 21/4F - "FINDNEXT" - FIND NEXT MATCHING FILE
void handle_21_4f(machine& m) {
    if (!give_match(m, linear(m.dos.dta))) {
        m.set_dos_error(DOS_NO_MORE_FILES);
        return;
    }
    m.set_ok();
}

// INT 21/1A - SET DISK TRANSFER AREA ADDRESS
void handle_21_1a(machine& m) {
    m.dos.dta = {m.reg(reg16::dx), m.reg(reg16::ds)};
}

// INT 21/2F - GET DISK TRANSFER AREA ADDRESS
void handle_21_2f(machine& m) {
    m.set_reg(reg16::es, m.dos.dta.seg);
    m.set_reg(reg16::bx, m.dos.dta.off);
}

// INT 21/19 - GET CURRENT DEFAULT DRIVE
void handle_21_19(machine& m) { m.set_al(DRIVE_C); }

// INT 21/0E - SELECT DEFAULT DRIVE
void handle_21_0e(machine& m) {
    // Only C: exists; the answer is the number of drive letters.
    m.set_al(3);
}

// INT 21/47 - "CWD" - GET CURRENT DIRECTORY
void handle_21_47(machine& m) {
    uint8_t drive = static_cast<uint8_t>(m.reg(reg16::dx));
    // DL is 0 for the default drive or 1 for A:, so C: is 3 here, while AH=19h counts from 0 and
    // answers 2.
    if (drive != 0 && drive != DRIVE_C + 1) {
        m.set_dos_error(DOS_INVALID_DRIVE);
        return;
    }
    // DOS returns the directory without drive or leading backslash: "\GAMES\X" becomes "GAMES\X",
    // and the root an empty string, of which just the ending zero is written.
    std::string dir = m.dos.current_dir.substr(1);
    if (!m.write_program_buffer({m.reg(reg16::si), m.reg(reg16::ds)}, dir.c_str(), dir.size() + 1,
                                "INT 21h AH=47h get current directory"))
        return;
    m.set_reg(reg16::ax, 0x0100);
    m.set_ok();
}

// INT 21/3B - "CHDIR" - SET CURRENT DIRECTORY
void handle_21_3b(machine& m) {
    std::string full = dos_full_path(m, m.read_string(linear(m.reg(reg16::ds), m.reg(reg16::dx)), DOS_PATH_LIMIT));
    auto host = full.empty() ? std::nullopt : host_path(m, full);
    if (!host || !is_directory(*host)) {
        m.set_dos_error(DOS_PATH_NOT_FOUND);
        return;
    }
    // Kept without the drive but with its leading backslash, "\" for the root. dos_full_path and
    // AH=47h depend on that form.
    m.dos.current_dir = full.substr(2);
    m.set_ok();
}

}  // namespace

std::string dos_full_path(const machine& m, const std::string& given) {
    std::string path = upper(given);
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'C') return "";
        path = path.substr(2);
    }
    std::vector<std::string> parts;
    // Without a leading separator the path starts from the current directory, also after a drive
    // letter. In "\GAMES", "C:SAVE\..\A.DAT" becomes "C:\GAMES\A.DAT".
    if (path.empty() || (path[0] != '\\' && path[0] != '/')) parts = split_path(m.dos.current_dir);
    for (const std::string& part : split_path(path)) {
        if (part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return "";
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full = "C:";
    for (const std::string& part : parts) full += "\\" + part;
    // Only the root ends in a backslash, so callers can cut at the last one in either case.
    if (parts.empty()) full += "\\";
    return full;
}

std::optional<std::vector<uint8_t>> dos_read_whole_file(machine& m, const std::string& dos_path, size_t limit) {
    // The lookup is by exact text, so `dos_path` must come from dos_full_path. The result is a
    // copy, and writes to an open file do not change the placed one.
    auto placed = m.dos.placed_files.find(dos_path);
    if (placed != m.dos.placed_files.end()) return placed->second;
    auto host = host_path(m, dos_path);
    if (!host) return std::nullopt;
    return read_host_file(*host, limit);
}

int dos_handle_file(machine& m, uint16_t handle) {
    if (handle >= JFT_SIZE) return -1;
    // The JFT lies in program memory and the program may have changed it, so it is read afresh on
    // each call and its byte is checked against the table before use.
    psp p = read_psp(m, m.dos.current_psp);
    uint8_t sft = p.jft[handle];
    if (sft == JFT_CLOSED || sft >= m.dos.files.size() || !m.dos.files[sft]) return -1;
    return sft;
}

void dos_close_all(machine& m, uint16_t psp_seg) {
    psp p = read_psp(m, psp_seg);
    // Gives back one reference per entry, so two handles on one slot count twice, matching
    // dos_inherit_handles. Files a parent still holds stay open.
    for (uint8_t& sft : p.jft) {
        if (sft != JFT_CLOSED && sft < m.dos.files.size() && m.dos.files[sft]) release(m, sft);
        sft = JFT_CLOSED;
    }
    m.write_struct(linear(psp_seg, 0), p);
}

void dos_inherit_handles(machine& m, const uint8_t* jft) {
    // Works entry by entry, not slot by slot: a JFT with handles 0, 1 and 2 on one console slot
    // adds three references, which the child's dos_close_all takes away again.
    for (size_t i = 0; i < JFT_SIZE; ++i)
        if (jft[i] != JFT_CLOSED && jft[i] < m.dos.files.size() && m.dos.files[jft[i]]) ++m.dos.files[jft[i]]->references;
}

std::optional<uint16_t> dos_write_handle(machine& m, uint16_t handle, const uint8_t* data, uint16_t length) {
    int sft = dos_handle_file(m, handle);
    if (sft < 0) {
        m.set_dos_error(DOS_INVALID_HANDLE);
        return std::nullopt;
    }
    // Counted before the kind of file is known, so a write refused below for lack of access is in
    // the statistics too.
    auto& counts = m.stats.dos_writes[handle];
    ++counts.first;
    counts.second += length;
    open_file& f = *m.dos.files[static_cast<size_t>(sft)];
    if (f.console) {
        // The handle number picks the error stream, because handles 0 and 2 share one console slot
        // and the slot cannot tell them apart.
        console_write(m, data, length, handle == STDERR_HANDLE_NUMBER);
        return length;
    }
    if (f.host_stdout) {
        std::fwrite(data, 1, length, f.stream);
        // A file on C: to the program, so its sectors pass through the buffers as any file's.
        m.dos.buffers.write(f.name, f.position, length);
        f.position += length;
        return length;
    }
    if (f.device) return f.device->write ? f.device->write(m, data, length) : length;
    if (f.name == "NUL" || f.name == "AUX") return length;
    if (!f.writable) {
        m.set_dos_error(DOS_ACCESS_DENIED);
        return std::nullopt;
    }
    // A write of zero bytes sets the file size to the position, as DOS does: at position 10 a
    // 100-byte file is cut to 10 bytes, and a 4-byte file grows to 10 with zeros.
    if (length == 0) {
        f.data.resize(f.position);
    } else {
        m.dos.buffers.write(f.name, f.position, length);
        // A write past the end fills the gap with zeros: 4 bytes of data, position 10 and length 2
        // give 12 bytes, with bytes 4 to 9 zero.
        if (f.data.size() < f.position + length) f.data.resize(f.position + length);
        std::memcpy(f.data.data() + f.position, data, length);
        f.position += length;
    }
    f.dirty = true;
    return length;
}

void dos_files_init(machine& m) {
    m.dos.files.clear();
    auto con = console_file();
    // The slots are pushed in a fixed order, since the standard handles refer to them by number.
    // The counts must equal the handles that use each slot, or an early close would empty it for
    // the others.
    con->references = 2;
    m.dos.files.push_back(std::move(con));                        // 0: CON for handles 0 and 2
    auto aux = std::make_unique<open_file>();
    aux->name = "AUX";
    aux->references = 1;
    m.dos.files.push_back(std::move(aux));                        // 1: AUX
    auto prn = std::make_unique<open_file>();
    prn->name = "PRN";
    prn->device = m.find_char_device("PRN");
    prn->references = 1;
    m.dos.files.push_back(std::move(prn));                        // 2: PRN
    if (m.config.stdout_file) {
        auto out = std::make_unique<open_file>();
        out->name = "STDOUT";
        out->host_stdout = true;
        out->writable = true;
        out->references = 1;
        out->stream = std::fopen(m.config.stdout_file->c_str(), "wb");
        if (!out->stream) m.fail("cannot create the --stdout-file " + *m.config.stdout_file);
        m.dos.files.push_back(std::move(out));                    // 3: the redirected standard output
    } else {
        // Without redirection handle 1 shares the console slot, making three references.
        ++m.dos.files[0]->references;
    }
}

// Entries not set here or by another area stay null, and int21 reports a call to them as unserved.
void register_dos_files(dos_table& table) {
    table[0x0E] = handle_21_0e;
    table[0x19] = handle_21_19;
    table[0x1A] = handle_21_1a;
    table[0x2F] = handle_21_2f;
    table[0x3B] = handle_21_3b;
    table[0x3D] = handle_21_3d;
    table[0x3E] = handle_21_3e;
    table[0x3F] = handle_21_3f;
    table[0x40] = handle_21_40;
    table[0x42] = handle_21_42;
    table[0x44] = handle_21_44;
    table[0x47] = handle_21_47;
    table[0x4E] = handle_21_4e;
    table[0x4F] = handle_21_4f;
}

}  // namespace pcsim
