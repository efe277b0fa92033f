// make_pictures: draws every picture of the game and writes them as the BMP files that the
// build embeds into the program, plus the clock's glyph table.
//
// Run by hand from the top of the source tree whenever a picture is changed here:
//
//   cmake -S . -B build/art && cmake --build build/art --target make_pictures &&
//   build/art/tools/make_pictures/make_pictures assets/pictures assets/clock_font.h assets/icons
//
// then look at the pictures and commit assets/pictures/*.bmp, assets/clock_font.h,
// assets/text_font.h (written beside it) and assets/icons/*.bmp (the desktop's icons, which
// the program does not embed).
// The lettering needs DejaVu from fonts-dejavu-core in /usr/share/fonts/truetype/dejavu.
#include "tools/make_pictures/bmp.h"
#include "tools/make_pictures/screens.h"
#include "tools/make_pictures/sprites.h"
#include "tools/make_pictures/text_font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using namespace makepictures;

namespace {

void write8(const std::string& dir, const std::string& name, const Image& image) {
    writeFile(dir + "/" + name + ".bmp", encodeBmp8(image));
}

void write24(const std::string& dir, const std::string& name, const Image& image) {
    writeFile(dir + "/" + name + ".bmp", encodeBmp24(image));
}

void writePair(const std::string& dir, const std::string& name, const std::string& maskName,
               const Sprite& sprite) {
    write8(dir, name, sprite.colour);
    write8(dir, maskName, sprite.mask);
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "assets/pictures";
    const std::string header = argc > 2 ? argv[2] : "assets/clock_font.h";
    const std::string icons = argc > 3 ? argv[3] : "assets/icons";
    try {
        if (TTF_Init() != 0) {
            throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
        }
        std::filesystem::create_directories(dir);

        // The pictures with words: the Russian ones under their own names, the English ones
        // under the same names followed by "_en" (MENU_en.bmp).
        for (const Language language : {Language::russian, Language::english}) {
            const std::string suffix = language == Language::russian ? "" : "_en";
            write8(dir, "MENU" + suffix, menuScreen(language));
            write8(dir, "help" + suffix, helpScreen(language));
            write8(dir, "glavnoe" + suffix, mainMenuScreen(language));
            write8(dir, "ozhidanie" + suffix, waitingBand(language));
            write8(dir, "pausa" + suffix, pauseBand(language));
        }
        writePair(dir, "menuramka", "menuramkamaska", menuFrame());
        writePair(dir, "glavramka", "glavramkamaska", mainMenuFrame());
        write8(dir, "shapka", headerBand());
        writePair(dir, "kubok", "kubokMaska", cup());
        writePair(dir, "bomber1", "bomber1mask", playerSheet(1));
        writePair(dir, "bomber2", "bomber2mask", playerSheet(2));
        writePair(dir, "bomba", "bombamask", bombSheet());
        write24(dir, "fire", fireSheet());
        write24(dir, "fon", arenaBackground());
        write24(dir, "block", wallTile());
        write24(dir, "kirpich", brickTile());
        write8(dir, "bonusB", bonusSheet(0));
        write8(dir, "bonusF", bonusSheet(1));
        writePair(dir, "b1boom", "b1boomMask", deathSheet(1));
        writePair(dir, "b2boom", "b2boomMask", deathSheet(2));
        write24(dir, "winRaund", roundBanners());
        writeFile(dir + "/icon.bmp", encodeBmp32(icon()));
        std::filesystem::create_directories(icons);
        writeFile(icons + "/icon16.bmp", encodeBmp32(smallIcon()));

        const ClockFont clock = clockFont();
        write8(dir, "clockfont", clock.strip);
        std::ofstream out(header, std::ios::trunc);
        out << clockFontHeader(clock);
        if (!out) {
            throw std::runtime_error("cannot write " + header);
        }
        const TextFont text = textFont();
        write8(dir, "textfont", text.strip);
        const std::string textHeader =
            std::filesystem::path(header).replace_filename("text_font.h").string();
        std::ofstream textOut(textHeader, std::ios::trunc);
        textOut << textFontHeader(text);
        if (!textOut) {
            throw std::runtime_error("cannot write " + textHeader);
        }
        TTF_Quit();
    } catch (const std::exception& e) {
        std::cerr << "make_pictures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
