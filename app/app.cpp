#include "app/app.h"

#include "app/chosen_language.h"

#include "assets/assets.h"
#include "platform/bitmap.h"
#include "platform/sound.h"
#include "presentation/pictures.h"

#include <cstdlib>
#include <exception>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::app {

namespace {

TimerSchedule::time_point steadyNow() {
    return TimerSchedule::clock::now();
}

// The settings with the command line's opponent over them (--computer LEVEL, --computer off).
settings::Settings withCommandLine(settings::Settings settings, const Options& options) {
    if (options.computer) {
        settings.computerLevel = *options.computer;
        settings.computerPlays = true;
    } else if (options.computerOff) {
        settings.computerPlays = false;
    }
    return settings;
}

} // namespace

App::App(const Options& options, const settings::Settings& settings,
         settings::SettingsFile* settingsFile, std::ostream& err, ModeMaker makeMode,
         const ModeChoice& home)
    : options_(options), settings_(withCommandLine(settings, options)),
      language_(chosenLanguage(settings)), err_(err), writer_(settingsFile, err),
      log_(std::getenv("QUORVANE_TICK_LOG")), timers_(windowTimers(steadyNow)),
      makeMode_(std::move(makeMode)), home_(makeMode_(*this, home)),
      painter_(home_->picture(), decodeBitmap),
      window_(painter_.image, mainThread_, *this, err, [this](const char* what) { mark(what); }) {
    log_.write("start");
    painter_.present = [this] { presentPicture(); };
    deadline_.next = [this]() -> std::optional<TimerSchedule::time_point> {
        std::optional<TimerSchedule::time_point> next = notices_.endsAt();
        if (const LoopDeadline* own = mode().deadline())
            if (const auto due = own->next())
                next = next ? std::min(*next, *due) : *due;
        return next;
    };
    deadline_.run = [this] {
        const TimerSchedule::time_point now = steadyNow();
        if (const LoopDeadline* own = mode().deadline())
            if (const auto due = own->next(); due && *due <= now)
                own->run();
        afterEvent();
        if (notices_.expire(now) && window_.shown())
            presentPicture();
    };
    // The pictures' words in the same language as the caption's and the boxes'.
    painter_.setLanguage(language_);
    for (const std::string& line : input_.bind(settings_.keys))
        err_ << "quorvane: settings: " << line << std::endl;
    // Two players or the computer: the command line's choice (already in the settings the
    // home was made with, so its menu opens on it), else the one last made; a new choice is
    // saved after the first picture.
    opponentToSave_ = settings_.computerLevel != settings.computerLevel ||
                      settings_.computerPlays != settings.computerPlays;
    home_->begin();
}

App::~App() {
    closeAll();
}

int App::run() {
    // The timers exist with the window; only the start-up timer is on at creation.
    timers_.setEnabled(TimerId::startup, true);
    // Every picture is decoded on a thread of its own while the window opens: each takes a
    // few milliseconds of the start, and neither needs the other (decoding never touches the
    // video).
    std::exception_ptr pictureFailure;
    const WindowStart start{applicationName,
                            caption(),
                            options_.scale ? options_.scale : settings_.scale,
                            maxScale,
                            settings_.fullscreen,
                            settings_.fit == settings::WindowFit::whole ? FitMode::whole
                                                                        : FitMode::sharp};
    const bool opened = window_.open(start, [this, &pictureFailure] {
        try {
            painter_.loadPictures();
            textFont_ = TextFont::load([](std::string_view name) { return assets::find(name); },
                                       decodeBitmap);
        } catch (const PictureError&) {
            pictureFailure = std::current_exception();
        }
    });
    // The command line's scale is remembered for the next start (written after the first
    // picture: a write that reaches the disk takes its time).
    if (options_.scale && settings_.scale != window_.scale()) {
        settings_.scale = window_.scale();
        scaleToSave_ = true;
    }
    if (!opened)
        return 1;
    log_.write("window");
    if (pictureFailure) {
        try {
            std::rethrow_exception(pictureFailure);
        } catch (const PictureError& e) {
            err_ << "quorvane: " << e.what() << std::endl;
            return 1;
        }
    }
    log_.write("created");

    // The window shows with its first picture, the menu, which the start-up timer draws in
    // the loop's first pass (present shows the window).
    running_ = true;
    runEventLoop(
        timers_, window_.events(), [this] { return running_; },
        [this](TimerId timer) { fire(timer); }, &deadline_);
    // The window closed or a signal came: the window goes at once, whatever is left to do
    // (a match's replay, a farewell owed online).
    window_.destroy();
    if (visit_)
        visit_->finish();
    exitStatus_ = home_->finish();
    closeAll();
    return exitStatus_;
}

