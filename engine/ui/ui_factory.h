#pragma once

// Layouts are 'xui' resources built by the one registered factory from 16-bit class codes. The
// library's base factory builds the library's own classes; a program derives its factory from it,
// builds its own codes and gives every other code back to the base, so one layout can nest library
// and program classes freely.
#include <cstdint>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/resource_file.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widget.h"

// WidgetType: -1 ends a run of records.
inline constexpr std::uint16_t kWidgetTypeEnd = 0xFFFF;
inline constexpr std::uint16_t kWidgetTypeWidget = 20;
// ScreenType: -1 builds nothing.
inline constexpr std::uint16_t kScreenTypeNone = 0xFFFF;

inline constexpr ResourceType kUiLayoutType = ResourceTypeTag("xui");

class UiFactoryBase {
public:
    // Registers the new factory as the current one.
    UiFactoryBase();
    UiFactoryBase(const UiFactoryBase&) = delete;
    UiFactoryBase& operator=(const UiFactoryBase&) = delete;
    // Clears the registration.
    virtual ~UiFactoryBase();

    // Reads a u16 code and builds its class from the rest of the record; null for -1 and for codes it
    // does not build (the code is then consumed).
    virtual UiObject* CreateWidget(ByteStream& stream, std::uint16_t swap);
    // Reads a u16 code; the base builds no screens.
    virtual UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap);
};

UiFactoryBase* GetUiFactory();

// For a program's factory: steps back over the code it read, so the base reads it again.
void UiGiveBackCode(ByteStream& stream);

// Builds the screen of layout ('xui', screenNumber); it holds its first reference. Null when the
// resource is missing, builds no screen, or nests deeper than the layout readers allow.
UiScreen* LoadUiLayout(std::int16_t screenNumber);

// How a program's CreateScreen builds one of its screen classes: default-constructed, Init, then the
// whole record read with the top flag.
template <class T> UiScreen* UiMakeScreen(ByteStream& stream, std::uint16_t swap) {
    T* screen = new (std::nothrow) T();
    if (screen == nullptr) {
        return nullptr;
    }
    screen->Init();
    screen->Read(stream, swap, 1);
    return screen;
}
