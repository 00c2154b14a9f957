/*
 * Keeps one shared record of tuning values behind getters and setters. Getters read through
 * Current and setters write through Change, and both reach the record through GetAiSettings, which
 * makes it when needed.
 */
#include "game/world/ai_settings.h"

#include <new>

namespace {

AiSettings* gSettings = nullptr;
// What a getter answers while no record can be made.
const AiSettings kDefaults;

const AiSettings& Current() {
    const AiSettings* settings = GetAiSettings();
    return settings != nullptr ? *settings : kDefaults;
}

// With no record to write to, the change is dropped and the getters go on answering the defaults.
template <class F> void Change(F&& change) {
    if (AiSettings* settings = GetAiSettings()) {
        change(*settings);
    }
}

} // namespace

AiSettings* GetAiSettings() {
    // After a failed allocation the pointer is still null, so the next call tries again.
    if (gSettings == nullptr) {
        gSettings = new (std::nothrow) AiSettings;
    }
    return gSettings;
}

void DestroyAiSettings() {
    delete gSettings;
    gSettings = nullptr;
}

std::uint16_t AiGetThinkSwitch() {
    return Current().thinkSwitch;
}

void AiSetThinkSwitch(std::uint16_t value) {
    Change([&](AiSettings& s) { s.thinkSwitch = value; });
}

std::uint16_t AiGetReservedValue() {
    return Current().reserved;
}

void AiSetReservedValue(std::uint16_t value) {
    Change([&](AiSettings& s) { s.reserved = value; });
}

std::uint16_t AiGetHoleWait() {
    return Current().holeWait;
}

void AiSetHoleWait(std::uint16_t value) {
    Change([&](AiSettings& s) { s.holeWait = value; });
}

std::uint16_t AiGetClimbBits() {
    return Current().climbBits;
}

void AiSetClimbBits(std::uint16_t value) {
    Change([&](AiSettings& s) { s.climbBits = value; });
}
