/*
 * Parses the command line and takes one of two paths: --verify FILE replays a recorded match
 * through verifyReplay, and otherwise a Simulator with a SimPictures attached runs a script from
 * FILE or from standard input. The SimPictures is built before any script line runs, so its
 * drawing sink and the `shot` command are in place from the first line, and --shots only sets its
 * folder. The exit status is the one the chosen path returns, or 2 for a bad command line or a
 * file that cannot be opened.
 */
#include "replay/simulator.h"
#include "sim/sim_pictures.h"
#include "replay/verify.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace {

constexpr const char* usage =
    "usage: quorvane-sim [--shots DIR] [FILE]\n"
    "       quorvane-sim --verify FILE\n"
    "Replays a script of key presses, players' input records, ticks and clock seconds and prints "
    "the game's state at "
    "every 'dump'. Its 'shot NAME' lines write pictures into DIR, and nowhere else; without "
    "--shots they are refused.\n"
    "With --verify, replays a recorded match and compares the final state with the one "
    "recorded in it: 0 when they are the same, 1 when not (or when the replay was cut short), "
    "2 when the file has a fault.\n";

// Opens a script file; a directory opens as a stream but reads as nothing, so it is refused
// rather than reported as an empty script run to its end.
bool openScript(const char* path, std::ifstream& file) {
    struct stat info {};
    file.open(path);
    if (!file || (::stat(path, &info) == 0 && S_ISDIR(info.st_mode))) {
        // When the stream did open, only the directory check can have failed, so EISDIR is
        // reported; otherwise errno is the one left by the failed open.
        const int reason = file ? EISDIR : errno;
        std::cerr << "quorvane-sim: cannot open " << path << ": " << std::strerror(reason) << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool verify = argc >= 2 && std::strcmp(argv[1], "--verify") == 0;
    const bool shots = argc >= 2 && std::strcmp(argv[1], "--shots") == 0;
    if ((verify && argc != 3) || (!verify && !shots && argc > 2) ||
        (argc == 2 && std::strcmp(argv[1], "--help") == 0)) {
        std::cerr << usage;
        // This exits 0 only for a lone --help, because a lone non-verify word reaches here only
        // when it is --help; a malformed --verify or extra words exit 2.
        return argc == 2 && !verify ? 0 : 2;
    }
    std::ios::sync_with_stdio(false);
    if (verify) {
        std::ifstream file;
        if (!openScript(argv[2], file))
            return 2;
        return quorvane::verifyReplay(file, argv[2], std::cout, std::cerr);
    }
    quorvane::Simulator sim;
    quorvane::SimPictures pictures(sim);
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "--shots") == 0) {
        struct stat info {};
        // --shots needs its folder and allows at most one script after it: argc 3 is `--shots
        // DIR`, argc 4 adds FILE, and argc 2 or 5 is refused.
        if (next + 1 >= argc || argc > next + 3) {
            std::cerr << usage;
            return 2;
        }
        const char* folder = argv[next + 1];
        // Cleared so that a stat which succeeds on something other than a directory, and so leaves
        // errno at 0, is reported as ENOTDIR rather than as a stale code.
        errno = 0;
        if (::stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
            const int reason = errno != 0 ? errno : ENOTDIR;
            std::cerr << "quorvane-sim: cannot write shots into " << folder << ": "
                      << std::strerror(reason) << '\n';
            return 2;
        }
        pictures.shotFolder = folder;
        next += 2;
    }
    if (next < argc) {
        std::ifstream file;
        if (!openScript(argv[next], file))
            return 2;
        return sim.run(file, std::cout, std::cerr);
    }
    return sim.run(std::cin, std::cout, std::cerr);
}
