/*
 * Command-line entry for the simulator: it accepts at most one script path, falls back to standard
 * input, and returns Simulator::run's result as the exit code.
 */
#include "sim.h"
#include "sim_pictures.h"

#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0))) {
        std::cerr << "usage: quorvane-sim [FILE]\n"
                     "Replays a script of key presses, ticks and clock seconds and prints the "
                     "game's state at every 'dump'.\n";
        // More than one argument is a usage error with exit code 2, while --help prints the same
        // text and exits 0.
        return argc > 2 ? 2 : 0;
    }
    std::ios::sync_with_stdio(false);
    quorvane::Simulator sim;
    // SimPictures is built on the simulator before any script runs and lives until main returns.
    quorvane::SimPictures pictures(sim);
    if (argc == 2) {
        std::ifstream file(argv[1]);
        if (!file) {
            std::cerr << "quorvane-sim: cannot open " << argv[1] << ": " << std::strerror(errno)
                      << '\n';
            return 2;
        }
        return sim.run(file, std::cout, std::cerr);
    }
    return sim.run(std::cin, std::cout, std::cerr);
}
