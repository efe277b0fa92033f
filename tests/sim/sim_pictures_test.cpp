// quorvane-sim with pictures: the drawing requests reach the painter, `shot` writes what the
// window shows, and the simulator's text output stays what it was.
#include "sim/sim_pictures.h"
#include "tests/presentation/fixture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Holds what one Simulator::run call returned and wrote, the exit status and the whole text of its
// output and error streams, so two runs can be compared field by field.
struct ScriptRun {
    int status;
    std::string out;
    std::string err;
};

// Takes the simulator by reference, so a SimPictures built on it beforehand sees the run, and one
// test can run several scripts on the same simulator in turn.
ScriptRun runScript(Simulator& sim, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = sim.run(in, out, err);
    return ScriptRun{status, out.str(), err.str()};
}

// Decodes a PNG written by `shot` into a Picture for pixel-by-pixel comparison; a file that cannot
// be loaded gives a default Picture, which then fails the comparison instead of crashing the test.
Picture readPng(const fs::path& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr)
        return Picture{};
    // Converting to RGB888 gives four bytes per pixel whatever the PNG's own format, so each pixel
    // can be read below as one uint32.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    Picture p(rgb->w, rgb->h);
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are reached through pitch, not width, because a surface row may be padded beyond w
        // * 4 bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(rgb->pixels) + y * rgb->pitch);
        // The top byte of an RGB888 pixel is unused, and masking keeps only the low 24 bits:
        // 0xFF123456 becomes 0x00123456, so stray bits there cannot make equal colours compare
        // unequal.
        for (int x = 0; x < rgb->w; ++x)
            p.row(y)[x] = row[x] & 0x00FFFFFFu;
    }
    SDL_FreeSurface(rgb);
    return p;
}

// Enter on the menu's first entry, with the 130 bricks of the round all walking down from
// cell (1, 1).
std::string battleStart() {
    std::string s = "draws";
    for (int i = 0; i < 130; ++i)
        s += " 1 1";
    // Enter is sent only after the queue is filled, because starting the round asks the random
    // source for draws and fails on an empty queue.
    return s + "\ndown 13\n";
}

// Gives each test its own fixture art and scratch folder; the folder name joins the process id and
// the test name, so neither concurrent test processes nor two tests of one process write into the
// same folder.
class SimPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("quorvane-sim-pictures-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs even after a fatal assertion ends the test body, so the shots written are removed
    // either way.
    void TearDown() override { fs::remove_all(dir); }

    // A test may change the art, as erasing a file does, before a SimPictures is built from its
    // finder.
    test::FixtureArt art;
    fs::path dir;
};

TEST_F(SimPicturesTest, ShotWritesWhatTheWindowShows) {
    Simulator sim;
    SimPictures pictures(sim, art.finder());
    // loaded is false when a picture file is missing; loadError then names it, and the test stops
    // rather than compare blank pictures.
    ASSERT_TRUE(pictures.loaded) << pictures.loadError;
    // Without a folder, shot is refused, as ShotsGoIntoTheGivenFolderAndNowhereElse shows.
    pictures.shotFolder = dir.string();

    const fs::path menu = dir / "menu.png";
    const fs::path battle = dir / "battle.png";
    // down 40 moves the menu frame to entry 2, which the first shot records; down 38 brings it
    // back to the first entry so battleStart's Enter starts the round, and three ticks draw the
    // arena before the second shot.
    const ScriptRun run = runScript(sim, "down 40\nshot menu.png\ndown 38\n" + battleStart() +
                                             "tick 3\nshot battle.png\n");
    ASSERT_EQ(run.status, 0) << run.err;

    // The menu with the frame round entry 2.
    Picture expectedMenu = art["MENU"];
    // The expected menu is built from the fixture art alone, the frame sprite laid through its
    // mask over the MENU picture, so the check does not lean on the painter.
    test::overlaySprite(expectedMenu, art["menuramka"], art["menuramkamaska"], 0, 0, 108, 29, 97,
                        150);
    EXPECT_EQ(readPng(menu), expectedMenu);
    // The battle: what the painter holds now, and the arena really drawn.
    const Picture shot = readPng(battle);
    // The file must equal the painter's image exactly, so writing and reading it back loses
    // nothing.
    EXPECT_EQ(shot, pictures.painter.image);
    // A 16x16 region of the shot at (80, 30) must match the first 16x16 tile of the block art.
    EXPECT_EQ(test::crop(shot, 80, 30, 16, 16), test::crop(art["block"], 0, 0, 16, 16));
}

// Runs one script on a bare simulator and on one with pictures attached; status, output and errors
// must be identical, so drawing changes nothing the simulator prints.
TEST_F(SimPicturesTest, TheTextOutputIsTheSameWithPictures) {
    const std::string script = "dump\ndown 40\ndown 38\n" + battleStart() +
                               "down 72\ntick 20\ndown 81\ntick 100\nsecond 3\ndown 27\ndump\n"
                               "down 13\ntick 2\ndown 121\ndump\n";
    Simulator plain;
    const ScriptRun without = runScript(plain, script);
    Simulator drawn;
    SimPictures pictures(drawn, art.finder());
    ASSERT_TRUE(pictures.loaded);
    const ScriptRun with = runScript(drawn, script);
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    // If the painter were still an untouched white 304x364 picture, the equalities above would
    // hold trivially.
    EXPECT_NE(pictures.painter.image, Picture(304, 364, white)) << "the requests were drawn";
}

