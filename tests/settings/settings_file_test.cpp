// The settings file on disk: its place, a missing, broken or linked file, and writes that
// are never half done.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::settings {
namespace {

namespace fs = std::filesystem;

// An absolute XDG folder is used as is. An unset, empty or relative one falls back to home's
// .config. With neither usable, the path is empty.
TEST(SettingsPath, FollowsTheDesktopsConfigurationFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/a", "/cfg/quorvane/settings.toml"},
        {nullptr, "/home/a", "/home/a/.config/quorvane/settings.toml"},
        {"", "/home/a", "/home/a/.config/quorvane/settings.toml"},
        {"relative/cfg", "/home/a", "/home/a/.config/quorvane/settings.toml"},
        {"/cfg", nullptr, "/cfg/quorvane/settings.toml"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsPath(c.xdg, c.home), fs::path(c.path))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// Each test gets its own fresh folder from mkdtemp. The settings path inside it is not created in
// advance, and TearDown removes the whole folder.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so the name has to be a writable array.
        char name[] = "/tmp/quorvane-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        path = dir / "quorvane" / "settings.toml";
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Creates the settings folder if needed and writes the text byte for byte, bypassing
    // SettingsFile.
    void write(const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The folder's entries besides the settings file and the saves' lock file: temporary
    // files left behind.
    std::vector<std::string> strays() const {
        // The lock file is skipped because saves leave it in the folder as a matter of course.
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(path.parent_path()))
            if (e.path().filename() != "settings.toml" &&
                e.path().filename() != ".settings.toml.lock")
                found.push_back(e.path().filename().string());
        return found;
    }

    fs::path dir;
    fs::path path;
};

// A missing file loads as parsed with no problems and the defaults, and loading creates nothing.
// The first save creates the file with its heading comment, and the second save keeps the first
// one's entry.
TEST_F(SettingsFileTest, AMissingFileGivesTheDefaultsAndIsMadeAtTheFirstChange) {
    SettingsFile file(path);
    const Loaded loaded = file.load();
    EXPECT_TRUE(loaded.parsed);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_FALSE(fs::exists(path)) << "nothing is written at start";

    std::string error;
    ASSERT_TRUE(file.save("window", "scale", tomlValue(3), error)) << error;
    ASSERT_TRUE(file.save("window", "fullscreen", tomlValue(true), error)) << error;
    const Loaded again = SettingsFile(path).load();
    EXPECT_TRUE(again.problems.empty());
    EXPECT_EQ(again.settings.scale, 3);
    EXPECT_TRUE(again.settings.fullscreen);
    EXPECT_NE(read(path).find("# Quorvane's settings"), std::string::npos);
    EXPECT_TRUE(strays().empty());
}

// The save changes only the scale value. The player's comments, blank line, table order and the
// file's 0600 mode all survive.
TEST_F(SettingsFileTest, AChangeKeepsThePlayersTextAndThePermissions) {
    const std::string mine = "# my keys\n[keys.player1]\nbomb = \"Space\" # thumb\n\n[window]\n"
                             "scale = 2\n";
    write(mine);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    SettingsFile file(path);
    ASSERT_TRUE(file.load().parsed);
    std::string error;
    ASSERT_TRUE(file.save("window", "scale", tomlValue(4), error)) << error;
    EXPECT_EQ(read(path), "# my keys\n[keys.player1]\nbomb = \"Space\" # thumb\n\n[window]\n"
                          "scale = 4\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(strays().empty());
}

TEST_F(SettingsFileTest, ABrokenFileIsReportedAndNeverWritten) {
    const std::string broken = "[window]\nscale = 2\nfullscreen = yes please\n";
    write(broken);
    SettingsFile file(path);
    const Loaded loaded = file.load();
    EXPECT_FALSE(loaded.parsed);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].rfind(path.string() + ":3: ", 0), 0u) << loaded.problems[0];
    EXPECT_EQ(loaded.settings, Settings{});
    std::string error;
    EXPECT_FALSE(file.save("window", "scale", tomlValue(3), error));
    EXPECT_NE(error.find("left as it is"), std::string::npos) << error;
    EXPECT_EQ(read(path), broken);
    EXPECT_TRUE(strays().empty());
}

// Once a save has found the file broken, this SettingsFile refuses every later save in the run,
// even after the file is mended.
TEST_F(SettingsFileTest, AFileBrokenAfterTheStartIsNotWrittenEither) {
    write("[window]\nscale = 2\n");
    SettingsFile file(path);
    ASSERT_TRUE(file.load().parsed);
    const std::string broken = "[window]\nscale = \n";
    write(broken);
    std::string error;
    EXPECT_FALSE(file.save("window", "scale", tomlValue(3), error));
    EXPECT_EQ(read(path), broken);
    write("[window]\nscale = 2\n"); // mended by hand: still left alone in this run
    EXPECT_FALSE(file.save("window", "scale", tomlValue(3), error));
    EXPECT_EQ(read(path), "[window]\nscale = 2\n");
}

