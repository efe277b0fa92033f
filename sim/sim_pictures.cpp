#include "sim_pictures.h"

#include "bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

namespace quorvane {

void savePng(const Picture& picture, const std::string& path) {
    if (picture.empty())
        throw SimError("nothing to write to " + path);
    // The picture's 0x00RRGGBB words are exactly SDL's RGB888 layout; the surface only borrows
    // them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Pixel*>(picture.row(0)), picture.width(), picture.height(), 32,
        picture.width() * static_cast<int>(sizeof(Pixel)), SDL_PIXELFORMAT_RGB888);
    if (surface == nullptr)
        throw SimError(std::string("cannot write ") + path + ": " + SDL_GetError());
    const int status = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (status != 0)
        throw SimError(std::string("cannot write ") + path + ": " + IMG_GetError());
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

void SimPictures::shot(const std::string& path) {
    if (!loaded)
        throw SimError("no pictures to draw with: " + loadError);
    savePng(painter.image, path);
}

} // namespace quorvane
