#pragma once

// The description of a session that the session browser edits and then hosts or joins.
#include <cstdint>

class SessionName {
public:
    static constexpr std::uint32_t kNameSize = 32;

    SessionName();
    ~SessionName() {}

    void GetGuid(std::uint8_t out[16]) const;
    void SetGuid(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    char* Name() { return name_; }
    // Copies at most 32 bytes; the stored name always ends within its field.
    void SetName(const char* name);
    std::uint16_t GetMaxPlayers() const { return maxPlayers_; }
    void SetMaxPlayers(std::uint16_t n) { maxPlayers_ = n; }
    std::uint16_t GetPlayerCount() const { return playerCount_; }
    void SetPlayerCount(std::uint16_t n) { playerCount_ = n; }

private:
    std::uint8_t guid_[16] = {};
    char name_[kNameSize + 1] = {};
    std::uint16_t maxPlayers_ = 8;
    std::uint16_t playerCount_ = 0;
};
