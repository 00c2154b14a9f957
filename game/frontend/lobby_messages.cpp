/*
 * Packs the host's level choice and game options into network messages, and unpacks and checks
 * them on the client before the roster changes. Describing the roster's level, encoding it,
 * decoding it and applying it form one chain, with fixed byte offsets shared by both ends.
 * Refusals after the length check show a message box and reset the level choice. Option decoding
 * follows the same pattern but only returns values and leaves the roster to its caller. The chat
 * part turns a received text into two lines of a fixed-size log that drops its oldest line.
 */
#include "game/frontend/lobby_messages.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "engine/ui/main_window.h"
#include "game/session/downloaded_levels.h"
#include "game/world/level_set.h"

namespace {

// Byte positions counted from the start of the message. Encoder and decoder share them, so moving
// one changes the format for both ends. The set id at 22 is not on a four-byte boundary, which is
// why fields go through the NetPut and NetGet helpers.
constexpr std::uint32_t kFromSetOffset = 20;
constexpr std::uint32_t kSetIdOffset = 22;
constexpr std::uint32_t kIndexOffset = 26;
constexpr std::uint32_t kStampOffset = 284;
constexpr std::uint32_t kFileSizeOffset = 296;
constexpr std::uint32_t kOptionsOffset = 20;
constexpr std::uint32_t kFirstSenderOffset = 20;
constexpr std::uint32_t kColourOffset = 24;

// No folder part, no drive, nothing that names a folder: the name is used only inside the
// downloaded-levels folder.
bool BareName(std::string_view name) {
    // The extracted name is thrown away and only the sign of the result counts. Two dots in a row
    // are refused anywhere, so "a..b" fails too.
    std::array<char, kPathMax> bare{};
    return name.find("..") == std::string_view::npos && PathBareName(name, bare) >= 0;
}

// Reads at most limit bytes, so the source needs no NUL within them, and writes at most outSize
// bytes including the NUL. With limit 5 and outSize 8, "abcdefgh" becomes "abcde". outSize must be
// at least 1, and bytes after the NUL are left as they were.
void CopyCut(const char* text, std::size_t limit, char* out, std::size_t outSize) {
    const std::size_t n = strnlen(text, limit < outSize ? limit : outSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Covers both a set that does not load and an index it does not have; the caller gets the same
// reason for either.
LobbyRefusal RefuseSet(SessionRoster& roster, const LevelDescription& d) {
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), "Failed to load level #%d from %lu!", int(d.index),
                  static_cast<unsigned long>(d.setId));
    ShowMessage(text.data());
    SessionRosterResetLevel(roster);
    return LobbyRefusal::kIndex;
}

LobbyRefusal RefuseFile(SessionRoster& roster, const char* name, LobbyRefusal why) {
    // The fixed words and quotes take 30 characters, so a full-length name still fits with its
    // NUL.
    std::array<char, kLevelFileNameSize + 40> text{};
    std::snprintf(text.data(), text.size(), "Failed to create level file \"%s\"", name);
    ShowMessage(text.data());
    SessionRosterResetLevel(roster);
    return why;
}

} // namespace

NetMessageBuffer EncodeLevelDescription(std::uint32_t hostId, const LevelDescription& d) {
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgLevelInfo, hostId, kNetToOthers, kLevelInfoSize);
    NetMessage m = buffer.View();
    NetPutU16(m, kFromSetOffset, d.fromSet);
    NetPutU32(m, kSetIdOffset, d.setId);
    NetPutU16(m, kIndexOffset, d.index);
    CopyCut(d.fileName.data(), d.fileName.size() - 1, reinterpret_cast<char*>(m.bytes + kLevelFileNameOffset),
            kLevelFileNameSize);
    // Six 16-bit values fill bytes 284 to 295, and the file size follows at 296, ending the
    // 300-byte message.
    for (std::size_t i = 0; i < d.stamp.size(); ++i) {
        NetPutU16(m, kStampOffset + 2 * std::uint32_t(i), d.stamp[i]);
    }
    NetPutU32(m, kFileSizeOffset, d.fileSize);
    return buffer;
}

