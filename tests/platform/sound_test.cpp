// The sound cues: the embedded recordings, loaded from memory into the mixer, with SDL's
// dummy, disk and missing audio drivers.
#include "assets/assets.h"
#include "platform/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quorvane;

namespace {

std::uint32_t u32(std::span<const unsigned char> b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const unsigned char> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string tag(std::span<const unsigned char> b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

std::vector<unsigned char> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Largest absolute value among 16-bit little-endian samples from byte offset `from` on.
int peakOf(const std::vector<unsigned char>& raw, std::size_t from) {
    int peak = 0;
    for (std::size_t i = from; i + 1 < raw.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(raw[i] | raw[i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

TEST(EmbeddedSounds, AreCompleteWavFilesInTheGameFormat) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("sound" + std::to_string(n));
        const auto b = assets::find("sound" + std::to_string(n));
        ASSERT_GT(b.size(), 44u);
        EXPECT_EQ(tag(b, 0), "RIFF");
        EXPECT_EQ(u32(b, 4), b.size() - 8);
        EXPECT_EQ(tag(b, 8), "WAVE");
        EXPECT_EQ(tag(b, 12), "fmt ");
        EXPECT_EQ(u32(b, 16), 16u);
        EXPECT_EQ(u16(b, 20), 1); // PCM
        EXPECT_EQ(u16(b, 22), 2);
        EXPECT_EQ(u32(b, 24), 44100u);
        EXPECT_EQ(u32(b, 28), 176400u);
        EXPECT_EQ(u16(b, 32), 4);
        EXPECT_EQ(u16(b, 34), 16);
        EXPECT_EQ(tag(b, 36), "data");
        const std::uint32_t dataSize = u32(b, 40);
        EXPECT_EQ(dataSize, b.size() - 44);
        EXPECT_EQ(dataSize % 4, 0u);
        const double seconds = dataSize / 176400.0;
        EXPECT_GE(seconds, 0.5);
        EXPECT_LE(seconds, 1.2);

        int peak = 0;
        for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
            const auto v = static_cast<std::int16_t>(u16(b, i));
            EXPECT_NE(v, 32767) << "full scale at byte " << i;
            EXPECT_NE(v, -32768) << "full scale at byte " << i;
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_GT(peak, 16384) << "quieter than -6 dBFS at its loudest";
    }
}

// Each test gets a temporary directory of its own as $TMPDIR (the preparation must leave it
// empty), and collects the messages the window would show.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/quorvane-sound-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        base = templ;
        setenv("TMPDIR", base.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        sound::setVolume(100, false);
        sound::shutdownSounds();
        SDL_Quit();
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // The preparation, with the messages collected as the window would show them.
    void prepare() {
        sound::prepareSounds([this](const sound::Failure& failure) {
            messages.push_back(sound::failureText(failure, wordsFor(Language::english)));
            russian.push_back(sound::failureText(failure, wordsFor(Language::russian)));
        });
    }

    fs::path base;
    std::vector<std::string> messages;
    std::vector<std::string> russian; // the same, as a Russian player reads them
};

TEST_F(Sound, TheCuesLoadFromMemoryAndNothingIsWritten) {
    prepare();
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(fs::is_empty(base)) << "the sounds are loaded from the program's own bytes";

    // The mixer runs in the format of the recordings, one channel per cue, each loaded.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    EXPECT_EQ(freq, 44100);
    EXPECT_EQ(format, AUDIO_S16SYS);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), 3);
    for (int n = 1; n <= 3; ++n)
        sound::playCue(n);
    EXPECT_EQ(Mix_Playing(-1), 3);
}

TEST_F(Sound, NoAudioDeviceIsReportedOnceAndTheCuesStaySilent) {
    setenv("SDL_AUDIODRIVER", "none", 1);
    prepare();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("No sound device could be used: ", 0), 0u) << messages[0];
    EXPECT_TRUE(messages[0].ends_with(". The game goes on without sound.")) << messages[0];
    // The same failure in Russian words, the audio system's own reason kept.
    const std::string reason = messages[0].substr(31, messages[0].size() - 31 - 33);
    EXPECT_EQ(russian.at(0),
              "Не удалось найти звуковое устройство: " + reason + ". Игра продолжится без звука.");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n <= 3; ++n)
            sound::playCue(n);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Sound, TheErrorHandlerServesOnlyThePreparationItIsGivenTo) {
    // The window's handler must not outlive the window: a later preparation without one
    // writes to standard error and calls nothing it was once given.
    setenv("SDL_AUDIODRIVER", "none", 1);
    prepare();
    ASSERT_EQ(messages.size(), 1u);
    ::testing::internal::CaptureStderr();
    sound::prepareSounds();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(err.rfind("quorvane: No sound device could be used: ", 0), 0u) << err;
}

TEST_F(Sound, EachCueHasItsOwnChannelAndRestartsOnlyItself) {
    prepare();
    ASSERT_TRUE(messages.empty());
    EXPECT_EQ(Mix_Playing(-1), 0);
    // Raised twice, as in a chain of bursts in one tick: still one sound.
    sound::playCue(1);
    sound::playCue(1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Mix_Playing(0), 1);
    // A pickup and a death with it: all three at once.
    sound::playCue(2);
    sound::playCue(3);
    EXPECT_EQ(Mix_Playing(-1), 3);
    for (int other : {0, 4, -1, 100})
        sound::playCue(other);
    EXPECT_EQ(Mix_Playing(-1), 3);
}

TEST_F(Sound, DiskDriverHearsCueOneAndNothingForOtherNumbers) {
    const fs::path out = base / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    prepare();
    ASSERT_TRUE(messages.empty()) << messages.front();

    // The disk driver writes in real time, 16-bit stereo as the mixer opened it. Wait for a
    // third of a second of output after each step (longer when the machine is busy).
    const auto written = [&out] {
        std::error_code ec;
        const auto size = fs::file_size(out, ec);
        return ec ? std::uintmax_t{0} : size;
    };
    const auto waitForMore = [&](std::uintmax_t from) {
        for (int i = 0; i < 100 && written() < from + 176400 / 3; ++i)
            sleepFor(0.05);
        return readFile(out);
    };

    sound::playCue(0);
    sound::playCue(4);
    const auto quiet = waitForMore(written());
    ASSERT_GT(quiet.size(), 176400u / 3) << "the driver did not run";
    EXPECT_EQ(peakOf(quiet, 0), 0);

    sound::playCue(1);
    const auto loud = waitForMore(quiet.size());
    ASSERT_GT(loud.size(), quiet.size() + 176400 / 3);
    EXPECT_GT(peakOf(loud, quiet.size()), 8000);
}

// Samples at full scale, the clipped ones, among 16-bit little-endian samples from byte `from`
// on.
int fullScaleSamples(const std::vector<unsigned char>& raw, std::size_t from) {
    int count = 0;
    for (std::size_t i = from; i + 1 < raw.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(raw[i] | raw[i + 1] << 8);
        if (v == 32767 || v == -32768)
            ++count;
    }
    return count;
}

TEST_F(Sound, AllThreeCuesAtOnceNeverReachFullScale) {
    // At every death the burst and the death sound start together, a pickup may join them:
    // their sum must keep its headroom, or it crackles.
    const fs::path out = base / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    prepare();
    ASSERT_TRUE(messages.empty()) << messages.front();

    const auto written = [&out] {
        std::error_code ec;
        const auto size = fs::file_size(out, ec);
        return ec ? std::uintmax_t{0} : size;
    };
    const std::uintmax_t before = written();
    sound::playCue(1);
    sound::playCue(2);
    sound::playCue(3);
    // The longest cue lasts 0.9 s: wait for a whole second of output (longer when the machine
    // is busy).
    for (int i = 0; i < 200 && written() < before + 176400; ++i)
        sleepFor(0.05);
    const auto mix = readFile(out);
    ASSERT_GE(mix.size(), before + 176400) << "the driver did not run";
    EXPECT_EQ(fullScaleSamples(mix, before), 0);
    EXPECT_GT(peakOf(mix, before), 16384) << "the three together are still loud";
}

TEST_F(Sound, TheVolumeAndTheMuteScaleEveryCue) {
    const fs::path out = base / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    sound::setVolume(50, false); // before the preparation: kept for it
    prepare();
    ASSERT_TRUE(messages.empty()) << messages.front();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2);

    const auto written = [&out] {
        std::error_code ec;
        const auto size = fs::file_size(out, ec);
        return ec ? std::uintmax_t{0} : size;
    };
    // Cue 1's loudest stretch comes early; a quarter of a second of it at each setting.
    const auto peakWith = [&](int percent, bool muted) {
        sound::setVolume(percent, muted);
        Mix_HaltChannel(-1);
        for (int i = 0; i < 20; ++i) // what was mixed before the change drains first
            sleepFor(0.01);
        const std::uintmax_t from = written();
        sound::playCue(1);
        for (int i = 0; i < 200 && written() < from + 176400 / 4; ++i)
            sleepFor(0.02);
        const auto raw = readFile(out);
        return peakOf(raw, from);
    };
    const int full = peakWith(100, false);
    const int half = peakWith(50, false);
    const int muted = peakWith(100, true);
    const int back = peakWith(100, false);
    EXPECT_GT(full, 8000);
    EXPECT_NEAR(half, full / 2, full / 20);
    EXPECT_EQ(muted, 0);
    EXPECT_NEAR(back, full, full / 20);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME);
    sound::setVolume(250, false);
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME) << "clamped to 100 percent";
}
