// The update check's question in a process of its own: the text shown, how it travels, and
// the process that asks it, with a small shell script standing in for the box.
#include "platform/question_process.h"

#include "update/page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// questionForDisplay rewrites a message made by update::buildMessage into the given language's
// wording, keeping only the version from it.
const Words& russian = wordsFor(Language::russian);
const Words& english = wordsFor(Language::english);

// The Russian question around the version; shown(v) is the expected text when v fits on the first
// line, e.g. shown("v.1.2") ends the head with "v.1.2.".
const std::string head = "Текущая актуальная версия ";
const std::string tail = "Перейти к странице загрузки новой версии?";

std::string shown(const std::string& version) {
    return head + version + ".\n" + tail;
}

// The characters of a UTF-8 line.
std::size_t characters(const std::string& line) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
    // once; a two-byte Cyrillic letter adds 1, not 2.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline strips each newline and gives no empty last line after a final one, so "a\nb\n"
    // yields two lines.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(QuestionText, ThePageDecidesOnlyOneBoundedStretch) {
    const std::string ellipsis = "…";
    const std::string x40(40, 'x');
    // Each version goes through update::buildMessage first, so these are what a page can make of
    // the question. Leading blanks are dropped and any run of control characters becomes one
    // blank. At most 40 characters are kept, and a longer version is cut and marked. Once the
    // version reaches 40 characters, the blank ending the head becomes a line break, so the
    // version stands on its own line.
    const std::pair<std::string, std::string> cases[] = {
        {"v.1.2", shown("v.1.2")},
        {"", shown("")},
        {" v.1.1", shown("v.1.1")},
        {"\xE2.2", shown("в.2")},               // Windows-1251 on the page
        {"1\r\n2\t3\x01\x7F", shown("1 2 3 ")}, // one line, whatever the page holds
        // Up to the bound whole, on a line of its own once the line is full.
        {x40, head.substr(0, head.size() - 1) + "\n" + x40 + ".\n" + tail},
        // Beyond it, cut and marked.
        {x40 + "y", head.substr(0, head.size() - 1) + "\n" + x40 + ellipsis + ".\n" + tail},
        {std::string(1 << 20, 'z'),
         head.substr(0, head.size() - 1) + "\n" + std::string(40, 'z') + ellipsis + ".\n" + tail},
    };
    // The version is cut to 40 characters in the failure output so the 1 MiB case does not flood
    // the log.
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(questionForDisplay(update::buildMessage(version), russian), expected)
            << version.substr(0, 40);
    EXPECT_EQ(questionForDisplay("plain\rtext", russian), "plain text")
        << "not a message of the check";
    EXPECT_EQ(questionForDisplay("plain\rtext", english), "plain text");
}

