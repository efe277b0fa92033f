// The replay folder: where it is, the files' names and their order, the newest kept, and
// failures that are told once and never stop the game.
#include "replay/replay_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

TEST(ReplayFolder, FromTheDataHomeOrTheHome) {
    struct Case {
        const char* dataHome;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/d", "/h", "/d/quorvane/replays"},
        {nullptr, "/h", "/h/.local/share/quorvane/replays"},
        {"", "/h", "/h/.local/share/quorvane/replays"},
        {"relative/path", "/h", "/h/.local/share/quorvane/replays"},
        {"/d", nullptr, "/d/quorvane/replays"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
        {nullptr, "h", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replayFolder(c.dataHome, c.home), c.folder)
            << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(ReplayFolder, NamesByTheStartAndTheirOrderInTime) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 21;
    t.tm_min = 4;
    t.tm_sec = 33;
    EXPECT_EQ(replayFileName(t, 1), "2026-12-17_21-04-33.qvr");
    EXPECT_EQ(replayFileName(t, 2), "2026-12-17_21-04-33-2.qvr");
    EXPECT_EQ(replayFileName(t, 12), "2026-12-17_21-04-33-12.qvr");

    // In time: the second of a second after the first, a later second after both.
    const char* ordered[] = {"2026-12-17_21-04-33.qvr", "2026-12-17_21-04-33-2.qvr",
                             "2026-12-17_21-04-33-10.qvr", "2026-12-17_21-04-34.qvr",
                             "2027-01-01_00-00-00.qvr"};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i)
        EXPECT_LT(*replayStamp(ordered[i]), *replayStamp(ordered[i + 1])) << ordered[i];

    for (const char* other :
         {"notes.txt", "2026-12-17_21-04-33.sim", "2026-12-17_21-04-33-1.qvr",
          "2026-12-17_21-04-33-02.qvr", "2026-12-17_21-04-33-x.qvr", "2026-12-17 21-04-33.qvr",
          "2026-12-17_21-04-3.qvr", ".qvr", "2026-12-17_21-04-33-.qvr"})
        EXPECT_FALSE(replayStamp(other)) << other;
}

class ReplayFilesTest : public ::testing::Test {
  protected:
    ReplayFilesTest() {
        char pattern[] = "/tmp/quorvane-replays-XXXXXX";
        root = mkdtemp(pattern);
    }
    ~ReplayFilesTest() override { fs::remove_all(root); }

    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::time_t at(int hour, int min, int sec) {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 17;
        t.tm_hour = hour;
        t.tm_min = min;
        t.tm_sec = sec;
        t.tm_isdst = -1;
        return std::mktime(&t);
    }

    fs::path root;
    std::ostringstream err;
};

TEST_F(ReplayFilesTest, OneFilePerMatchInAFolderMadeOnDemand) {
    const fs::path folder = root / "data/quorvane/replays";
    ReplayFiles files(folder.string(), err);
    ASSERT_TRUE(files.open(at(21, 4, 33)));
    EXPECT_EQ(files.path(), (folder / "2026-12-17_21-04-33.qvr").string());
    EXPECT_TRUE(files.write("down 13\n"));
    EXPECT_TRUE(files.write("tick 3\nsecond\n"));
    files.close();
    EXPECT_EQ(read(folder / "2026-12-17_21-04-33.qvr"), "down 13\ntick 3\nsecond\n");

    // Another match in the same second, and another.
    ASSERT_TRUE(files.open(at(21, 4, 33)));
    EXPECT_EQ(files.path(), (folder / "2026-12-17_21-04-33-2.qvr").string());
    ASSERT_TRUE(files.open(at(21, 4, 33)));
    EXPECT_EQ(files.path(), (folder / "2026-12-17_21-04-33-3.qvr").string());
    files.close();
    EXPECT_EQ(read(folder / "2026-12-17_21-04-33.qvr"), "down 13\ntick 3\nsecond\n");
    EXPECT_EQ(err.str(), "");
}

TEST_F(ReplayFilesTest, TheNewestAreKeptAndNothingElseIsTouched) {
    const int keep = defaultReplayKeep;
    EXPECT_EQ(keep, 50);
    // keep + 4 older replays, two of them in the same second, and files of other kinds; with
    // the new one, the five oldest go.
    for (int i = 0; i < keep + 2; ++i) {
        std::tm t{};
        t.tm_year = 125;
        t.tm_mday = 1 + i / 24;
        t.tm_hour = i % 24;
        std::ofstream(root / replayFileName(t, 1)) << "x\n";
    }
    std::tm last{};
    last.tm_year = 125;
    last.tm_mday = 28;
    std::ofstream(root / replayFileName(last, 2)) << "x\n";
    std::ofstream(root / replayFileName(last, 3)) << "x\n";
    std::ofstream(root / "notes.txt") << "mine\n";
    fs::create_directory(root / "2025-01-01_00-00-00-9.qvr"); // a folder, not a replay
    ReplayFiles files(root.string(), err);
    ASSERT_TRUE(files.open(at(21, 4, 33)));

    int replays = 0;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_regular_file() && replayStamp(entry.path().filename().string()))
            ++replays;
    EXPECT_EQ(replays, keep);
    EXPECT_TRUE(fs::exists(files.path()));
    EXPECT_TRUE(fs::exists(root / replayFileName(last, 3)));
    EXPECT_TRUE(fs::exists(root / replayFileName(last, 2)));
    std::tm oldest{};
    oldest.tm_year = 125;
    oldest.tm_mday = 1;
    for (int hour = 0; hour < 5; ++hour) {
        oldest.tm_hour = hour;
        EXPECT_FALSE(fs::exists(root / replayFileName(oldest, 1))) << hour;
    }
    oldest.tm_hour = 5;
    EXPECT_TRUE(fs::exists(root / replayFileName(oldest, 1)));
    EXPECT_EQ(read(root / "notes.txt"), "mine\n");
    EXPECT_TRUE(fs::is_directory(root / "2025-01-01_00-00-00-9.qvr"));

    // A new replay that is older than all the others (the clock was set back) is spared.
    ASSERT_TRUE(files.open(at(0, 0, 0) - 86400 * 400));
    EXPECT_TRUE(fs::exists(files.path()));
}