// The save follows the link and rewrites its target, and the link itself stays a link.
TEST_F(SettingsFileTest, ALinkedFileIsWrittenWhereTheLinkPoints) {
    const fs::path real = dir / "dotfiles" / "quorvane.toml";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << "[window]\nscale = 2\n";
    fs::create_directories(path.parent_path());
    fs::create_symlink(real, path);
    SettingsFile file(path);
    ASSERT_TRUE(file.load().parsed);
    std::string error;
    ASSERT_TRUE(file.save("window", "scale", tomlValue(5), error)) << error;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(read(real), "[window]\nscale = 5\n");
}

// A regular file sits where the quorvane folder should be. Loading reports at most one problem,
// and the save fails with a message and leaves that file's text untouched.
TEST_F(SettingsFileTest, AFolderThatCannotBeMadeIsAMessageNotACrash) {
    std::ofstream(dir / "quorvane") << "a file where the folder should be";
    SettingsFile file(path);
    EXPECT_TRUE(file.load().problems.size() <= 1);
    std::string error;
    EXPECT_FALSE(file.save("window", "scale", tomlValue(2), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(dir / "quorvane"), "a file where the folder should be");
}

// The old text is replaced wholly and no temporary file is left behind.
TEST_F(SettingsFileTest, WritingAtomicallyReplacesTheWholeFileOrNothing) {
    write("old\n");
    std::string error;
    ASSERT_TRUE(writeAtomically(path, "new text\n", error)) << error;
    EXPECT_EQ(read(path), "new text\n");
    EXPECT_TRUE(strays().empty());
    // A folder where the file should go: the write fails and leaves no temporary file.
    const fs::path blocked = dir / "quorvane" / "blocked";
    fs::create_directories(blocked / "inside");
    // Writing onto a folder fails, keeps the folder, and leaves nothing in the parent but that
    // folder.
    EXPECT_FALSE(writeAtomically(blocked, "x", error));
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(strays(), std::vector<std::string>{"blocked"});
}

// Whatever stands in the settings file's place that is not a regular file of a sane size is
// refused at once with a message, and never written; loading never waits.
TEST_F(SettingsFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    };
    // The pipe for the linked case sits outside the settings folder and is removed before each
    // case.
    const fs::path fifo = dir / "pipe";
    const Case cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a pipe, not a file"},
        {"a link to a pipe",
         [&](const fs::path& p) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             fs::create_symlink(fifo, p);
         },
         "it is a pipe, not a file"},
        {"a link to an endless device",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a device, not a file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         "it is a folder, not a file"},
        {"a file one byte over the bound",
         [](const fs::path& p) {
             // That is maxSettingsBytes - 1 hashes, a newline and a space: maxSettingsBytes + 1
             // bytes.
             std::ofstream(p) << std::string(maxSettingsBytes - 1, '#') << "\n" << ' ';
         },
         "it is larger than 1024 KiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty settings folder, so the previous case's pipe, link or
        // folder is gone.
        fs::remove_all(path.parent_path());
        fs::remove(fifo);
        fs::create_directories(path.parent_path());
        c.make(path);
        SettingsFile file(path);
        // Loading runs on its own thread with a 10-second limit, so an open that blocks shows up
        // as a failure instead of hanging the test.
        auto loading = std::async(std::launch::async, [&file] { return file.load(); });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Blocked in the open of a pipe: a writer come and gone lets it go (it then reads
            // the end of the pipe), and the test fails.
            for (const fs::path& pipe : {fifo, path})
                if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                    ::close(writer);
            // The thread holds a reference to file, so it must finish before the loop moves on and
            // file is destroyed.
            loading.wait();
            ADD_FAILURE() << "loading waited";
            continue;
        }
        const Loaded loaded = loading.get();
        EXPECT_EQ(loaded.settings, Settings{});
        ASSERT_EQ(loaded.problems.size(), 1u);
        // The message names the path and the reason, and it says the defaults are used.
        EXPECT_EQ(loaded.problems[0], path.string() + ": cannot be read (" + c.why +
                                          "): playing with the default settings");
        EXPECT_FALSE(file.writable());
        std::string error;
        EXPECT_FALSE(file.save("window", "scale", tomlValue(3), error));
    }
    // A file of exactly the bound is read.
    fs::remove_all(path.parent_path());
    // The tail "\n[window]\nscale = 7\n" has 1 + 9 + 10 = 20 bytes, so the file is exactly
    // maxSettingsBytes long.
    write(std::string(maxSettingsBytes - 20, '#') + "\n[window]\nscale = 7\n");
    ASSERT_EQ(fs::file_size(path), maxSettingsBytes);
    const Loaded loaded = SettingsFile(path).load();
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(loaded.settings.scale, 7);
}

