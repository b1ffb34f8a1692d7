// The host stand-ins the lookup programs need beyond the shared fakes: file positioning, a name.
#include <algorithm>

#include "lookups/dos_file.h"
#include "tests/unit/fakes/fake_platform.h"

// check_parent_shell shares its file with stamp_own_name, which wants a program name.
extern const char program_name[] = "LOOKUPS";

int dos_lseek(uint16_t handle, uint32_t offset, uint8_t origin, uint32_t* position) {
    auto file = fake.open_files.find(handle);
    if (file == fake.open_files.end()) return 0;
    uint32_t size = static_cast<uint32_t>(fake.files[file->second.name].size());
    if (origin == SEEK_FROM_START) file->second.position = offset;
    else if (origin == SEEK_FROM_END) file->second.position = size + offset;
    else return 0;
    *position = file->second.position;
    return 1;
}