LobbyRefusal DecodeLevelDescription(const NetMessage& m, LevelDescription& out) {
    if (m.bytes == nullptr || m.length < kLevelInfoSize) {
        return LobbyRefusal::kShort;
    }
    // The fields are filled in before the name and size are judged, so after those refusals the
    // caller can still read which form the message had.
    out = LevelDescription{};
    out.fromSet = NetGetU16(m, kFromSetOffset);
    out.setId = NetGetU32(m, kSetIdOffset);
    out.index = NetGetU16(m, kIndexOffset);
    for (std::size_t i = 0; i < out.stamp.size(); ++i) {
        out.stamp[i] = NetGetU16(m, kStampOffset + 2 * std::uint32_t(i));
    }
    out.fileSize = NetGetU32(m, kFileSizeOffset);
    // The set form carries no file, so its name and size are not checked.
    if (out.fromSet != 0) {
        return LobbyRefusal::kNone;
    }
    const char* name = reinterpret_cast<const char*>(m.bytes + kLevelFileNameOffset);
    const std::size_t n = strnlen(name, kLevelFileNameSize);
    // A length equal to the field size means no NUL was found inside the field.
    if (n == kLevelFileNameSize || !BareName(std::string_view(name, n))) {
        return LobbyRefusal::kName;
    }
    // The output was zeroed above and n is below the field size, so the copied name stays
    // NUL-ended.
    std::memcpy(out.fileName.data(), name, n);
    // A size of exactly 16777216 is refused; 16777215 passes.
    if (out.fileSize >= kLevelFileSizeCap) {
        return LobbyRefusal::kFileSize;
    }
    return LobbyRefusal::kNone;
}

LevelDescription DescribeRosterLevel(const SessionRoster& roster) {
    LevelDescription d;
    if (SessionRosterUsesLevelSet(roster) != 0) {
        d.fromSet = 1;
        // If the roster claims a set but has none to give, the description goes out with id 0 and
        // index 0.
        if (const LevelSet* set = SessionRosterGetLevelSet(roster)) {
            d.setId = LevelSetGetId(*set);
            d.index = LevelSetGetCurrent(*set);
        }
        return d;
    }
    const char* path = SessionRosterGetLevelPath(roster);
    CopyCut(path + PathFileNameOffset(path), d.fileName.size() - 1, d.fileName.data(), d.fileName.size());
    // A file that does not open leaves the stamp and size at zero while the name is still sent.
    if (const FileId file = FileOpen(path, kFileRead)) {
        // Filled only because the call returns two sets of times; the second one becomes the
        // stamp.
        std::array<std::uint16_t, 6> created{};
        FileGetTimes(file, created.data(), d.stamp.data());
        d.fileSize = FileSize(file);
        FileClose(file);
    }
    return d;
}

LobbyRefusal ApplyLevelDescription(const NetMessage& message, SessionRoster& roster) {
    LevelDescription d;
    const LobbyRefusal why = DecodeLevelDescription(message, d);
    // A message that is too short is dropped without a box, and the roster keeps its level.
    if (why == LobbyRefusal::kShort) {
        return why;
    }
    if (d.fromSet != 0) {
        const RosterLevelSetHooks& hooks = GetRosterLevelSetHooks();
        LevelSet* set = hooks.load != nullptr ? hooks.load(d.setId) : nullptr;
        if (set == nullptr || LevelSetSetCurrent(*set, d.index) == 0) {
            // The roster has not taken the set yet, so it must be released here or it would leak.
            if (set != nullptr && hooks.destroy != nullptr) {
                hooks.destroy(set);
            }
            return RefuseSet(roster, d);
        }
        SessionRosterSetLevelSet(roster, set);
        return LobbyRefusal::kNone;
    }
    // The name for the box comes from the message, since after a name refusal the decoded one is
    // still empty.
    if (why != LobbyRefusal::kNone) {
        // Only what is safe to show: the bytes up to the field's end, NUL-ended.
        std::array<char, kLevelFileNameSize> shown{};
        CopyCut(reinterpret_cast<const char*>(message.bytes + kLevelFileNameOffset), kLevelFileNameSize - 1,
                shown.data(), shown.size());
        return RefuseFile(roster, shown.data(), why);
    }
    std::array<char, kPathMax> path{};
    if (DownloadedLevelPath(d.fileName.data(), path) == 0) {
        return RefuseFile(roster, d.fileName.data(), LobbyRefusal::kPath);
    }
    SessionRosterSetLevelPath(roster, path.data());
    // Reading the path back shows whether the roster accepted it; an empty one counts as a
    // refusal.
    if (SessionRosterGetLevelPath(roster)[0] == '\0') {
        return RefuseFile(roster, d.fileName.data(), LobbyRefusal::kPath);
    }
    SessionRosterSetDateStamp(roster, d.stamp);
    SessionRosterSetExpectedSize(roster, d.fileSize);
    SessionRosterSetTransferOffset(roster, 0);
    return LobbyRefusal::kNone;
}