TEST_F(SimPicturesTest, WithoutPicturesOnlyShotFails) {
    // Removing one art file makes loading fail; every command but shot must still work.
    art.files.erase("fon");
    Simulator sim;
    SimPictures pictures(sim, art.finder());
    EXPECT_FALSE(pictures.loaded);
    const ScriptRun ok = runScript(sim, "down 40\ndump\n");
    EXPECT_EQ(ok.status, 0);
    pictures.shotFolder = dir.string();
    // shot fails with status 2 and a message that gives the script line and the name of the
    // missing file, and it creates no file.
    const ScriptRun failed = runScript(sim, "shot x.png\n");
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("line 1:"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("fon"), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

TEST_F(SimPicturesTest, ShotNeedsOneWritableFile) {
    Simulator sim;
    SimPictures pictures(sim, art.finder());
    pictures.shotFolder = dir.string();
    for (const std::string& line : {std::string("shot"), std::string("shot a.png b.png")}) {
        const ScriptRun run = runScript(sim, line + "\n");
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_NE(run.err.find("quorvane-sim: line 1: "), std::string::npos) << run.err;
    }
    EXPECT_EQ(runScript(sim, "nosuch\n").err, "quorvane-sim: line 1: unknown command 'nosuch'\n");
    // The file name is shown whole, its control bytes escaped.
    pictures.shotFolder = (dir / "no-such-dir").string();
    // A missing folder makes the write fail with ENOENT; the expected message is the folder, '/',
    // the escaped name and strerror's text.
    EXPECT_EQ(runScript(sim, "shot \x1B[31mred.png\n").err,
              "quorvane-sim: line 1: cannot write " + (dir / "no-such-dir").string() +
                  "/\\x1B[31mred.png: " + std::strerror(ENOENT) + "\n");
}

// A script writes pictures only into the folder its command line names: never without one,
// never outside it, never through a link.
TEST_F(SimPicturesTest, ShotsGoIntoTheGivenFolderAndNowhereElse) {
    Simulator sim;
    SimPictures pictures(sim, art.finder());
    ASSERT_TRUE(pictures.loaded);
    const fs::path outside = dir / "outside.png";
    EXPECT_EQ(runScript(sim, "down 40\nshot " + outside.string() + "\n").err,
              "quorvane-sim: line 2: 'shot' writes pictures only into a folder given with "
              "--shots DIR\n");

    const fs::path folder = dir / "shots";
    fs::create_directories(folder);
    pictures.shotFolder = folder.string();
    // The link points at outside.png, which does not exist yet, so a shot written through it would
    // create a file outside the folder.
    fs::create_symlink(outside, folder / "link.png");
    struct Refused {
        std::string name;
        std::string why;
    };
    // Every absolute path, every name with a '..' step, and '.' or '..' alone is refused as not a
    // plain name, and each is shown through shownWord, the escaping used for other words.
    for (const Refused& r : std::vector<Refused>{
             {outside.string(), "is not a plain file name in the folder given with --shots"},
             {"../outside.png", "is not a plain file name in the folder given with --shots"},
             {"sub/../../outside.png", "is not a plain file name in the folder given with --shots"},
             {"..", "is not a plain file name in the folder given with --shots"},
             {".", "is not a plain file name in the folder given with --shots"},
             {"link.png", "is a symbolic link: not written through"}}) {
        const ScriptRun run = runScript(sim, "shot " + r.name + "\n");
        EXPECT_EQ(run.status, 2) << r.name;
        EXPECT_EQ(run.err,
                  "quorvane-sim: line 1: shot '" + shownWord(r.name) + "' " + r.why + "\n");
    }
    // None of the refused shots created the link's target.
    EXPECT_FALSE(fs::exists(outside));
    // A plain name is written inside the folder, so the refusals above did not come from the
    // folder itself.
    EXPECT_EQ(runScript(sim, "shot inside.png\n").status, 0);
    EXPECT_TRUE(fs::exists(folder / "inside.png"));
}

// A shot that cannot be written whole: the run fails with the reason, and no partial file is
// left where there was none (a device at the path stays).
TEST_F(SimPicturesTest, AShotThatCannotBeWrittenWholeFailsAndLeavesNoPartialFile) {
    Simulator sim;
    SimPictures pictures(sim, art.finder());
    ASSERT_TRUE(pictures.loaded);

    // /dev/full opens, but every write to it fails with ENOSPC, so a failed write is produced at
    // once without filling a disk.
    pictures.shotFolder = "/dev";
    const ScriptRun full = runScript(sim, "down 40\nshot full\n");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "quorvane-sim: line 2: cannot write /dev/full: " +
                            std::string(std::strerror(ENOSPC)) + "\n");
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is not removed";

    // A disk that fills up part-way: the file size limit stops the writing after 1 KiB.
    const fs::path shot = dir / "shot.png";
    // The old file size limit and the old SIGXFSZ disposition are saved so both can be put back;
    // with SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised back without privilege.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    pictures.shotFolder = dir.string();
    const ScriptRun cut = runScript(sim, "shot shot.png\n");
    // Limit and signal are restored right after the run, before any check, so a failing EXPECT
    // cannot leave the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err, "quorvane-sim: line 1: cannot write " + shot.string() + ": " +
                           std::strerror(EFBIG) + "\n");
    EXPECT_FALSE(fs::exists(shot)) << "the partial file is removed";

    // The same picture with room for it: whole and readable.
    EXPECT_EQ(runScript(sim, "shot shot.png\n").status, 0);
    // The whole file is over 1 KiB, so the earlier run was really cut by the 1024-byte limit.
    EXPECT_GT(fs::file_size(shot), 1024u);
    EXPECT_EQ(readPng(shot), pictures.painter.image);
}

} // namespace
} // namespace quorvane
