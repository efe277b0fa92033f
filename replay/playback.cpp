#include "replay/playback.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/stat.h>

namespace quorvane {

std::optional<ScriptFault> loadScript(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return ScriptFault{0, std::strerror(EISDIR)};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return ScriptFault{0, std::strerror(errno)};
    Simulator sim;
    return playReplay(file, sim).fault;
}

Playback::Playback(const std::string& path) : file_(path, std::ios::binary), reader_(file_) {
    sim.replayBounds = true;
}

bool Playback::step() {
    std::ostream nowhere(nullptr); // a replay's dumps are for --verify, not for the window
    try {
        for (;;) {
            if (ticksLeft_ > 0) {
                --ticksLeft_;
                sim.execute("tick", nowhere);
                return true;
            }
            if (ended_ || !reader_.next())
                break;
            if (reader_.longer() && !reader_.comment())
                break; // loadScript refused it: the file has changed
            reader_.readRest();
            if (reader_.unended())
                break; // cut in the middle of writing: left out
            const std::string& line = reader_.line();
            const std::vector<std::string> words = scriptWords(line);
            if (!words.empty() && words[0] == "tick" && words.size() <= 2) {
                ticksLeft_ = words.size() == 2 ? parseNumber(words[1], false) : 1;
                if (ticksLeft_ > maxReplayTicksPerSecond)
                    break; // likewise
            } else {
                const Screen before = sim.screens.st.screen;
                sim.execute(line, nowhere);
                const Screen after = sim.screens.st.screen;
                // Into a battle but from its pause: a round begun.
                if (after == Screen::battle && before != Screen::battle && before != Screen::paused)
                    ++roundsBegun_;
            }
        }
    } catch (const SimError&) {
        // loadScript ran the same lines without a fault; should one come all the same (the
        // file changed meanwhile), the playback ends there.
    }
    ended_ = true;
    return false;
}

bool Playback::skipRound() {
    const long long begun = roundsBegun_;
    const auto playing = [this] {
        const Screen screen = sim.screens.st.screen;
        return screen == Screen::battle || screen == Screen::paused;
    };
    if (playing()) {
        // The rest of the round, unseen and unheard.
        ScreenDrawing* drawing = sim.host.drawing;
        SoundCues* sound = sim.host.sound;
        sim.host.drawing = nullptr;
        sim.host.sound = nullptr;
        while (roundsBegun_ == begun && playing() && step()) {
        }
        sim.host.drawing = drawing;
        sim.host.sound = sound;
        // The picture as the state now stands, unless the next round draws it anew.
        const Screen screen = sim.screens.st.screen;
        if (drawing && (screen == Screen::menu || screen == Screen::help)) {
            drawing->drawMenuOrHelp();
        } else if (drawing && (screen != Screen::roundOver || ended_)) {
            drawing->drawHeader();
            drawing->composeFrame();
            if (screen == Screen::paused)
                drawing->drawPauseBand();
        }
    }
    while (roundsBegun_ == begun && step()) {
    }
    return !ended_;
}

} // namespace quorvane
