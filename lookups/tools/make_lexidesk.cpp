// make_lexidesk: writes LEXIDESK.DAT from LEXIDESK's tables.
#include <fstream>
#include <iostream>
#include <string>

#include "lookups/tools/desk_builder.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--output") {
        std::cerr << "usage: make_lexidesk --output LEXIDESK.DAT\n";
        return 2;
    }
    try {
        // Built before the output is opened, so tables that build_desk refuses leave an existing
        // file as it was.
        auto desk = desk_builder::build_shipped_desk();
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(desk.data()), static_cast<std::streamsize>(desk.size()));
        // A failed open or write leaves the stream in its failed state, so this one test after the
        // flush covers both.
        if (!out.flush()) {
            std::cerr << "make_lexidesk: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "make_lexidesk: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
