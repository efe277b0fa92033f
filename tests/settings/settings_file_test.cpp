// The settings file on disk: its place, a missing, broken or linked file, and writes that
// are never half done.
#include "settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace quorvane::settings {
namespace {

namespace fs = std::filesystem;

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

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
    void write(const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The folder's entries besides the settings file: temporary files left behind.
    std::vector<std::string> strays() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(path.parent_path()))
            if (e.path().filename() != "settings.toml")
                found.push_back(e.path().filename().string());
        return found;
    }

    fs::path dir;
    fs::path path;
};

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

TEST_F(SettingsFileTest, AFolderThatCannotBeMadeIsAMessageNotACrash) {
    std::ofstream(dir / "quorvane") << "a file where the folder should be";
    SettingsFile file(path);
    EXPECT_TRUE(file.load().problems.size() <= 1);
    std::string error;
    EXPECT_FALSE(file.save("window", "scale", tomlValue(2), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read(dir / "quorvane"), "a file where the folder should be");
}

TEST_F(SettingsFileTest, WritingAtomicallyReplacesTheWholeFileOrNothing) {
    write("old\n");
    std::string error;
    ASSERT_TRUE(writeAtomically(path, "new text\n", error)) << error;
    EXPECT_EQ(read(path), "new text\n");
    EXPECT_TRUE(strays().empty());
    // A folder where the file should go: the write fails and leaves no temporary file.
    const fs::path blocked = dir / "quorvane" / "blocked";
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(writeAtomically(blocked, "x", error));
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(strays(), std::vector<std::string>{"blocked"});
}

} // namespace
} // namespace quorvane::settings
