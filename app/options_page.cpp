/*
 * Draws the options screen and applies its keys: a scrolling list of rows, each a setting with its
 * current value. The rows cover the language, the computer's level, each player's key for each
 * control, each pad, the sound, the window and the online settings. The constructor fixes the rows
 * and their order once. key() moves the selection, steps the selected value with Left and Right,
 * or with Enter toggles a two-way row or starts rebinding a key; while rebinding, every press goes
 * to rebind(). Each change sets the Settings in memory, then saves them through the
 * SettingsWriter, then applies them through OptionsEffects, and a step that leaves the value as it
 * was does none of the three.
 */
#include "app/options_page.h"

#include "app/page_style.h"

#include "app/notices.h"
#include "presentation/pictures.h"

#include <algorithm>
#include <iterator>

namespace quorvane::app {

namespace {

// Layout in picture pixels: the title at headingTop, rows of rowHeight from listTop, labels from
// textLeft and values right-aligned at valueRight, the scroll arrows at markLeft, the hint at
// hintTop, and the rebinding panel inset panelSide from each side with panelPadding inside its
// border.
constexpr int headingTop = 97;
constexpr int listTop = 116;
constexpr int rowHeight = 16;
constexpr int textLeft = 12;
constexpr int valueRight = 284; // the scroll marks stand right of it
constexpr int markLeft = 288;
constexpr int hintTop = 338;
constexpr int panelSide = 16;
constexpr int panelPadding = 4;

// Indexed by a key row's control index, the same index rebind() uses with allControls, so its
// order has to follow the controls' order.
constexpr Word controlWords[] = {Word::controlUp, Word::controlDown, Word::controlLeft,
                                 Word::controlRight, Word::controlBomb};
// levelWords and levels are parallel: the same index names a level and holds it.
constexpr Word levelWords[] = {Word::levelEasy, Word::levelNormal, Word::levelHard};
constexpr settings::ComputerLevel levels[] = {
    settings::ComputerLevel::easy, settings::ComputerLevel::normal, settings::ComputerLevel::hard};

// Gives the level's position in levels; a level not among them yields 3, which value() clamps to
// the last name and from which change() steps onto hard either way.
int levelIndex(settings::ComputerLevel level) {
    return static_cast<int>(std::find(std::begin(levels), std::end(levels), level) -
                            std::begin(levels));
}

} // namespace

OptionsPage::OptionsPage(settings::Settings& settings, SettingsWriter& writer,
                         OptionsEffects& effects, Language language)
    : settings_(settings), writer_(writer), effects_(effects), language_(language) {
    // The binding table is built from the settings here and again after each rebinding; the
    // refusal checks and the key rows' values read it.
    keys_.apply(settings_.keys);
    // Rows in screen order: the language, the computer's level, each control for player 1 then for
    // player 2, the two pads, then the rest; `selected_` and `first_` index into this list.
    rows_.push_back({Row::language});
    rows_.push_back({Row::computerLevel});
    for (int p = 1; p <= 2; ++p)
        for (int c = 0; c < settings::controlCount; ++c)
            rows_.push_back({Row::key, p, c});
    rows_.push_back({Row::pad, 1});
    rows_.push_back({Row::pad, 2});
    for (Row kind : {Row::volume, Row::sound, Row::scale, Row::fullscreen, Row::fit,
                     Row::inputDelay, Row::updateCheck, Row::replaysKept})
        rows_.push_back({kind});
}

void OptionsPage::key(const KeyInput& input) {
    // Releases do nothing; while rebinding, every press, Esc included, goes to rebind(), and none
    // moves the selection or changes a row.
    if (!input.down)
        return;
    if (rebinding_) {
        rebind(input);
        return;
    }
    // Up, Down, Left and Right act on repeats too, so a held key keeps moving or stepping; Enter
    // and Esc act once per press.
    switch (input.screenKey) {
    case vk::up:
        move(-1);
        break;
    case vk::down:
        move(1);
        break;
    case vk::left:
        change(-1);
        break;
    case vk::right:
        change(1);
        break;
    case vk::enter:
        if (input.repeat)
            break;
        // Enter on a key row starts listening for a new key and forgets the last refusal; on any
        // other row it toggles, which only the two-way rows answer.
        if (rows_[selected_].kind == Row::key) {
            rebinding_ = true;
            refused_.reset();
        } else {
            toggle();
        }
        break;
    case vk::escape:
        if (!input.repeat)
            effects_.back();
        break;
    default:
        break;
    }
}

void OptionsPage::move(int by) {
    // Keeps the selection within the rows and scrolls just enough to show it: with first_ at 0 and
    // the selection stepping down onto row visibleRows, first_ becomes 1.
    selected_ = std::clamp(selected_ + by, 0, rowCount() - 1);
    if (selected_ < first_)
        first_ = selected_;
    if (selected_ >= first_ + visibleRows)
        first_ = selected_ - visibleRows + 1;
}

std::vector<std::string> OptionsPage::padChoices(int player) const {
    // The empty name comes first and stands for the pads in order, as value() shows it; connected
    // pads follow once each, with unnamed ones left out.
    std::vector<std::string> choices{""};
    for (std::string& name : effects_.connectedPads())
        if (!name.empty() && std::find(choices.begin(), choices.end(), name) == choices.end())
            choices.push_back(std::move(name));
    // A chosen pad that is not connected is still offered, at the end of the list, so change()
    // always finds the current choice and can step away from it.
    const std::string& fixed = settings_.pads[player - 1];
    if (std::find(choices.begin(), choices.end(), fixed) == choices.end())
        choices.push_back(fixed);
    return choices;
}

void OptionsPage::change(int by) {
    const RowSpec& row = rows_[selected_];
    // A choice between two: Left the first, Right the second.
    const bool second = by > 0;
    switch (row.kind) {
    case Row::language: {
        const Language chosen = second ? Language::english : Language::russian;
        if (chosen == language_)
            return;
        language_ = chosen;
        settings_.language = chosen;
        writer_.saveLanguage(chosen);
        effects_.setLanguage(chosen);
        return;
    }
    case Row::computerLevel: {
        const int now = levelIndex(settings_.computerLevel);
        // Steps through the levels without wrapping: Right on hard or Left on easy leaves the
        // level as it is.
        const int next = std::clamp(now + by, 0, static_cast<int>(std::size(levels)) - 1);
        if (next == now)
            return;
        settings_.computerLevel = levels[next];
        writer_.saveComputerLevel(levels[next]);
        effects_.setComputerLevel(levels[next]);
        return;
    }
    case Row::key:
        return;
    case Row::pad: {
        const std::vector<std::string> choices = padChoices(row.player);
        // The current pad is always among the choices, so `now` is a real index; the step stops at
        // the empty choice and at the last name.
        const auto now = static_cast<int>(
            std::find(choices.begin(), choices.end(), settings_.pads[row.player - 1]) -
            choices.begin());
        const int next = std::clamp(now + by, 0, static_cast<int>(choices.size()) - 1);
        if (next == now)
            return;
        settings_.pads[row.player - 1] = choices[next];
        writer_.savePad(row.player, choices[next]);
        effects_.padsChanged(settings_.pads);
        return;
    }
    case Row::volume: {
        const int now = settings_.volume;
        // To the next multiple of ten either way, whatever the file held.
        const int next = std::clamp(by > 0 ? (now / 10 + 1) * 10 : ((now + 9) / 10 - 1) * 10, 0,
                                    settings::maxVolume);
        if (next == now)
            return;
        settings_.volume = next;
        writer_.saveVolume(next);
        effects_.setVolume(next, settings_.mute);
        return;
    }
    case Row::sound: {
        const bool mute = !second;
        if (mute == settings_.mute)
            return;
        settings_.mute = mute;
        writer_.saveMute(mute);
        effects_.setVolume(settings_.volume, mute);
        return;
    }
    case Row::scale: {
        // The upper bound comes from effects_ and is never below the smallest scale; the step
        // starts from the scale the window uses now, not from settings_.scale.
        const int largest = std::max(effects_.largestScale(), settings::minScale);
        const int now = effects_.windowScale();
        const int next = std::clamp(now + by, settings::minScale, largest);
        if (next == now)
            return;
        settings_.scale = next;
        writer_.saveScale(next);
        effects_.setScale(next);
        return;
    }
    case Row::fullscreen:
        if (second == settings_.fullscreen)
            return;
        settings_.fullscreen = second;
        writer_.saveFullscreen(second);
        effects_.setFullscreen(second);
        return;
    case Row::fit: {
        const settings::WindowFit fit =
            second ? settings::WindowFit::whole : settings::WindowFit::sharp;
        if (fit == settings_.fit)
            return;
        settings_.fit = fit;
        writer_.saveFit(fit);
        effects_.setFit(fit);
        return;
    }
    case Row::inputDelay: {
        // "auto" stands before 0 ms.
        const int next = std::clamp(settings_.inputDelay + by, settings::autoInputDelay,
                                    settings::maxInputDelay);
        if (next == settings_.inputDelay)
            return;
        settings_.inputDelay = next;
        writer_.saveInputDelay(next);
        effects_.setInputDelay(next);
        return;
    }
    case Row::updateCheck:
        if (second == settings_.updateCheck)
            return;
        settings_.updateCheck = second;
        writer_.saveUpdateCheck(second);
        effects_.setUpdateCheck(second);
        return;
    case Row::replaysKept: {
        const int now = settings_.replaysKeep;
        int next = now;
        // Steps between the values of replayStops, which upper_bound and lower_bound need in
        // ascending order. Right takes the first stop above the count and Left the last stop below
        // it, so a count from the file that lies between two stops moves to a neighbour, and at
        // either end nothing changes.
        if (by > 0) {
            const auto* above =
                std::upper_bound(std::begin(replayStops), std::end(replayStops), now);
            if (above != std::end(replayStops))
                next = *above;
        } else {
            const auto* atOrAbove =
                std::lower_bound(std::begin(replayStops), std::end(replayStops), now);
            if (atOrAbove != std::begin(replayStops))
                next = *std::prev(atOrAbove);
        }
        if (next == now)
            return;
        settings_.replaysKeep = next;
        writer_.saveReplaysKept(next);
        effects_.setReplaysKept(next);
        return;
    }
    }
}

void OptionsPage::toggle() {
    // Enter flips only the sound, fullscreen and the update check, by calling change() with the
    // step that leads to the other value; on any other row it does nothing.
    switch (rows_[selected_].kind) {
    case Row::sound:
        change(settings_.mute ? 1 : -1);
        break;
    case Row::fullscreen:
        change(settings_.fullscreen ? -1 : 1);
        break;
    case Row::updateCheck:
        change(settings_.updateCheck ? -1 : 1);
        break;
    default:
        break;
    }
}

void OptionsPage::rebind(const KeyInput& input) {
    // Repeats never bind, so a held key is taken once, on its first press.
    if (input.repeat)
        return;
    if (input.screenKey == vk::escape) {
        // Esc gives up, on the keyboard or a pad; the binding stays as it was.
        rebinding_ = false;
        refused_.reset();
        return;
    }
    if (input.key == SDL_SCANCODE_UNKNOWN)
        return; // a pad's press rebinds nothing
    const RowSpec& row = rows_[selected_];
    const PlayerControl control{row.player, allControls[row.control]};
    // A refused key keeps the row listening; the refusal and the key are kept so that
    // promptLines() can say why, until the next key replaces them.
    if (const std::optional<RefusedKey> refusal = keys_.refusalOf(input.key, control)) {
        refused_ = refusal;
        refusedKey_ = input.key;
        return;
    }
    // The new key replaces every key bound to that control with this single name, and the table is
    // rebuilt before effects_ is told.
    const std::vector<std::string> names{keyName(input.key)};
    settings_.keys[row.player - 1][row.control] = names;
    keys_.apply(settings_.keys);
    rebinding_ = false;
    refused_.reset();
    writer_.saveKeys(row.player, row.control, names);
    effects_.keysChanged(settings_.keys);
}

std::string OptionsPage::label(int index) const {
    const RowSpec& row = rows_[index];
    const Words& w = words();
    switch (row.kind) {
    case Row::language:
        return w(Word::optionsLanguage);
    case Row::computerLevel:
        return w(Word::optionsComputerLevel);
    case Row::key:
        return w(Word::optionsPlayerKey,
                 {std::to_string(row.player), w[controlWords[row.control]]});
    case Row::pad:
        return w(Word::optionsPad, {std::to_string(row.player)});
    case Row::volume:
        return w(Word::optionsVolume);
    case Row::sound:
        return w(Word::optionsSound);
    case Row::scale:
        return w(Word::optionsScale);
    case Row::fullscreen:
        return w(Word::optionsFullscreen);
    case Row::fit:
        return w(Word::optionsFit);
    case Row::inputDelay:
        return w(Word::optionsInputDelay);
    case Row::updateCheck:
        return w(Word::optionsUpdateCheck);
    case Row::replaysKept:
        return w(Word::optionsReplaysKept);
    }
    return {};
}

std::string OptionsPage::value(int index) const {
    const RowSpec& row = rows_[index];
    const Words& w = words();
    const auto onOff = [&](bool on) { return w(on ? Word::valueOn : Word::valueOff); };
    switch (row.kind) {
    case Row::language:
        return w(Word::languageName);
    case Row::computerLevel:
        // A level not found in levels shows as the last name (see levelIndex).
        return w(levelWords[std::min(levelIndex(settings_.computerLevel), 2)]);
    case Row::key:
        return KeyBindingTable::keyNames(keys_.keysOf(row.player, allControls[row.control]));
    case Row::pad: {
        // An empty choice reads as the pads in order; a chosen pad shows its name when connected,
        // and otherwise the absent-pad wording around its name.
        const std::string& fixed = settings_.pads[row.player - 1];
        if (fixed.empty())
            return w(Word::padInOrder);
        const std::vector<std::string> connected = effects_.connectedPads();
        if (std::find(connected.begin(), connected.end(), fixed) != connected.end())
            return fixed;
        return w(Word::padAbsent, {fixed});
    }
    case Row::volume:
        return std::to_string(settings_.volume) + "%";
    case Row::sound:
        return onOff(!settings_.mute);
    case Row::scale:
        // Shows the scale the window uses now, from effects_, which is also what change() steps
        // from, not settings_.scale.
        return "\u00D7" + std::to_string(effects_.windowScale());
    case Row::fullscreen:
        return onOff(settings_.fullscreen);
    case Row::fit:
        return w(settings_.fit == settings::WindowFit::whole ? Word::fitWhole : Word::fitSharp);
    case Row::inputDelay:
        if (settings_.inputDelay == settings::autoInputDelay)
            return w(Word::valueAutomatic);
        // The stored value is shown times 35 as milliseconds, so 2 shows as 70.
        return w(Word::valueMilliseconds, {std::to_string(settings_.inputDelay * 35)});
    case Row::updateCheck:
        return onOff(settings_.updateCheck);
    case Row::replaysKept:
        return settings_.replaysKeep == 0 ? w(Word::optionsReplaysNone)
                                          : std::to_string(settings_.replaysKeep);
    }
    return {};
}

std::string OptionsPage::hint() const {
    return words()(rows_[selected_].kind == Row::key ? Word::optionsHintKey
                                                     : Word::optionsHintValue);
}

std::vector<std::string> OptionsPage::promptLines() const {
    // The lines come in a fixed order that draw() relies on: the prompt first, then the reason for
    // a refused key when there is one, and the way to give up last.
    if (!rebinding_)
        return {};
    const Words& w = words();
    const RowSpec& row = rows_[selected_];
    std::vector<std::string> lines{
        w(Word::rebindPrompt, {std::to_string(row.player), w[controlWords[row.control]]})};
    if (refused_) {
        const std::string name = keyName(refusedKey_);
        switch (refused_->why) {
        case KeyRefusal::pauses:
            lines.push_back(w(Word::keyRefusedPauses, {name}));
            break;
        case KeyRefusal::chooses:
            lines.push_back(w(Word::keyRefusedChooses, {name}));
            break;
        case KeyRefusal::leavesPause:
            lines.push_back(w(Word::keyRefusedLeaves, {name}));
            break;
        case KeyRefusal::fullscreen:
            lines.push_back(w(Word::keyRefusedFullscreen, {name}));
            break;
        case KeyRefusal::mutes:
            lines.push_back(w(Word::keyRefusedMutes, {name}));
            break;
        case KeyRefusal::menuUpDown:
            lines.push_back(w(Word::keyRefusedMenu, {name}));
            break;
        case KeyRefusal::taken: {
            // A taken key names its owner when the refusal carries one; otherwise it names player
            // 1's up.
            const PlayerControl owner = refused_->owner.value_or(PlayerControl{1, Control::up});
            lines.push_back(
                w(Word::keyRefusedTaken, {name, std::to_string(owner.player),
                                          w[controlWords[static_cast<int>(owner.control)]]}));
            break;
        }
        case KeyRefusal::unnamed:
            lines.push_back(w(Word::keyRefusedUnnamed));
            break;
        }
    }
    lines.push_back(w(Word::rebindCancel));
    return lines;
}

void OptionsPage::draw(Picture& picture, const OverlayArt& art) const {
    const TextFont& font = art.font;
    drawPageBackground(picture, art);
    const std::string title = words()(Word::optionsTitle);
    font.draw(picture, (picture.width() - font.width(title, Face::bold)) / 2, headingTop, title,
              pageGold, Face::bold);

    // This offset centres a text line vertically within its row.
    const int textTop = (rowHeight - font.lineHeight()) / 2;
    const int last = std::min(first_ + visibleRows, rowCount());
    for (int i = first_; i < last; ++i) {
        const int top = listTop + (i - first_) * rowHeight;
        const bool chosen = i == selected_;
        // The frame spans the picture less 4 pixels on each side, and reaches one pixel above and
        // below the row.
        if (chosen)
            drawRowFrame(picture, 4, top - 1, picture.width() - 4, top + rowHeight + 1);
        const std::string name = label(i);
        const int labelWidth =
            font.draw(picture, textLeft, top + textTop, name, chosen ? pageGold : pageGrey);
        // The value gets the space left between the label and valueRight, less an 8-pixel gap: a
        // label 100 pixels wide leaves 284 - 12 - 100 - 8 = 164 pixels, and fitText cuts a longer
        // value.
        const int room = valueRight - textLeft - labelWidth - 8;
        const std::string shown = fitText(font, value(i), room, Face::bold);
        font.draw(picture, valueRight - font.width(shown, Face::bold), top + textTop, shown,
                  chosen ? pageGold : white, Face::bold);
    }
    // The list goes on above or below.
    if (first_ > 0)
        font.draw(picture, markLeft, listTop, "\u2191", pageHintGrey);
    if (last < rowCount())
        font.draw(picture, markLeft, listTop + (visibleRows - 1) * rowHeight, "\u2193",
                  pageHintGrey);

    // The hint is fitted to the picture's width less both side margins, then centred at hintTop.
    const std::string foot = fitText(font, hint(), picture.width() - 2 * textLeft, Face::regular);
    font.draw(picture, (picture.width() - font.width(foot)) / 2, hintTop, foot, pageHintGrey);

    if (!rebinding_)
        return;
    // The prompt over the list: what to press, why the last key was refused, how to give up.
    const int width = picture.width() - 2 * panelSide;
    std::vector<std::pair<std::string, int>> lines; // each with its line of promptLines
    const std::vector<std::string> prompt = promptLines();
    // Each prompt line is broken to the panel's inner width, and each piece keeps the index of the
    // line it came from, which picks its colour below.
    for (std::size_t i = 0; i < prompt.size(); ++i)
        for (std::string& broken : noticeLines(font, prompt[i], width - 2 * panelPadding))
            lines.emplace_back(std::move(broken), static_cast<int>(i));
    // The height is the pieces' lines, the padding above and below, and one pixel of border on
    // each side; three lines of 10 pixels would give 30 + 8 + 2 = 40.
    const int height = static_cast<int>(lines.size()) * font.lineHeight() + 2 * panelPadding + 2;
    // The panel is centred over the list's visible area; a panel taller than that area starts
    // above listTop.
    const int top = listTop + (visibleRows * rowHeight - height) / 2;
    // The navy fill, inset by one pixel, leaves a gold border one pixel wide.
    fillRectangle(picture, panelSide, top, panelSide + width, top + height, pageGold);
    fillRectangle(picture, panelSide + 1, top + 1, panelSide + width - 1, top + height - 1,
                  pageNavy);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [text, from] = lines[i];
        // In the face the lines were broken for.
        const bool reason = refused_ && from == 1;
        // The colour follows the source line: 0, the prompt, in white; 1, the reason, in gold when
        // a key was refused; anything else in grey, including the cancel line at index 1 when no
        // key was refused.
        const Rgb colour = from == 0 ? white : reason ? pageGold : pageHintGrey;
        font.draw(picture, panelSide + (width - font.width(text)) / 2,
                  top + 1 + panelPadding + static_cast<int>(i) * font.lineHeight(), text, colour);
    }
}

} // namespace quorvane::app