void App::closeAll() {
    if (closed_)
        return;
    closed_ = true;
    // The window goes first: what is left to do is the process's own, never the player's
    // to wait for.
    window_.destroy();
    log_.write("update stopped");
    window_.closePads();
    if (soundBox_)
        soundBox_->stop();
    log_.write("boxes stopped");
    sound::shutdownSounds();
    log_.write("sound stopped");
    window_.quit();
    log_.write("end");
}

void App::fire(TimerId timer) {
    if (timer == TimerId::gameTick)
        log_.write("tick");
    else if (timer == TimerId::roundClock)
        log_.write("second");
    mode().timerFired(timer);
    afterEvent();
}

void App::keyEvent(const KeyEvent& key) {
    mode().key(input_.translate(key));
    afterEvent();
}

void App::textTyped(const std::string& text) {
    mode().text(text);
    afterEvent();
}

void App::focusLost() {
    mode().focusLost();
    afterEvent();
}

void App::padScreenKey(std::uint16_t key) {
    mode().padScreenKey(key);
    afterEvent();
}

void App::padControl(int player, Control control, bool down) {
    mode().padControl(player, control, down);
    afterEvent();
}

void App::padUnplugged(int player) {
    mode().padUnplugged(player);
    afterEvent();
}

void App::post(std::function<void()> work) {
    mainThread_.post([this, work = std::move(work)] {
        work();
        afterEvent();
    });
}

void App::quit() {
    if (visit_)
        leaving_ = true;
    else
        running_ = false;
}

void App::afterEvent() {
    if (!running_)
        return;
    if (leaving_)
        endVisit();
    if (toVisit_) {
        const ModeChoice choice = std::move(*toVisit_);
        toVisit_.reset();
        if (!visit_)
            beginVisit(choice);
    }
}

void App::beginVisit(const ModeChoice& choice) {
    std::unique_ptr<Mode> next = makeMode_(*this, choice);
    if (!next)
        return;
    log_.write("visit");
    visit_ = std::move(next);
    modeStarted_ = false;
    painter_.follow(visit_->picture());
    visit_->begin();
    // Its first picture comes with the start-up timer, as at the program's start.
    timers_.setEnabled(TimerId::startup, true);
    captionChanged();
}

void App::endVisit() {
    leaving_ = false;
    if (!visit_)
        return;
    visit_->finish();
    for (const TimerId timer : {TimerId::startup, TimerId::gameTick, TimerId::roundClock})
        timers_.setEnabled(timer, false);
    timers_.setInterval(TimerId::gameTick, gameTickInterval);
    visit_.reset();
    log_.write("home");
    painter_.follow(home_->picture());
    painter_.showWaiting(false);
    modeStarted_ = true;
    home_->resumed();
    captionChanged();
}

void App::finishStartup() {
    switchTimer(TimerId::startup, false);
    drawMenuOrHelp();
    prepareSounds();
}

void App::drawMenuOrHelp() {
    painter_.drawMenuOrHelp();
    if (!menuShown_) {
        menuShown_ = true;
        log_.write("menu");
        afterFirstPicture();
    } else if (!modeStarted_) {
        modeStarted_ = true;
        mode().started();
    }
}

void App::afterFirstPicture() {
    window_.keepScreenSaverOff();
    if (scaleToSave_) {
        scaleToSave_ = false;
        writer_.saveScale(window_.scale());
    }
    if (opponentToSave_) {
        opponentToSave_ = false;
        if (options_.computer)
            writer_.saveComputerLevel(settings_.computerLevel);
        writer_.saveComputerPlays(settings_.computerPlays);
    }
    modeStarted_ = true;
    mode().started();
}

void App::playCue(Cue cue) {
    sound::playCue(static_cast<int>(cue));
}

void App::prepareSounds() {
    // After the first menu picture: the sounds, then the pads; neither holds up the picture.
    if (soundsPrepared_)
        return;
    soundsPrepared_ = true;
    sound::setVolume(settings_.volume, settings_.mute);
    sound::prepareSounds([this](const sound::Failure& failure) { soundFailed(failure); });
    window_.openPads(*this, settings_.pads, [this](const PadNews& news) {
        err_ << "quorvane: " << news.line() << std::endl;
        switch (news.kind) {
        case PadNews::Kind::plays:
            notify(words()(Word::noticePadPlays, {news.name, std::to_string(news.player)}));
            break;
        case PadNews::Kind::waits:
            notify(words()(Word::noticePadWaits, {news.name}));
            break;
        case PadNews::Kind::unplugged:
            notify(words()(Word::noticePadUnplugged, {news.name}));
            break;
        }
    });
}

