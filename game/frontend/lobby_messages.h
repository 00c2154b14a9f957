#pragma once

// What the lobby says and hears while no game runs: the level description (650) and game options (658)
// the host sends, and what a client makes of them, and the chat log that 654 texts fill. Every field of
// a received message is checked here again, whatever passed the transport's view: the lobby also takes
// messages delivered locally.
#include <array>
#include <cstdint>

#include "game/session/net_message.h"
#include "game/session/session_roster.h"

// A level file sent to clients is never near this; a larger announced size is refused.
inline constexpr std::uint32_t kLevelFileSizeCap = 16u * 1024u * 1024u;

struct LevelDescription {
    std::uint16_t fromSet = 0; // 1: the set's level; 0: a level file
    std::uint32_t setId = 0;
    std::uint16_t index = 0;
    std::array<char, kLevelFileNameSize> fileName{};
    std::array<std::uint16_t, 6> stamp{}; // year, month, day, hour, minute, second
    std::uint32_t fileSize = 0;
};

enum class LobbyRefusal {
    kNone,
    kShort,    // fewer bytes than the message's fields
    kName,     // the file name lacks its end within its field, or is not a bare name
    kFileSize, // the announced size reaches the cap
    kIndex,    // the set does not load or has no such entry
    kPath,     // no place for the file in the downloaded-levels folder
    kOption,   // an option outside its widget's range
};

// 300 bytes from the host to the others; unused bytes zero, the name cut to its field with its NUL.
NetMessageBuffer EncodeLevelDescription(std::uint32_t hostId, const LevelDescription& description);
// The fields only; a file-form name must end within its field and be a bare name, and its size lie
// under the cap. The set form's index is checked when the set is loaded.
LobbyRefusal DecodeLevelDescription(const NetMessage& message, LevelDescription& out);
// The roster's level as the host describes it (the file's times and size from the file itself).
LevelDescription DescribeRosterLevel(const SessionRoster& roster);

// A client takes a received description into the roster: the set loaded with its current index, or the
// local path in the downloaded-levels folder with the stamp and size. A refused description shows its
// box and resets the roster's level choice.
LobbyRefusal ApplyLevelDescription(const NetMessage& message, SessionRoster& roster);

// The range each option's widget allows.
struct OptionRange {
    std::int16_t minimum = 0;
    std::int16_t maximum = 1;
};
using OptionRanges = std::array<OptionRange, kGameOptionCount>;
// Used where a widget is missing.
OptionRanges DefaultOptionRanges();

// 36 bytes from the host to the others.
NetMessageBuffer EncodeGameOptions(std::uint32_t hostId, const std::array<std::uint16_t, kGameOptionCount>& options);
// All five or none: one option outside its range refuses the message.
LobbyRefusal DecodeGameOptions(const NetMessage& message, const OptionRanges& ranges,
                               std::array<std::uint16_t, kGameOptionCount>& out);

// ---- The chat log ----

inline constexpr int kChatLines = 12;
inline constexpr std::uint32_t kChatFontBase = 760; // + colour; 760 is the text colour
inline constexpr std::uint8_t kChatColours = 9;

struct ChatLine {
    std::uint32_t font = kChatFontBase;
    std::array<char, kTextMaxLength + 1> text{};
};

struct ChatLog {
    std::array<ChatLine, kChatLines> lines{};
    int used = 0;
};

// A full log moves every line up by one and the new line becomes the last.
void ChatLogAdd(ChatLog& log, std::uint32_t font, const char* text);

// A 654's fields, cut to what the message holds: the text ends at its NUL or its field, a colour
// outside 0-8 is 0. 0 when the message is too short to hold a text.
struct ChatText {
    std::uint32_t firstSender = 0;
    std::uint8_t colour = 0;
    std::array<char, kTextMaxLength + 1> text{};
};
int DecodeChatText(const NetMessage& message, ChatText& out);
// "name:" in the sender's colour, then the text in colour 0; nothing for a sender without a name
// (the caller gives null for one without a slot).
int ChatLogAddText(ChatLog& log, const char* senderName, const ChatText& text);
