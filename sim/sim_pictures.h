// The simulator's pictures: quorvane-sim carries out the drawing requests on the game's own
// painter and gains the command
//   shot NAME        write what the window shows now (image) as a PNG file NAME in the folder
//                    quorvane-sim was given with --shots
// A script never writes anywhere else: without the folder every `shot` is refused, and NAME
// must be a plain file name (no '/', not "." or ".."), not a symbolic link already there.
// The text output of the simulator does not change.
#pragma once

#include "presentation/painter.h"
#include "replay/simulator.h"

#include <string>

namespace quorvane {

// Writes a picture as a PNG file (savePngFile). Throws SimError when the file cannot be
// written whole; no partial file is left.
void savePng(const Picture& picture, const std::string& path);

// Attaches itself to a simulator as its drawing sink and its `shot` command. When the game's
// pictures cannot be loaded the simulator runs as before and only `shot` fails.
class SimPictures final : public ScreenDrawing {
  public:
    explicit SimPictures(Simulator& sim, PictureFinder find = Painter::defaultFinder());
    ~SimPictures() override;
    SimPictures(const SimPictures&) = delete;
    SimPictures& operator=(const SimPictures&) = delete;

    void drawHeader() override;
    void composeFrame() override;
    void drawRoundBanner(Banner banner) override;
    void drawMenuOrHelp() override;
    void drawPauseBand() override;

    void shot(const std::string& name);

    Painter painter;
    std::string shotFolder; // where `shot` writes; empty: nowhere
    bool loaded = false;
    std::string loadError; // why the pictures could not be loaded

  private:
    Simulator& sim_;
};

} // namespace quorvane
