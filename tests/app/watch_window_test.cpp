// Watching a friend's match as the window runs it: what the caption and the end say.
#include "app/watch_window.h"

#include <gtest/gtest.h>

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using net::WatchEnd;

// The lag is rounded to whole seconds (3.04 gives 3, 0.6 gives 1, 2.5 gives 3) and never shown
// below 0. The port is written only when it differs from net::defaultPort.
TEST(WatchWindow, TheCaptionSaysWhomWhichMatchAndHowFarBehindInEitherLanguage) {
    const struct {
        Language language;
        net::Endpoint host;
        int match;
        double behind;
        std::string caption;
    } cases[] = {
        {Language::english,
         {"127.0.0.1", 5000},
         1,
         3.04,
         "Watching 127.0.0.1:5000 · match 1 · 3 s behind"},
        {Language::english,
         {"friend.example", net::defaultPort},
         12,
         0.6,
         "Watching friend.example · match 12 · 1 s behind"},
        // Never a negative lag, whatever the count says.
        {Language::english,
         {"10.0.0.2", net::defaultPort},
         2,
         -0.2,
         "Watching 10.0.0.2 · match 2 · 0 s behind"},
        {Language::russian,
         {"10.0.0.2", 41500},
         3,
         2.5,
         "Просмотр 10.0.0.2:41500 · матч 3 · отставание 3 с"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(watchingCaption(wordsFor(c.language), endpointText(c.host), c.match, c.behind),
                  c.caption);
}

// A message from the connection replaces the end's own words, as the two hostLeft cases show. The
// hostSilent words carry the silence in whole seconds, so 10000 ms reads 10. Left and none say
// nothing.
TEST(WatchWindow, EachEndIsSaidByTheConnectionOrInTheWatchersWords) {
    const Words& en = wordsFor(Language::english);
    const struct {
        WatchEnd end;
        std::string message; // the connection's own
        std::string said;
    } cases[] = {
        {WatchEnd::seriesOver, "", "The games you watched are over."},
        {WatchEnd::hostLeft, "", en(Word::spectatorHostLeft)},
        {WatchEnd::hostSilent, "", "Nothing has come from the host for 10 seconds."},
        {WatchEnd::connectionLost, "", en(Word::spectatorConnectionLost)},
        {WatchEnd::badHost, "", en(Word::spectatorBadHost)},
        {WatchEnd::noAnswer, "No answer from 10.0.0.2.", "No answer from 10.0.0.2."},
        {WatchEnd::hostLeft, "The host went to lunch.", "The host went to lunch."},
        // Esc: nothing to tell.
        {WatchEnd::left, "", ""},
        {WatchEnd::none, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(watchEndText(en, c.end, c.message, 10000ms), c.said) << static_cast<int>(c.end);
    // In Russian, 12000 ms passes "12" into the phrase.
    EXPECT_EQ(watchEndText(wordsFor(Language::russian), WatchEnd::hostSilent, "", 12000ms),
              wordsFor(Language::russian)(Word::spectatorHostSilent, {"12"}));
}

} // namespace
} // namespace quorvane::app
