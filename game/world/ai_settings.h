#pragma once

// The tuning values the Monks' thinking reads: one record for the program, made with its defaults on first
// use and deleted by the end of a game, so the next game starts from the defaults again.
#include <cstdint>

struct AiSettings {
    std::uint16_t thinkSwitch = 1; // 1: every Monk thinks each play step
    std::uint16_t previousSwitch = 0;
    std::uint16_t reserved = 8;
    std::uint16_t holeWait = 25; // clock ticks a Monk stays in a hole before it thinks again
    std::uint16_t climbBits = 2; // given to every Monk when it thinks
};

// Null only when memory runs out.
AiSettings* GetAiSettings();
void DestroyAiSettings();

std::uint16_t AiGetThinkSwitch();
void AiSetThinkSwitch(std::uint16_t value);
std::uint16_t AiGetReservedValue();
void AiSetReservedValue(std::uint16_t value);
std::uint16_t AiGetHoleWait();
void AiSetHoleWait(std::uint16_t value);
std::uint16_t AiGetClimbBits();
void AiSetClimbBits(std::uint16_t value);
