/*
 * Shows one player's data in a slot made of child widgets and keeps a copy in info_. The setters
 * for character, colour, readiness and name store the value first and then update the matching
 * part, so the two stay in step. The picture depends on both the open flag and the character, so a
 * change to either redraws it.
 */
#include "game/frontend/player_slot_widget.h"

#include <cstdio>

#include "game/frontend/screen_parts.h"

namespace {

// These are child positions, so the order of the children in the layout must match them.
constexpr int kColourPart = 1;
constexpr int kReadyPart = 2;
constexpr int kNamePart = 3;
constexpr int kNumberPart = 4;

} // namespace

PlayerSlotWidget::PlayerSlotWidget(std::uint16_t id) : Widget(id) {
    SetKind(kWidgetTypePlayerSlot);
}

PlayerSlotWidget::PlayerSlotWidget(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kWidgetTypePlayerSlot);
}

Widget* PlayerSlotWidget::Part(int n) const {
    // The picture button is found by its id wherever the layout put it; the others by their place.
    return n == 0 ? FindWidget(kSlotPictureButton) : GetChild(std::int16_t(n));
}

// A closed slot hides any character. In an open one, characters 1 to 3 give frames 0 to 2, and 0
// or anything above 3 gives the empty frame.
std::uint16_t PlayerSlotWidget::PictureFrame() const {
    if (open_ == 0) {
        return kSlotFrameClosed;
    }
    const std::uint16_t c = info_.GetCharacter();
    return c >= 1 && c <= 3 ? std::uint16_t(c - 1) : kSlotFrameNoCharacter;
}

void PlayerSlotWidget::ShowPicture() {
    SetPartPicture(Part(0), 0, PictureFrame());
}

void PlayerSlotWidget::Reset() {
    open_ = 1;
    info_.Reset();
    SetName("");
    SetCharacter(0);
    // Goes straight to info_ because SetColour would show the colour part, which an empty slot
    // keeps hidden.
    info_.SetColour(0);
    if (Widget* colour = Part(kColourPart)) {
        colour->Show(0);
    }
    SetReady(0);
}

void PlayerSlotWidget::SetCharacter(std::uint16_t character) {
    info_.SetCharacter(character);
    ShowPicture();
}

void PlayerSlotWidget::SetColour(std::uint16_t colour) {
    info_.SetColour(colour);
    if (Widget* part = Part(kColourPart)) {
        // Frames are one above the colour, so colour 0 shows frame 1.
        SetPartPicture(part, 0, std::uint16_t(colour + 1));
        part->Show(1);
    }
}

void PlayerSlotWidget::SetReady(std::uint16_t ready) {
    info_.SetReady(ready);
    if (Widget* part = Part(kReadyPart)) {
        part->Show(ready != 0 ? 1 : 0);
    }
}

void PlayerSlotWidget::SetName(const char* name) {
    info_.SetName(name != nullptr ? name : "");
    SetPartText(Part(kNamePart), info_.GetName());
}

// The number is only displayed; it is not kept in info_.
void PlayerSlotWidget::SetNumber(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    SetPartText(Part(kNumberPart), text);
}

void PlayerSlotWidget::SetOpen(std::uint16_t open) {
    open_ = open;
    ShowPicture();
}

// Uses the setters so that the parts follow the data. The name, number and open state stay as they
// were.
void PlayerSlotWidget::CopyFrom(const PlayerInfo& info) {
    SetCharacter(info.GetCharacter());
    SetColour(info.GetColour());
    SetReady(info.GetReady());
}
