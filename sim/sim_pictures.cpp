/*
 * Connects the game's Painter to a Simulator. The constructor loads the pictures and registers
 * itself as the simulator's drawing sink only if that load succeeds, while it registers the `shot`
 * command either way, so a failed load is reported by `shot` and not at start-up. Drawing requests
 * pass unchanged to the painter, and `shot` writes the painter's image as a PNG after checking
 * that the name stays inside the --shots folder. The destructor undoes both registrations.
 */
#include "sim/sim_pictures.h"

#include "platform/bitmap.h"
#include "platform/png_file.h"

#include <climits>
#include <sys/stat.h>

namespace quorvane {

namespace {

// A file name in an error is shown whole up to the longest path the system takes (and
// escaped like every word of the script).
constexpr std::size_t maxPathBytes = PATH_MAX;

} // namespace

void savePng(const Picture& picture, const std::string& path) {
    if (picture.empty())
        throw SimError("nothing to write to " + shownWord(path, maxPathBytes));
    std::string error;
    if (!savePictureAsPng(picture, path, error))
        throw SimError("cannot write " + shownWord(path, maxPathBytes) + ": " + error);
}

SimPictures::SimPictures(Simulator& sim, PictureFinder find)
    : painter(sim.screens.st, decodeBitmap, std::move(find)), sim_(sim) {
    try {
        painter.loadPictures();
        loaded = true;
        sim_.host.drawing = this;
    } catch (const PictureError& e) {
        loadError = e.what();
    }
    // Returning false leaves every command other than `shot` to the caller.
    sim_.extraCommand = [this](const std::string& command, const std::vector<std::string>& args) {
        if (command != "shot")
            return false;
        if (args.size() != 1)
            throw SimError("'shot' takes one file name");
        shot(args[0]);
        return true;
    };
}

SimPictures::~SimPictures() {
    // This is cleared only if it still points here, since the constructor sets it only after a
    // successful load.
    if (sim_.host.drawing == this)
        sim_.host.drawing = nullptr;
    sim_.extraCommand = nullptr;
}

void SimPictures::drawHeader() {
    painter.drawHeader();
}

void SimPictures::composeFrame() {
    painter.composeFrame();
}

void SimPictures::drawRoundBanner(Banner banner) {
    painter.drawRoundBanner(banner);
}

void SimPictures::drawMenuOrHelp() {
    painter.drawMenuOrHelp();
}

void SimPictures::drawPauseBand() {
    painter.drawPauseBand();
}

void SimPictures::shot(const std::string& name) {
    if (shotFolder.empty())
        throw SimError("'shot' writes pictures only into a folder given with --shots DIR");
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw SimError("shot '" + shownWord(name) + "' is not a plain file name in the folder " +
                       "given with --shots");
    const std::string path = shotFolder + "/" + name;
    struct stat info {};
    // lstat and not stat, so a link already at the path is seen as a link and is not followed to
    // its target.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        throw SimError("shot '" + shownWord(name) + "' is a symbolic link: not written through");
    if (!loaded)
        throw SimError("no pictures to draw with: " + loadError);
    savePng(painter.image, path);
}

} // namespace quorvane
