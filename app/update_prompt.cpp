#include "app/update_prompt.h"

#include "platform/desktop.h"
#include "update/host.h"

#include <string>
#include <utility>
#include <vector>

namespace quorvane::app {

UpdatePrompt::UpdatePrompt(bool enabled, Hooks hooks)
    : enabled_(enabled), hooks_(std::move(hooks)) {}

UpdatePrompt::~UpdatePrompt() {
    stop();
}

void UpdatePrompt::start() {
    // The menu comes up and the game plays while the request waits; its news is handed to
    // the window's thread.
#if QUORVANE_UPDATE_CHECK
    if (!enabled_)
        return;
    check_.start(update::hostFromEnvironment(), [this] { hooks_.post([this] { arrived(); }); });
#endif
}

void UpdatePrompt::arrived() {
    // The request has ended. Only a page naming another version brings a question.
#if QUORVANE_UPDATE_CHECK
    if (!check_.needsQuestion())
        return;
    if (hooks_.notify)
        hooks_.notify(hooks_.words()(Word::noticeUpdate, {versionForDisplay(check_.message())}));
    questionWaiting_ = true;
    askWhenFree();
#endif
}

void UpdatePrompt::askWhenFree() {
    // takeQuestion gives the question once per run.
    if (!questionWaiting_ || !hooks_.free())
        return;
    questionWaiting_ = false;
#if QUORVANE_UPDATE_CHECK
    if (!check_.takeQuestion())
        return;
    questionOpen_ = true;
    hooks_.mark("question");
    question_ = std::make_unique<QuestionProcess>(
        hooks_.boxProgram, std::vector<std::string>{"quorvane", std::string(askYesNoArgument)});
    const Words& words = hooks_.words();
    question_->ask(
        words[Word::updateCaption], questionForDisplay(check_.message(), words),
        [this](QuestionAnswer answer) { hooks_.post([this, answer] { answered(answer); }); },
        {std::string(words[Word::yes]), std::string(words[Word::no])});
#endif
}

void UpdatePrompt::answered(QuestionAnswer answer) {
    // Only Yes opens the page's link, and only a web address; a box that could not be shown
    // counts as No.
    questionOpen_ = false;
    hooks_.mark("answered");
#if QUORVANE_UPDATE_CHECK
    const std::string link = check_.answer(answer == QuestionAnswer::yes);
    if (!link.empty())
        openInBrowser(link);
#else
    (void)answer;
#endif
}

void UpdatePrompt::stop() {
    if (question_)
        question_->stop(); // the box goes with the game
#if QUORVANE_UPDATE_CHECK
    check_.stop();
#endif
    questionWaiting_ = false;
    questionOpen_ = false;
}

} // namespace quorvane::app