bool App::windowKey(const KeyInput& input) {
    // A held one does not repeat.
    switch (input.windowKey) {
    case WindowKey::none:
        return false;
    case WindowKey::fullscreen:
        if (!input.repeat)
            toggleFullscreen();
        return true;
    case WindowKey::mute:
        if (!input.repeat)
            toggleMute();
        return true;
    }
    return false;
}

void App::notify(std::string text) {
    notices_.show(std::move(text), steadyNow());
    // Before the first picture the notice waits for it; after, it shows at once.
    if (window_.shown())
        presentPicture();
}

void App::overlayChanged() {
    if (window_.shown())
        presentPicture();
}

void App::presentPicture() {
    const std::string* text = notices_.shown(steadyNow());
    const bool overlay = mode().hasOverlay();
    if (!text && !overlay) {
        window_.present(painter_.image);
        return;
    }
    noticed_ = painter_.image;
    if (overlay)
        mode().drawOverlay(noticed_, overlayArt());
    if (text)
        drawNotice(noticed_, textFont_, *text);
    window_.present(noticed_);
}

OverlayArt App::overlayArt() {
    return OverlayArt{
        textFont_, words(), language_, [this](std::string_view name) -> const Picture& {
            const auto key = std::make_pair(language_, std::string(name));
            auto found = overlayPictures_.find(key);
            if (found == overlayPictures_.end()) {
                const PictureFinder find = Painter::defaultFinder();
                found = overlayPictures_
                            .emplace(key, loadPicture(find, decodeBitmap,
                                                      pictureNameIn(language_, name, find)))
                            .first;
            }
            return found->second;
        }};
}

void App::setLanguage(Language language) {
    language_ = language;
    painter_.setLanguage(language);
    captionChanged();
    if (window_.shown())
        presentPicture();
}

void App::keysChanged(const decltype(settings::Settings::keys)& names) {
    for (const std::string& line : input_.bind(names))
        err_ << "quorvane: settings: " << line << std::endl;
}

void App::setFullscreen(bool on) {
    // The options screen has saved it; a window that cannot follow keeps its state.
    if (!window_.setFullscreen(on)) {
        settings_.fullscreen = !on;
        writer_.saveFullscreen(!on);
    }
    window_.repaint();
}

void App::setFit(settings::WindowFit fit) {
    window_.setFit(fit == settings::WindowFit::whole ? FitMode::whole : FitMode::sharp);
}

void App::toggleFullscreen() {
    const bool on = !settings_.fullscreen;
    if (!window_.setFullscreen(on))
        return;
    settings_.fullscreen = on;
    writer_.saveFullscreen(on);
    window_.repaint();
}

void App::toggleMute() {
    settings_.mute = !settings_.mute;
    sound::setVolume(settings_.volume, settings_.mute);
    writer_.saveMute(settings_.mute);
    notify(words()(settings_.mute ? Word::noticeSoundOff : Word::noticeSoundOn));
}

void App::scaleChosen(int scale) {
    // A window the player resized keeps its new scale for the next start.
    settings_.scale = scale;
    writer_.saveScale(scale);
}

void App::soundFailed(const sound::Failure& failure) {
    // Told once; the game plays on in silence. Standard error has it in English.
    if (soundReported_)
        return;
    soundReported_ = true;
    std::string line = sound::failureText(failure, wordsFor(Language::english));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    err_ << "quorvane: " << line << std::endl;
    // Then in a box, shown by a process of its own like the update question: the box is
    // news, not a question, so the window goes on drawing and taking keys behind it. Its
    // answer is not waited for; a box that cannot be shown leaves the line above.
    if (!window_.isOpen())
        return;
    soundBox_ = std::make_unique<QuestionProcess>(
        ownExecutable, std::vector<std::string>{"quorvane", std::string(tellArgument)});
    soundBox_->ask(words()(Word::soundBoxCaption, {windowCaption}),
                   wrapForDisplay(sound::failureText(failure, words())), {},
                   {std::string(words()[Word::ok])});
}

std::string App::caption() const {
    std::string text = windowCaption;
    if (const std::optional<std::string> more = mode().caption())
        text += " \u2014 " + *more;
    return text;
}

void App::captionChanged() {
    window_.setCaption(caption());
}

} // namespace quorvane::app
