// make_namebook: writes NAMEBOOK.DAT from a pci.ids and a usb.ids file.
#include <fstream>
#include <iostream>
#include <string>

#include "lookups/book_layout.h"
#include "lookups/tools/namebook_builder.h"

namespace {

constexpr char USAGE[] = "usage: make_namebook --pci PCI.IDS --usb USB.IDS --output NAMEBOOK.DAT\n";

int fail(const std::string& message) {
    std::cerr << "make_namebook: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pci, usb, output;
    // Options come as pairs of name and value, and the bound keeps argv[i + 1] inside the
    // arguments: argc 7 gives i = 1, 3 and 5. A repeated option keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--pci") pci = argv[i + 1];
        else if (option == "--usb") usb = argv[i + 1];
        else if (option == "--output") output = argv[i + 1];
        else return fail("unknown option " + option + "\n" + USAGE);
    }
    // An even argc means a last argument without its partner, which the loop above never looks at.
    if (argc % 2 == 0 || pci.empty() || usb.empty() || output.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    std::vector<namebook_builder::vendor_entry> entries;
    for (auto [path, bus] : {std::pair{pci, bus_pci}, std::pair{usb, bus_usb}}) {
        std::ifstream in(path);
        if (!in) return fail("cannot read " + path);
        auto list = namebook_builder::read_vendor_list(in, bus);
        // A readable file without a single vendor line is refused, so that a wrong file does not
        // quietly give a book that lacks one bus.
        if (list.empty()) return fail(path + " lists no vendor");
        entries.insert(entries.end(), list.begin(), list.end());
    }
    try {
        // Sorting is left to build_book; the entries arrive here as PCI, then USB, each in file
        // order.
        auto book = namebook_builder::build_book(entries);
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(book.data()), static_cast<std::streamsize>(book.size()));
        if (!out.flush()) return fail("cannot write " + output);
    } catch (const std::runtime_error& e) {
        return fail(e.what());
    }
    return 0;
}
