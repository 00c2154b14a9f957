#pragma once

// The object inspector (screen type 1050): the inspected Monk's id, view, movement, cell and home in five
// lines, buttons that step to the previous or next Monk, drive it with the local controls, play its
// animation 704 and show its path, and one that gives the controls back and resumes play. The game's UI
// factory builds it from its layout with MakeObjectInspectorScreen.
#include <cstdint>

#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_labels.h"

inline constexpr std::uint16_t kScreenTypeObjectInspector = 1050;
// Parts of the layout: the panel whose first five text labels are the lines, and the buttons.
inline constexpr std::uint16_t kInspectorPanel = 1800;
inline constexpr std::uint16_t kInspectorPrevious = 1801;
inline constexpr std::uint16_t kInspectorNext = 1802;
inline constexpr std::uint16_t kInspectorControl = 1810;
inline constexpr std::uint16_t kInspectorAnimate = 1812;
inline constexpr std::uint16_t kInspectorPath = 1813;
inline constexpr std::uint16_t kInspectorResume = 1820;
inline constexpr int kInspectorLines = 5;

class ObjectInspectorScreen : public UiScreen {
public:
    ObjectInspectorScreen() = default;
    ~ObjectInspectorScreen() override = default;

    // The screen's record, then the panel's lines; a missing panel or line stays null and shows nothing.
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t Activate() override;

    // The lines anew from the inspected character.
    void RefreshLines();
    TextLabel* GetLine(int n) const { return n >= 0 && n < kInspectorLines ? lines_[n] : nullptr; }

private:
    TextLabel* lines_[kInspectorLines] = {};
};

// For a factory's CreateScreen once it has read the code kScreenTypeObjectInspector.
UiScreen* MakeObjectInspectorScreen(ByteStream& stream, std::uint16_t swap);
