#pragma once

// The editor program's layout factory: it builds the editor's own widget and screen classes from their
// codes and gives every other code back to the library's base factory, so one layout mixes both. The
// editor's widget classes register their codes here as they come into the program.
#include <cstdint>
#include <new>

#include "engine/ui/ui_factory.h"

// Builds one class from the rest of its record (the code already read); null when memory runs out.
using EditorWidgetMaker = UiObject* (*)(ByteStream& stream, std::uint16_t swap);

template <class T> UiObject* MakeEditorWidget(ByteStream& stream, std::uint16_t swap) {
    return new (std::nothrow) T(stream, swap);
}

// Codes 200-263 can be registered; a later registration replaces an earlier one, null removes it. 0 for a
// code outside that range.
int RegisterEditorWidget(std::uint16_t code, EditorWidgetMaker maker);
EditorWidgetMaker FindEditorWidgetMaker(std::uint16_t code);

class UiFactory : public UiFactoryBase {
public:
    UiFactory();

    UiObject* CreateWidget(ByteStream& stream, std::uint16_t swap) override;
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override;
};
