#pragma once

// One player's place in the lobby and in the standings: the player's character picture (a button the host
// clicks to eject or to open and close the slot), colour, ready mark, name and a score or number.
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/session/session_roster.h"

inline constexpr std::uint16_t kWidgetTypePlayerSlot = 262;
inline constexpr std::uint16_t kSlotPictureButton = 1378;
inline constexpr std::uint16_t kSlotFrameClosed = 18;
inline constexpr std::uint16_t kSlotFrameNoCharacter = 17;

class PlayerSlotWidget : public Widget {
public:
    explicit PlayerSlotWidget(std::uint16_t id);
    PlayerSlotWidget(ByteStream& stream, std::uint16_t swap);
    ~PlayerSlotWidget() override = default;

    // Open, no name, character 0 and colour 0 (its picture hidden), not ready.
    void Reset();
    void SetCharacter(std::uint16_t character);
    // The colour picture shows frame colour + 1.
    void SetColour(std::uint16_t colour);
    void SetReady(std::uint16_t ready);
    void SetName(const char* name);
    void SetNumber(int number);
    void SetOpen(std::uint16_t open);
    // Character, colour and ready.
    void CopyFrom(const PlayerInfo& info);

    const PlayerInfo& Info() const { return info_; }
    std::uint16_t IsOpen() const { return open_; }
    // Frame 18 when closed, 0-2 for characters 1-3, 17 for none.
    std::uint16_t PictureFrame() const;

private:
    Widget* Part(int n) const;
    void ShowPicture();

    PlayerInfo info_;
    std::uint16_t open_ = 1;
};