// Two games sharing a folder, keeping one replay: the second's match never deletes the
// replay the first is writing; once it is closed, the next match prunes it.
TEST_F(ReplayFilesTest, AReplayAnotherGameIsWritingIsNotPruned) {
    ReplayFiles first(root.string(), err, 1);
    ReplayFiles second(root.string(), err, 1);
    ASSERT_TRUE(first.open(at(21, 4, 33)));
    ASSERT_TRUE(first.write("down 13\n"));
    ASSERT_TRUE(second.open(at(21, 5, 0)));
    EXPECT_TRUE(fs::exists(first.path()));
    EXPECT_TRUE(first.write("tick\n"));
    first.close();
    EXPECT_EQ(read(first.path()), "down 13\ntick\n");

    ASSERT_TRUE(second.open(at(21, 6, 0)));
    EXPECT_FALSE(fs::exists(first.path()));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ReplayFilesTest, TheSettingsSayHowManyAreKept) {
    for (int i = 0; i < 4; ++i) {
        std::tm t{};
        t.tm_year = 125;
        t.tm_mday = 1 + i;
        std::ofstream(root / replayFileName(t, 1)) << "x\n";
    }
    const auto count = [this] {
        return std::distance(fs::directory_iterator(root), fs::directory_iterator());
    };
    ReplayFiles two(root.string(), err, 2);
    ASSERT_TRUE(two.open(at(21, 4, 33)));
    two.close();
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(fs::exists(two.path()));

    // None: nothing recorded, nothing deleted, nothing said.
    ReplayFiles none(root.string(), err, 0);
    EXPECT_FALSE(none.open(at(21, 5, 0)));
    EXPECT_FALSE(none.write("down 13\n"));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ReplayFilesTest, AFolderThatCannotBeMadeIsToldOnce) {
    std::ofstream(root / "data") << "a file where the folder should be\n";
    ReplayFiles files((root / "data/quorvane/replays").string(), err);
    EXPECT_FALSE(files.open(at(21, 4, 33)));
    EXPECT_FALSE(files.write("down 13\n"));
    EXPECT_FALSE(files.open(at(21, 5, 0)));
    const std::string told = err.str();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(told.rfind("quorvane: cannot make the replay folder " + root.string(), 0), 0u)
        << told;
    EXPECT_NE(told.find("; the game goes on without recording\n"), std::string::npos) << told;

    ReplayFiles nowhere("", err);
    EXPECT_FALSE(nowhere.open(at(21, 4, 33)));
}

TEST_F(ReplayFilesTest, AFolderThatCannotBeWrittenIsToldOnce) {
    // A folder that is there but takes no new file, the superuser's writes included: one of
    // /proc's. Without write permission as well, unless we are the superuser, who writes in
    // any other folder.
    std::vector<fs::path> folders{"/proc/self"};
    if (geteuid() != 0) {
        fs::create_directories(root / "replays");
        fs::permissions(root / "replays", fs::perms::owner_read | fs::perms::owner_exec);
        folders.push_back(root / "replays");
    }
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        err.str("");
        ReplayFiles files(folder.string(), err);
        EXPECT_FALSE(files.open(at(21, 4, 33)));
        EXPECT_FALSE(files.write("down 13\n"));
        EXPECT_FALSE(files.open(at(21, 4, 34)));
        const std::string told = err.str();
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_EQ(told.rfind("quorvane: cannot write a replay in " + folder.string() + ": ", 0), 0u)
            << told;
        EXPECT_NE(told.find("; the game goes on without recording\n"), std::string::npos) << told;
    }
    if (geteuid() != 0)
        fs::permissions(root / "replays", fs::perms::owner_all);
}

// A full disk: a file size limit makes a write stop part of the way, as a full disk does.
// The file is cut back to its last whole line, the failure told once; a replay that got no
// line at all is not left behind.
TEST_F(ReplayFilesTest, AFullDiskLeavesWholeLinesOnly) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    ReplayFiles files(root.string(), err);
    ASSERT_TRUE(files.open(at(21, 4, 33)));
    const std::string first = files.path();
    EXPECT_TRUE(files.write("draws 1 2 3\n"));               // 12 bytes
    EXPECT_FALSE(files.write("down 13\ntick 28\nsecond\n")); // would pass 20
    EXPECT_FALSE(files.write("second\n"));
    ASSERT_TRUE(files.open(at(21, 4, 34)));
    const std::string second = files.path();
    EXPECT_FALSE(files.write(std::string(30, 'x') + "\n"));
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(read(first), "draws 1 2 3\n");
    EXPECT_FALSE(fs::exists(second));
    const std::string told = err.str();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(told.rfind("quorvane: cannot write the replay " + first + ": File too large", 0), 0u)
        << told;
}

} // namespace
} // namespace quorvane
