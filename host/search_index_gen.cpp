// Writes the compiled-in search index (host/search_index.h) from the records the library gives:
//
//     kelvoran_search_index_gen OUTPUT
//
// Built with host/search_index_none.cpp, so that it always indexes the records itself.
#include <fstream>
#include <iostream>

#include "host/ranked_search.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kelvoran_search_index_gen OUTPUT\n";
        return 2;
    }
    const kelvoran::host::RankedSearch search;
    std::ofstream out(argv[1], std::ios::binary);
    out << search.CompiledIndexSource();
    return out ? 0 : 1;
}