OptionRanges DefaultOptionRanges() {
    // Option 0 picks co-operative or versus; the others as the lobby's widgets are laid out.
    return OptionRanges{{{0, 1}, {0, 2}, {0, 1}, {0, 9}, {0, 9}}};
}

NetMessageBuffer EncodeGameOptions(std::uint32_t hostId, const std::array<std::uint16_t, kGameOptionCount>& options) {
    NetMessageBuffer buffer = NetMakeMessage(kNetMsgGameOptions, hostId, kNetToOthers, kGameOptionsSize);
    NetMessage m = buffer.View();
    for (std::size_t i = 0; i < options.size(); ++i) {
        NetPutU16(m, kOptionsOffset + 2 * std::uint32_t(i), options[i]);
    }
    return buffer;
}

LobbyRefusal DecodeGameOptions(const NetMessage& m, const OptionRanges& ranges,
                               std::array<std::uint16_t, kGameOptionCount>& out) {
    if (m.bytes == nullptr || m.length < kGameOptionsSize) {
        return LobbyRefusal::kShort;
    }
    // Values are collected apart from the output, so a refusal halfway leaves the caller's options
    // unchanged.
    std::array<std::uint16_t, kGameOptionCount> read{};
    for (std::size_t i = 0; i < read.size(); ++i) {
        read[i] = NetGetU16(m, kOptionsOffset + 2 * std::uint32_t(i));
        // Widened to int so that 65535 compares as itself and fails the maximum, rather than
        // turning into -1.
        const int value = read[i];
        if (value < ranges[i].minimum || value > ranges[i].maximum) {
            return LobbyRefusal::kOption;
        }
    }
    out = read;
    return LobbyRefusal::kNone;
}

void ChatLogAdd(ChatLog& log, std::uint32_t font, const char* text) {
    // With 12 lines used, eleven are copied up, the count drops to 11, and the new text goes into
    // index 11.
    if (log.used == kChatLines) {
        for (int i = 0; i + 1 < kChatLines; ++i) {
            log.lines[std::size_t(i)] = log.lines[std::size_t(i + 1)];
        }
        --log.used;
    }
    ChatLine& line = log.lines[std::size_t(log.used++)];
    line.font = font;
    // Null text is stored as an empty line.
    CopyCut(text != nullptr ? text : "", line.text.size() - 1, line.text.data(), line.text.size());
}

int DecodeChatText(const NetMessage& m, ChatText& out) {
    // At least one byte of text must be present, which also keeps the subtraction below from
    // wrapping around.
    if (m.bytes == nullptr || m.length <= kTextOffset) {
        return 0;
    }
    out = ChatText{};
    out.firstSender = NetGetU32(m, kFirstSenderOffset);
    out.colour = m.bytes[kColourOffset];
    // Colour 8 is kept and 9 becomes 0, so the font number computed from it stays within 760 to
    // 768.
    if (out.colour >= kChatColours) {
        out.colour = 0;
    }
    const std::size_t room = m.length - kTextOffset;
    // The limit is the smaller of the bytes received and the text field, so a text without a NUL
    // is not read past the message.
    CopyCut(reinterpret_cast<const char*>(m.bytes + kTextOffset), room < kTextMaxLength ? room : kTextMaxLength,
            out.text.data(), out.text.size());
    return 1;
}

int ChatLogAddText(ChatLog& log, const char* senderName, const ChatText& text) {
    if (senderName == nullptr) {
        return 0;
    }
    // Two extra places hold the colon and the NUL.
    std::array<char, kPlayerNameSize + 2> head{};
    std::snprintf(head.data(), head.size(), "%s:", senderName);
    // A chat text takes two log lines, so a full log holds six of them. Colour 3 gives font 763.
    ChatLogAdd(log, kChatFontBase + text.colour, head.data());
    ChatLogAdd(log, kChatFontBase, text.text.data());
    return 1;
}
