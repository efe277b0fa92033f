// Message boxes in a process of their own: the update check's Yes/No question, and the
// message that tells the user the sounds could not be prepared.
//
// A message box blocks the thread that shows it, and the toolkit's box code reaches into
// global window-system state (the pointer, the keyboard focus, raising windows), so it can
// neither run beside the event loop on another thread nor on the window's thread without
// freezing the window. The game therefore starts its own executable again with a hidden
// argument: that process reads the caption and the text on its standard input, shows the
// box and exits with the answer. A helper thread here waits for it and hands the answer on,
// while the window goes on drawing, ticking and repainting. The box process gets nothing of
// the game's but the question and its standard output and error, and ends with the game
// however the game ends (child_process.h).
//
// Everything in this header is free of the toolkit; the boxes themselves are question_box.h.
#pragma once

#include "text/words.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::app {

// The hidden arguments that turn the game's executable into a box: the Yes/No question, or
// a message with one OK button. With either, every other argument is ignored; --help shows
// neither.
inline constexpr std::string_view askYesNoArgument = "--ask-yes-no";
inline constexpr std::string_view tellArgument = "--tell";

// How the box process tells its answer (a message's OK is exitYes).
inline constexpr int exitYes = 0;
inline constexpr int exitNo = 1;          // No, Esc, or the box closed
inline constexpr int exitUnavailable = 2; // no box could be shown, or the question was garbled

enum class QuestionAnswer {
    yes,
    no,
    unavailable, // the box could not be shown, the process could not start or was ended
};

// The answer of a box process from its wait status (as waitpid gives it). Only a clean
// exit with exitYes is Yes.
QuestionAnswer answerOfWaitStatus(int status);

// The most the question may take on the box's standard input: it is written whole before
// the box process starts, and a pipe always holds at least one page.
inline constexpr std::size_t maxQuestionBytes = 4096;

// The most buttons a box is given words for: Yes and No, or the message's OK.
inline constexpr std::size_t maxButtons = 2;

struct Question {
    std::string caption;
    std::string text;
    // The buttons' words in the game's language, Yes's first; none: the English ones.
    std::vector<std::string> buttons;
};

// The question as it travels to the box: the caption, one NUL, the text, then for each
// button one NUL and its word (UTF-8). Nothing when any holds a NUL, a button's word is
// empty, there are more than maxButtons, or the whole is over maxQuestionBytes.
std::optional<std::string> encodeQuestion(std::string_view caption, std::string_view text,
                                          const std::vector<std::string>& buttons = {});
// The reverse; nothing for anything encodeQuestion would not have made.
std::optional<Question> decodeQuestion(std::string_view bytes);

// The longest stretch of the page's version shown in the question, in characters (bytes
// of the page): far more than any real version, little enough to read.
inline constexpr std::size_t maxShownVersion = 40;

// The question for display, as UTF-8 in the words given (their updateQuestion), from the
// message as the check holds it (Windows-1251 bytes: the first text, the version, ".", a
// carriage return, the second text): in Russian, that message itself. The page decides the
// version, so it is kept to one line (control characters become spaces) and to
// maxShownVersion characters, an ellipsis marking a cut. The whole is then wrapped as
// wrapForDisplay does, into lines of at most 60 characters, the carriage return a line
// break: whatever the page holds, the box stays narrower than the screen. A message that
// is not the check's is shown alone, kept to one line and cut the same way.
std::string questionForDisplay(std::string_view message, const Words& words);
// The version alone, as the question shows it.
std::string versionForDisplay(std::string_view message);

// A message for its box: lines of at most width characters (UTF-8 characters, not bytes),
// broken at blanks, so that the box stays narrower than the screen. A word longer than a
// line is broken inside; the text's own line breaks stay, runs of blanks and control
// characters become one blank. At most maxLines lines, an ellipsis marking a cut.
std::string wrapForDisplay(std::string_view text, std::size_t width = 60,
                           std::size_t maxLines = 12);

// One question, or one message, in one box process.
class QuestionProcess {
  public:
    using Done = std::function<void(QuestionAnswer)>;

    // program: the executable to start (no search along PATH); args: its argument list,
    // the program's name first.
    QuestionProcess(std::string program, std::vector<std::string> args);
    // Stops the process as stop() does.
    ~QuestionProcess();
    QuestionProcess(const QuestionProcess&) = delete;
    QuestionProcess& operator=(const QuestionProcess&) = delete;

    // Starts the process on a helper thread, the encoded question on its standard input,
    // and waits for it there. done runs once, on the helper thread, with the answer; a
    // question that cannot be encoded or a process that cannot be started answers
    // unavailable. Only the first call counts. done runs with no lock held: it may call
    // stop(), or destroy this object. buttons: their words (Question::buttons).
    void ask(std::string_view caption, std::string_view text, Done done,
             const std::vector<std::string>& buttons = {});

    // Ends the question: kills the process if it still runs and waits for the helper at
    // most grace (a helper that takes longer is left to finish on its own). done never runs
    // once stop() has returned; a done already running is waited for to its end, unless
    // stop() is called from done itself.
    void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(500));

  private:
    struct Shared;
    std::string program_;
    std::vector<std::string> args_;
    std::shared_ptr<Shared> shared_;
    bool asked_ = false;
};

} // namespace quorvane::app
