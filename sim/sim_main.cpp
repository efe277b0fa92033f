#include "sim.h"
#include "sim_pictures.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0))) {
        std::cerr << "usage: quorvane-sim [FILE]\n"
                     "Replays a script of key presses, ticks and clock seconds and prints the "
                     "game's state at every 'dump'.\n";
        return argc > 2 ? 2 : 0;
    }
    std::ios::sync_with_stdio(false);
    quorvane::Simulator sim;
    quorvane::SimPictures pictures(sim);
    if (argc == 2) {
        // A directory opens as a stream but reads as nothing: refuse it rather than report
        // an empty script as a complete run.
        struct stat info {};
        std::ifstream file(argv[1]);
        if (!file || (::stat(argv[1], &info) == 0 && S_ISDIR(info.st_mode))) {
            const int reason = file ? EISDIR : errno;
            std::cerr << "quorvane-sim: cannot open " << argv[1] << ": " << std::strerror(reason)
                      << '\n';
            return 2;
        }
        return sim.run(file, std::cout, std::cerr);
    }
    return sim.run(std::cin, std::cout, std::cerr);
}
