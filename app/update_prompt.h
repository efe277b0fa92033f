// The update check at the window's first activation and its question: the check runs on a
// worker thread; a page naming another version brings a yes/no box, shown by the game's own
// executable in a process of its own; Yes hands the page's link to the browser. A page that
// comes during a battle waits until the player is free (the battle paused, over or left):
// while the box is open the window takes no keys, and a battle would run on unsteered.
#pragma once

#include "platform/question_process.h"
#include "text/words.h"
#if QUORVANE_UPDATE_CHECK
#include "update/update_check.h"
#endif

#include <functional>
#include <memory>

namespace quorvane::app {

class UpdatePrompt {
  public:
    struct Hooks {
        // Runs work on the window's thread (the check and the box answer on threads of
        // their own).
        std::function<void(std::function<void()>)> post;
        // Whether the player may be asked now.
        std::function<bool()> free;
        // The moments of the question, for the measuring log.
        std::function<void(const char*)> mark;
        // The game's executable, started again to show the box.
        const char* boxProgram;
        // Says on the picture that a new version is out, in the words given.
        std::function<void(std::string)> notify;
        // The box's words, in the language of the moment it is asked.
        std::function<const Words&()> words = []() -> const Words& {
            return wordsFor(Language::english);
        };
    };

    // `enabled`: the settings' choice; off, start() does nothing.
    UpdatePrompt(bool enabled, Hooks hooks);
    ~UpdatePrompt();
    UpdatePrompt(const UpdatePrompt&) = delete;
    UpdatePrompt& operator=(const UpdatePrompt&) = delete;

    // Once per run: the request runs in the background.
    void start();
    // A question waiting is asked now if the player is free.
    void askWhenFree();
    // The box is up: the window takes no keys.
    bool open() const { return questionOpen_; }
    // The program ends: a request in flight or a box still open must not hold it up.
    void stop();

  private:
    void arrived();
    void answered(QuestionAnswer answer);

    bool enabled_;
    Hooks hooks_;
#if QUORVANE_UPDATE_CHECK
    update::UpdateCheck check_;
#endif
    std::unique_ptr<QuestionProcess> question_;
    bool questionWaiting_ = false; // the page came during a battle: asked once it is left
    bool questionOpen_ = false;
};

} // namespace quorvane::app
