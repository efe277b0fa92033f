// quorvane: the game. Parses the command line, chooses the mode and runs the app.
#include "app/app.h"
#include "app/local_match_mode.h"
#include "app/notices.h"
#include "app/online_mode.h"
#include "app/options.h"
#include "app/replay_mode.h"
#include "app/watch_mode.h"
#include "platform/question_box.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    using namespace quorvane::app;
    // A write to a closed pipe (standard error read by `| true`, say) fails with EPIPE and is
    // never fatal. Programs the game starts get every signal at its default again
    // (child_process.h).
    std::signal(SIGPIPE, SIG_IGN);
    const std::string program = argc > 0 && argv[0] ? argv[0] : "quorvane";
    const Options options =
        parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (options.action) {
    case Options::Action::help:
        std::cout << usageText(program);
        return 0;
    case Options::Action::version:
        std::cout << versionText << '\n';
        return 0;
    case Options::Action::error:
        std::cerr << program << ": " << options.error << '\n' << usageText(program);
        return 2;
    case Options::Action::askYesNo: {
        // The update check's question, in a process of its own. The box's toolkit keeps
        // some memory to the end; this short process has nothing to tidy, so it ends at once.
        const int status = runQuestionBox(STDIN_FILENO);
        std::fflush(nullptr);
        _exit(status);
    }
    case Options::Action::tell: {
        // A message of the game's (the sounds could not be prepared), likewise.
        const int status = runMessageBox(STDIN_FILENO);
        std::fflush(nullptr);
        _exit(status);
    }
    case Options::Action::play:
        break;
    }
    // The settings: problems are told once, here; a file that cannot be read is played
    // around with the defaults and never written.
    quorvane::settings::SettingsFile settingsFile(
        quorvane::settings::settingsPathFromEnvironment());
    const quorvane::settings::Loaded loaded = settingsFile.load();
    for (const std::string& problem : loaded.problems)
        std::cerr << "quorvane: " << problem << '\n';
    ModeChoice home;
    std::unique_ptr<quorvane::Playback> playback;
    if (!options.replay.empty()) {
        // The whole replay is played headlessly first: a fault is told before the window
        // opens.
        if (const auto fault = quorvane::loadScript(options.replay)) {
            std::cerr << program << ": " << options.replay;
            if (fault->line > 0)
                std::cerr << ": line " << fault->line;
            std::cerr << ": " << fault->what << '\n';
            return 2;
        }
        playback = std::make_unique<quorvane::Playback>(options.replay);
        home.kind = ModeChoice::Kind::replay;
        home.replay = options.replay;
    } else if (options.online == Options::Online::watch) {
        home.kind = ModeChoice::Kind::watch;
        home.endpoint = options.endpoint;
    } else if (options.online != Options::Online::none) {
        home.kind = ModeChoice::Kind::online;
        home.hosting = options.online == Options::Online::host;
        home.endpoint = options.endpoint;
    }
    // The one place that knows the modes by name.
    const ModeMaker makeMode = [&](ModeHost& host,
                                   const ModeChoice& choice) -> std::unique_ptr<Mode> {
        switch (choice.kind) {
        case ModeChoice::Kind::replay:
            if (!playback) {
                // One chosen on the menu: the same check, said on the picture.
                if (const auto fault = quorvane::loadScript(choice.replay)) {
                    std::string line = choice.replay;
                    if (fault->line > 0)
                        line += ": line " + std::to_string(fault->line);
                    line += ": " + fault->what;
                    host.err() << "quorvane: " << line << std::endl;
                    host.notify(host.words()(quorvane::Word::noticeReplayUnreadable));
                    return nullptr;
                }
                playback = std::make_unique<quorvane::Playback>(choice.replay);
            }
            return std::make_unique<ReplayMode>(host, choice.replay, std::move(playback));
        case ModeChoice::Kind::online:
            return std::make_unique<OnlineMode>(host, choice.hosting, choice.endpoint,
                                                choice.recentEntry);
        case ModeChoice::Kind::watch:
            return std::make_unique<WatchMode>(host, choice.endpoint);
        case ModeChoice::Kind::local:
            break;
        }
        return std::make_unique<LocalMatchMode>(host);
    };
    App app(options, loaded.settings, &settingsFile, std::cerr, makeMode, home);
    // Said on the picture too, at its first showing, in the game's language.
    if (const auto notice = settingsNotice(loaded, app.words()))
        app.notify(*notice);
    return app.run();
}