TEST(QuestionText, InEnglishTheSameVersionInEnglishWords) {
    const std::string x40(40, 'x');
    // The same rules in English: the trailing \r survives as a blank before the final period, and
    // the cut version again moves to its own line.
    const std::pair<std::string, std::string> cases[] = {
        {"v.1.2", "The newest version is v.1.2.\nGo to the page to download it?"},
        {"\xE2.2\r", "The newest version is в.2 .\nGo to the page to download it?"},
        {x40 + "y", "The newest version is\n" + x40 + "….\nGo to the page to download it?"},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(questionForDisplay(update::buildMessage(version), english), expected) << version;
}

TEST(QuestionText, AnyPageMakesABoxThatFitsTheScreenAndTravels) {
    // The widest the page can make it: the longest version of the widest letters, three
    // bytes each in UTF-8, with and without blanks to break at.
    const std::string versions[] = {
        std::string(200, 'W'),
        std::string(300, '\x88'),
        std::string(1 << 16, '\xC6'),
        "v.1.2 " + std::string(150, 'M') + " " + std::string(40, '\t'),
    };
    for (const std::string& version : versions) {
        const std::string text = questionForDisplay(update::buildMessage(version), russian);
        SCOPED_TRACE(text);
        const std::vector<std::string> lines = linesOf(text);
        // Whatever the page holds, the box stays within four lines of at most 60 characters, and
        // the text with the Russian caption and button words still fits the wire's bound.
        EXPECT_LE(lines.size(), 4u);
        for (const std::string& line : lines)
            EXPECT_LE(characters(line), 60u);
        EXPECT_TRUE(encodeQuestion("Подтверждение", text, {"Да", "Нет"}).has_value());
    }
}

TEST(MessageText, WrappedAtBlanksIntoLinesOfAtMostSixtyCharacters) {
    const std::string sixty(60, 'a');
    const std::string path = "/tmp/" + std::string(140, 'p') + "/";
    // With its defaults, wrapForDisplay breaks at the last blank that keeps a line within 60
    // characters, so sixty a's fill a line and b moves to the next. The 146-character path has no
    // blank, so it is cut into 60, 60 and 26 characters, the last sharing its line with ": gone.".
    const std::pair<std::string, std::string> cases[] = {
        {"Short.", "Short."},
        {"", ""},
        {sixty, sixty},
        {sixty + " b", sixty + "\nb"},
        {"No sound device could be used: Audio target 'none' not available. The game goes on "
         "without sound.",
         "No sound device could be used: Audio target 'none' not\n"
         "available. The game goes on without sound."},
        // Runs of blanks and control characters are one blank; the text's own breaks stay.
        {"one  two\tthree\r\nfour\n\nfive\n", "one two three\nfour\n\nfive"},
        // A word longer than a line is broken inside it.
        {"Cannot open " + path + ": gone.", "Cannot open\n" + path.substr(0, 60) + "\n" +
                                                path.substr(60, 60) + "\n" + path.substr(120) +
                                                ": gone."},
        // Characters, not bytes: a Cyrillic letter takes two bytes and counts as one.
        {std::string(30, 'x') + " " + "Звук не будет слышен, игра идёт дальше.",
         std::string(30, 'x') + " Звук не будет слышен, игра\nидёт дальше."},
        {"Звукнебудетслышен " + std::string(43, 'x'), "Звукнебудетслышен\n" + std::string(43, 'x')},
    };
    // The first Cyrillic case holds 30 + 1 + 26 = 57 characters on its first line. Adding " идёт"
    // would make 62, so the line breaks there; counting bytes would have broken it far earlier.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(wrapForDisplay(text), expected) << text;
}

TEST(MessageText, AMessageOfAnyLengthMakesABoxThatFitsAndTravels) {
    std::string text;
    // About 2000 words, some Cyrillic, then one 10000-character word: far more than a box holds,
    // so the wrap must both cut lines and stop adding them.
    for (int i = 0; i < 2000; ++i)
        text += (i % 7 == 0 ? "слово " : "word ") + std::string(i % 13, 'w') + " ";
    text += std::string(10000, 'z'); // and one endless word
    const std::string shown = wrapForDisplay(text);
    std::istringstream lines(shown);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(characters(line), 60u) << line;
    }
    // The default box keeps twelve lines; this text fills them all.
    EXPECT_EQ(count, 12);
    EXPECT_TRUE(shown.ends_with("…")) << "the cut is marked";
    EXPECT_TRUE(encodeQuestion("Quorvane v.1.1: sound", shown));
    // The two extra arguments are the line width and the line count. At width 3 with two lines, "a
    // b c d" fits exactly, while "a b c d e" keeps "c" and marks the rest.
    EXPECT_EQ(wrapForDisplay("a b c d", 3, 2), "a b\nc d") << "two lines fit";
    EXPECT_EQ(wrapForDisplay("a b c d e", 3, 2), "a b\nc…");
}

TEST(QuestionWire, CaptionAndTextTravelIntactAndGarbleIsRefused) {
    const std::string text = "Перейти?\nДа";
    const std::optional<std::string> bytes = encodeQuestion("Confirm", text);
    ASSERT_TRUE(bytes);
    // The wire form is the caption, one NUL, then the text with no terminator; the explicit length
    // keeps the NUL in the string. A lone NUL decodes to empty text.
    EXPECT_EQ(*bytes, std::string("Confirm\0", 8) + text);
    const std::optional<Question> back = decodeQuestion(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caption, "Confirm");
    EXPECT_EQ(back->text, text);
    ASSERT_TRUE(decodeQuestion(std::string("\0", 1)));
    EXPECT_EQ(decodeQuestion(std::string("\0", 1))->text, "");

    // maxQuestionBytes bounds the whole encoding. Caption "C", the NUL and maxQuestionBytes - 2
    // text bytes fill it exactly, and one byte more is refused by both encode and decode.
    const std::string biggest(maxQuestionBytes - 2, 't');
    EXPECT_TRUE(encodeQuestion("C", biggest));
    EXPECT_TRUE(decodeQuestion(*encodeQuestion("C", biggest)));
    EXPECT_FALSE(encodeQuestion("C", biggest + "t")) << "over the bound";
    EXPECT_FALSE(decodeQuestion(std::string("C\0", 2) + biggest + "t"));
    // A NUL inside the caption or the text is refused, since it would read back as a separator.
    EXPECT_FALSE(encodeQuestion(std::string("Con\0firm", 8), "text"));
    EXPECT_FALSE(encodeQuestion("Confirm", std::string("te\0xt", 5)));
    EXPECT_FALSE(decodeQuestion("Confirm text")) << "no separator";
}

