/*
 * Reads and edits INI files in the manner of the Windows profile calls, on paths translated by
 * HostPath. A lookup or an edit loads the whole file as lines, finds the section's range with
 * FindSection and works within it; nothing is cached between calls. An edit changes the list of
 * lines and hands it to WriteLines, which replaces the file through a temporary one. Lines that
 * are not edited keep their text, comments included, but all line ends become CR LF.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/internal.h"
#include "platform/system.h"
#include "platform/write_gate.h"

namespace platform {
namespace {
using detail::SameIgnoringCase;

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// The file as lines without their ends; Windows writes CR LF, hand-edited files may not. `readable`
// is false when the file is there but could not be read in full: rewriting it from what was read
// would throw the rest away.
std::vector<std::string> ReadLines(const std::string& path, bool& readable) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        struct stat info {};
        // A missing file counts as readable and empty, which lets a write create it. One that
        // exists but cannot be opened does not.
        readable = stat(path.c_str(), &info) != 0 && errno == ENOENT;
        return lines;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error counts here.
    readable = !in.bad();
    return lines;
}

// "[name]" -> name; false for other lines.
bool SectionName(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') {
        return false;
    }
    // The first closing bracket ends the name and the rest of the line is ignored: "[ Video ] old"
    // gives Video.
    std::size_t close = t.find(']');
    if (close == std::string::npos) {
        return false;
    }
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" -> key and value; false for comments and lines without '='.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') {
        return false;
    }
    // Only the first equals sign splits, so path=a=b gives the value a=b.
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

std::string Unquote(const std::string& value) {
    // Takes off one matching pair; the size test keeps a lone quote from serving as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Lines [begin, end) of the section's body; begin is npos when the section is missing.
struct SectionSpan {
    // Index of the header line itself; the body starts one line further.
    std::size_t header = std::string::npos;
    std::size_t end = 0;
};

SectionSpan FindSection(const std::vector<std::string>& lines, const std::string& section) {
    SectionSpan span;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!SectionName(lines[i], name)) {
            continue;
        }
        // The next header of any name closes the section. For the lines [A], x=1, [B] and section
        // A, header is 0 and end is 2. A later section of the same name is not reached.
        if (span.header != std::string::npos) {
            span.end = i;
            return span;
        }
        if (SameIgnoringCase(name, section)) {
            span.header = i;
        }
    }
    span.end = lines.size();
    return span;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    // Sits beside the target so that the rename stays within one file system and swaps the file in
    // one step; until then the old contents remain.
    std::string temp = path + ".tmp~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        // Written as the gate lets it through, each piece on its way before the next is asked for.
        std::size_t done = 0;
        while (out && done < text.size()) {
            const std::size_t allowed = DiskWriteAllowance(path.c_str(), text.size() - done);
            if (allowed == 0) {
                // Gives up on the write: done stays short of the size, so the temporary file is
                // removed below.
                break;
            }
            out.write(text.data() + done, static_cast<std::streamsize>(allowed));
            out.flush();
            done += allowed;
        }
        if (!out || done < text.size()) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    DiskWriteAllowance(path.c_str(), 0);
    // The block above has closed the stream, so a finished file is moved into place.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const std::string& fileName) {
    bool readable = false;
    std::vector<std::string> lines = ReadLines(HostPath(fileName), readable);
    std::string names;
    if (section == nullptr) {
        for (const std::string& line : lines) {
            std::string name;
            if (SectionName(line, name)) {
                names += name;
                // Each name carries its own NUL, so the result has NULs inside and its length must
                // come from size().
                names += '\0';
            }
        }
        return names;
    }
    SectionSpan span = FindSection(lines, section);
    if (span.header != std::string::npos) {
        for (std::size_t i = span.header + 1; i < span.end; ++i) {
            std::string k, v;
            if (!KeyValue(lines[i], k, v)) {
                continue;
            }
            if (key == nullptr) {
                names += k;
                names += '\0';
            } else if (SameIgnoringCase(k, key)) {
                // The first match wins, and a key with nothing after its equals sign returns an
                // empty string, not the default.
                return Unquote(v);
            }
        }
    }
    if (key == nullptr) {
        return names;
    }
    // Windows trims trailing blanks of the default as well.
    std::string fallback = defaultValue == nullptr ? std::string() : std::string(defaultValue);
    while (!fallback.empty() && fallback.back() == ' ') {
        fallback.pop_back();
    }
    return fallback;
}

std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const std::string& fileName) {
    if (section == nullptr || key == nullptr) {
        return defaultValue;
    }
    // With a null default a missing key comes back empty, which fails the digit test below and
    // yields defaultValue.
    std::string value = GetPrivateProfileString(section, key, nullptr, fileName);
    std::size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    if (i >= value.size() || !std::isdigit(static_cast<unsigned char>(value[i]))) {
        return defaultValue;
    }
    std::uint32_t number = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        number = number * 10 + static_cast<std::uint32_t>(value[i] - '0'); // wraps like the system's
    }
    // Negating as unsigned avoids signed overflow: 5 with a minus becomes 4294967291, which
    // converts to -5.
    return static_cast<std::int32_t>(negative ? 0u - number : number);
}

// Null arguments choose the operation: no key removes the section, no value removes the key,
// otherwise the entry is set. Removing what is not there succeeds without rewriting the file.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& fileName) {
    if (section == nullptr) {
        return true; // Windows: flush the cache; we keep none
    }
    std::string path = HostPath(fileName);
    bool readable = false;
    std::vector<std::string> lines = ReadLines(path, readable);
    if (!readable) {
        return false;
    }
    SectionSpan span = FindSection(lines, section);
    if (key == nullptr) {
        if (span.header == std::string::npos) {
            return true;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header),
                    lines.begin() + static_cast<std::ptrdiff_t>(span.end));
        return WriteLines(path, lines);
    }
    std::size_t found = std::string::npos;
    std::string storedKey = key;
    if (span.header != std::string::npos) {
        for (std::size_t i = span.header + 1; i < span.end; ++i) {
            std::string k, v;
            if (KeyValue(lines[i], k, v) && SameIgnoringCase(k, key)) {
                found = i;
                // Keeps the file's own spelling: writing WIDTH over Width=1 leaves the key as
                // Width.
                storedKey = k;
                break;
            }
        }
    }
    if (value == nullptr) {
        if (found == std::string::npos) {
            return true;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
        return WriteLines(path, lines);
    }
    std::string entry = storedKey + "=" + value;
    if (found != std::string::npos) {
        lines[found] = entry;
    } else if (span.header != std::string::npos) {
        // After the section's last entry, before any blank lines that part it from the next one.
        std::size_t at = span.end;
        // With the header at 2, an entry at 3, a blank at 4 and the next header at 5, at moves
        // from 5 to 4. The bound keeps it below the header when the section is empty.
        while (at > span.header + 1 && Trim(lines[at - 1]).empty()) {
            --at;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    } else {
        // A missing section goes at the end of the file, which is also how a new file gets its
        // first lines.
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
    return WriteLines(path, lines);
}

} // namespace platform