// Two games save different entries at the same time, again and again: each save must keep
// the other game's last change. Each game checks, before every save, that its own previous
// value is still in the file; a game whose change was overwritten counts a loss.
TEST_F(SettingsFileTest, TwoGamesSavingAtOnceLoseNoChange) {
    // Both entries start from known values, scale 1 and volume 0, which each game takes as its
    // first previous value.
    write("[window]\nscale = 1\n\n[sound]\nvolume = 0\n");
    constexpr int saves = 150;
    // Runs in a forked child, and its result becomes the exit status. It returns the number of
    // losses, capped at 99, or 100 when loading fails and 101 when a save fails.
    const auto game = [this](bool scale) {
        SettingsFile file(path);
        if (!file.load().parsed)
            return 100;
        int losses = 0;
        int previous = scale ? 1 : 0;
        for (int i = 1; i <= saves; ++i) {
            // A fresh SettingsFile reads the file as it stands now, while file is the one kept for
            // saving.
            const Settings now = SettingsFile(path).load().settings;
            if ((scale ? now.scale.value_or(-1) : now.volume) != previous)
                ++losses;
            // Values cycle so each save writes something new: scale stays 1 to maxScale, and
            // volume stays 1 to 100. At i = 150, volume is 150 % 100 + 1 = 51.
            previous = scale ? i % maxScale + 1 : i % 100 + 1;
            std::string error;
            if (!file.save(scale ? "window" : "sound", scale ? "scale" : "volume",
                           tomlValue(previous), error))
                return 101;
        }
        return std::min(losses, 99);
    };
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        // Two processes share only the file on disk, with no memory in common.
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        // _exit ends the child without running the parent's exit handlers or flushing its copied
        // stdio buffers.
        if (children[k] == 0)
            ::_exit(game(k == 0));
    }
    for (int k = 0; k < 2; ++k) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[k], &status, 0), children[k]);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 0 means no loss. The status is checked for each child in turn.
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << (k == 0 ? "scale" : "volume") << ": changes lost (100 and up: a failure)";
    }
    const Loaded last = SettingsFile(path).load();
    // Both games' last saves (i = 150) must be in the final file.
    EXPECT_EQ(last.settings.scale, saves % maxScale + 1);
    EXPECT_EQ(last.settings.volume, saves % 100 + 1);
    EXPECT_TRUE(strays().empty());
}

// A save removes the temporary files of saves that never ended, and only those: named as
// ours exactly, regular files, left for a while.
TEST_F(SettingsFileTest, ASaveClearsTheTemporaryFilesOfKilledSaves) {
    write("[window]\nscale = 2\n");
    const fs::path folder = path.parent_path();
    // Sets both access and modification times back by the given span, on the link itself when the
    // path is a link.
    const auto age = [](const fs::path& p, std::chrono::seconds by) {
        const timespec when[2] = {{::time(nullptr) - by.count(), 0},
                                  {::time(nullptr) - by.count(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << p;
    };
    // Each stale name is the settings name with a dot in front and six letters or digits after it.
    const char* stale[] = {".settings.toml.Ab3dE9", ".settings.toml.000000"};
    const char* kept[] = {
        ".settings.toml.fresh1",  // being written by a game that saves without the lock
        ".settings.toml.Ab3dE",   // not six letters
        ".settings.toml.Ab3dE9x", // not six letters
        ".settings.toml.Ab-dE9",  // not mkstemp's letters
        "settings.toml.Ab3dE9",   // not hidden
        ".other.toml.Ab3dE9",     // another file's
    };
    for (const char* name : stale) {
        std::ofstream(folder / name) << "[window]\n";
        age(folder / name, std::chrono::minutes(5));
    }
    for (const char* name : kept) {
        std::ofstream(folder / name) << "[window]\n";
        // fresh1 is left new, so it is kept even though its name fits the pattern.
        if (std::string_view(name) != ".settings.toml.fresh1")
            age(folder / name, std::chrono::minutes(5));
    }
    // A folder and a link named as ours are not our files either.
    fs::create_directory(folder / ".settings.toml.dir123");
    age(folder / ".settings.toml.dir123", std::chrono::minutes(5));
    fs::create_symlink(path, folder / ".settings.toml.link12");
    age(folder / ".settings.toml.link12", std::chrono::minutes(5));

    SettingsFile file(path);
    ASSERT_TRUE(file.load().parsed);
    std::string error;
    // The cleaning happens as part of this save, which must still write its own change.
    ASSERT_TRUE(file.save("window", "scale", tomlValue(4), error)) << error;
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / ".settings.toml.dir123"));
    EXPECT_TRUE(fs::is_symlink(folder / ".settings.toml.link12"));
    EXPECT_EQ(read(path), "[window]\nscale = 4\n");
}

} // namespace
} // namespace quorvane::settings