TEST(QuestionWire, TheButtonsWordsTravelAfterTheText) {
    const std::optional<std::string> bytes =
        encodeQuestion("Подтверждение", "Текст", {"Да", "Нет"});
    ASSERT_TRUE(bytes);
    // Each button word follows its own NUL. The 49 bytes are 26 for the caption's 13 Cyrillic
    // letters, a NUL, 10 for the text, a NUL, 4 for the first button, a NUL and 6 for the second.
    EXPECT_EQ(*bytes, std::string("Подтверждение\0Текст\0Да\0Нет", 49));
    const std::optional<Question> back = decodeQuestion(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->caption, "Подтверждение");
    EXPECT_EQ(back->text, "Текст");
    EXPECT_EQ(back->buttons, (std::vector<std::string>{"Да", "Нет"}));
    EXPECT_EQ(decodeQuestion(*encodeQuestion("C", "t", {"ОК"}))->buttons,
              std::vector<std::string>{"ОК"});
    EXPECT_TRUE(decodeQuestion(*encodeQuestion("C", "t"))->buttons.empty()) << "the English ones";

    EXPECT_FALSE(encodeQuestion("C", "t", {"a", "b", "c"})) << "more buttons than a box has";
    EXPECT_FALSE(encodeQuestion("C", "t", {""})) << "a button without a word";
    EXPECT_FALSE(encodeQuestion("C", "t", {std::string("Y\0s", 3)}));
    // Caption, NUL, text, NUL and "Yes" total 1 + 1 + (maxQuestionBytes - 4) + 1 + 3 =
    // maxQuestionBytes + 2 bytes, two over the bound.
    EXPECT_FALSE(encodeQuestion("C", std::string(maxQuestionBytes - 4, 't'), {"Yes"}))
        << "the buttons count towards the bound";
    // Read as caption a, text b and three buttons c, d and e; a trailing NUL likewise leaves one
    // empty button.
    EXPECT_FALSE(decodeQuestion(std::string("a\0b\0c\0d\0e", 9))) << "three buttons";
    EXPECT_FALSE(decodeQuestion(std::string("a\0b\0", 4))) << "an empty button";
}

// A question asked through a stand-in box, `sh -c script arg0`; the answer, or nothing when
// none came within the deadline. done must run exactly once.
std::optional<QuestionAnswer> ask(const std::string& script, const std::string& arg0 = "box",
                                  std::string_view text = "Text",
                                  const std::string& program = "/bin/sh") {
    std::promise<QuestionAnswer> answered;
    std::future<QuestionAnswer> answer = answered.get_future();
    std::atomic<int> calls = 0;
    {
        // Under sh -c the argument after the script becomes $0, which the scripts below use as a
        // file path.
        QuestionProcess question(program, {"sh", "-c", script, arg0});
        question.ask("Confirm", text, [&](QuestionAnswer a) {
            // The promise is set only on the first call, so a second call cannot throw. calls
            // counts every call and is read after the question is destroyed, so a call made while
            // it ends is counted too.
            if (calls++ == 0)
                answered.set_value(a);
        });
        if (answer.wait_for(10s) != std::future_status::ready)
            return std::nullopt;
    }
    EXPECT_EQ(calls.load(), 1);
    return answer.get();
}

TEST(QuestionProcess, TheBoxAnswersWithItsExitStatus) {
    const std::pair<const char*, QuestionAnswer> cases[] = {
        {"exit 0", QuestionAnswer::yes},
        {"exit 1", QuestionAnswer::no},
        {"exit 2", QuestionAnswer::unavailable},
        {"exit 7", QuestionAnswer::unavailable},
        {"kill -KILL $$", QuestionAnswer::unavailable},
        {"kill -TERM $$", QuestionAnswer::unavailable},
    };
    // Exit status 0 is yes and 1 is no; any other status, or an end by signal, is unavailable.
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(ask(script), expected) << script;
}

class QuestionProcessFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, hence the writable string; each test gets its own
        // directory, removed with its contents in TearDown.
        std::string name = (std::filesystem::temp_directory_path() / "quorvane-question-XXXXXX");
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        dir_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::filesystem::path dir_;
};

TEST_F(QuestionProcessFiles, TheQuestionComesOnStandardInputAndNothingElseOfOursIsOpen) {
    // A descriptor of ours that is not close-on-exec must not reach the box.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    // dup2 leaves the new descriptor without close-on-exec. The script answers yes only if cat
    // copied all of standard input to the file named by $0 and the box has no fd 47.
    ASSERT_EQ(::dup2(stray, 47), 47);
    const std::string text = "Текущая версия v.1.2.\nПерейти?";
    EXPECT_EQ(ask("cat > \"$0\" && ! test -e /proc/$$/fd/47", path("got"), text),
              QuestionAnswer::yes);
    EXPECT_EQ(read(path("got")), std::string("Confirm\0", 8) + text);
    ::close(47);
    ::close(stray);
}

TEST_F(QuestionProcessFiles, WhatCannotBeAskedAnswersUnavailableAndStartsNothing) {
    const std::string started = path("started");
    // A text of maxQuestionBytes alone is already over the bound, so no process may start. The
    // file that touch would create shows whether either script ran.
    EXPECT_EQ(ask("touch \"$0\"", started, std::string(maxQuestionBytes, 'x')),
              QuestionAnswer::unavailable)
        << "too long to travel";
    EXPECT_EQ(ask("touch \"$0\"", started, std::string("a\0b", 3)), QuestionAnswer::unavailable)
        << "a NUL in the text";
    EXPECT_FALSE(std::filesystem::exists(started));
    // A program that cannot start still calls done once with unavailable, rather than leaving the
    // question unanswered.
    EXPECT_EQ(ask("exit 0", "box", "Text", path("no-such-program")), QuestionAnswer::unavailable)
        << "a program that cannot start";
}

bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The state letter stands two characters after the last ')' in /proc/PID/stat, and rfind is
    // used because the command name may itself hold ')'. A missing entry, or the Z of an unreaped
    // zombie, counts as not running.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST_F(QuestionProcessFiles, StopEndsTheBoxAndWhatItStartedAtOnce) {
    // The box forks a helper of its own, as the toolkit may, and neither ever ends alone.
    const std::string pids = path("pids");
    std::atomic<int> calls = 0;
    QuestionProcess question(
        "/bin/sh",
        {"sh", "-c", "sleep 60 & echo $$ $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait", pids});
    question.ask("Confirm", "Text", [&](QuestionAnswer) { ++calls; });
    const auto deadline = Clock::now() + 10s;
    while (!std::filesystem::exists(pids) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    pid_t box = 0;
    pid_t helper = 0;
    std::istringstream(read(pids)) >> box >> helper;
    ASSERT_GT(box, 0);
    ASSERT_GT(helper, 0);
    ASSERT_TRUE(running(box));
    ASSERT_TRUE(running(helper));

    const auto t0 = Clock::now();
    // stop must end both processes within a second rather than wait for the sleep, and must not
    // call done.
    question.stop();
    EXPECT_LT(Clock::now() - t0, 1s);
    EXPECT_FALSE(running(box));
    // The helper, orphaned, is reaped by whoever adopts it; it is dead at once all the same.
    const auto gone = Clock::now() + 5s;
    while (running(helper) && Clock::now() < gone)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(running(helper));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls.load(), 0) << "no answer once stopped";
    question.stop(); // again: nothing more to do
}

TEST(QuestionProcess, TheAnswerMayStopOrEndItsOwnQuestion) {
    // done runs on the helper thread; stopping the question there, or letting it go, must
    // neither hang nor wait for the helper itself.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed in done" : "stopped in done");
        // Held by unique_ptr so that done can destroy it from the helper thread.
        auto question = std::make_unique<QuestionProcess>(
            "/bin/sh", std::vector<std::string>{"sh", "-c", "exit 0"});
        std::promise<QuestionAnswer> answered;
        std::future<QuestionAnswer> answer = answered.get_future();
        question->ask("Confirm", "Text", [&](QuestionAnswer a) {
            if (destroy)
                question.reset();
            else
                question->stop();
            answered.set_value(a);
        });
        ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << "done did not come back";
        EXPECT_EQ(answer.get(), QuestionAnswer::yes);
        if (question)
            question->stop(); // and again from this thread: nothing more to do
    }
}

TEST(QuestionProcess, StoppingBeforeOrWithoutAQuestionIsHarmless) {
    QuestionProcess unused("/bin/sh", {"sh", "-c", "exit 0"});
    unused.stop();
    QuestionProcess stopped("/bin/sh", {"sh", "-c", "exit 0"});
    stopped.stop();
    std::atomic<int> calls = 0;
    // An ask after stop must never call done; stop before any ask, or a second time, does nothing
    // more.
    stopped.ask("Confirm", "Text", [&](QuestionAnswer) { ++calls; });
    stopped.stop();
    EXPECT_EQ(calls.load(), 0);
}

} // namespace
} // namespace quorvane::app
