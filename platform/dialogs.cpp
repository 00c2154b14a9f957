// Message boxes and file dialogs: desktop ones for real, scripted answers when headless.
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {
// Once a 65th box is recorded, the oldest one is dropped.
constexpr std::size_t kShownBoxesKept = 64;

// Queued answers are used up from the front, one for each box.
std::deque<int> g_boxAnswers;
std::vector<testing::ShownBox> g_shownBoxes;
// An empty entry stands for a cancelled dialog.
std::deque<std::string> g_dialogAnswers;
std::vector<FileDialogRequest> g_dialogRequests;

const char* ButtonText(int answer) {
    switch (answer) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

bool Has(const std::vector<int>& buttons, int answer) {
    for (int b : buttons) {
        if (b == answer) {
            return true;
        }
    }
    return false;
}

// The answer when the box is closed without a button: Cancel where there is one, OK on an OK box,
// else the default button (the desktop cannot close those boxes on Windows either).
int CloseAnswer(std::uint32_t style) {
    std::vector<int> buttons = MessageBoxButtons(style);
    if (Has(buttons, IDCANCEL)) {
        return IDCANCEL;
    }
    if (buttons.size() == 1) {
        return buttons.front();
    }
    return MessageBoxDefaultAnswer(style);
}

// Shows the box through SDL and returns the chosen button's ID. If SDL cannot show it, the text
// goes to stderr and the default answer is returned, so the caller still gets a usable answer.
int ShowDesktopBox(const std::string& text, const std::string& title, std::uint32_t style) {
    std::vector<int> buttons = MessageBoxButtons(style);
    int defaultAnswer = MessageBoxDefaultAnswer(style);
    int escapeAnswer = CloseAnswer(style);
    std::vector<SDL_MessageBoxButtonData> data;
    for (int answer : buttons) {
        SDL_MessageBoxButtonData b{};
        // The Windows button ID doubles as SDL's button ID, so the pressed value needs no
        // translation back.
        b.buttonid = answer;
        b.text = ButtonText(answer);
        if (answer == defaultAnswer) {
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        // Escape is bound only where there is a Cancel button. On a Yes/No box escapeAnswer is
        // just the default button, and a stray Escape must not choose it.
        if (answer == escapeAnswer && Has(buttons, IDCANCEL)) {
            b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    std::uint32_t icon = style & MB_ICONMASK;
    box.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    if (icon == MB_ICONHAND) {
        box.flags |= SDL_MESSAGEBOX_ERROR;
    } else if (icon == MB_ICONEXCLAMATION) {
        box.flags |= SDL_MESSAGEBOX_WARNING;
    } else {
        // A question icon or no icon at all ends up here as well.
        box.flags |= SDL_MESSAGEBOX_INFORMATION;
    }
    HWND owner = GetActiveWindow();
    box.window = static_cast<SDL_Window*>(NativeWindow(owner));
    box.title = title.c_str();
    box.message = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    // Taken only after the vector is full, since a later push_back could move the array.
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        std::fprintf(stderr, "message box could not be shown (%s): %s: %s\n", SDL_GetError(), title.c_str(),
                     text.c_str());
        return defaultAnswer;
    }
    // SDL leaves a negative value when the box was closed without a button.
    return pressed < 0 ? escapeAnswer : pressed;
}

// Gives the full path of the first executable match in PATH order, or an empty string. Empty PATH
// entries are skipped.
std::string Which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // For "/usr/bin:/bin", 13 characters long, start goes 0, 9, 14 and the loop ends after the
    // last directory.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::string();
}

bool HasExtension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // The dot must come after the last slash: "/saves.old/game" has no extension although its
    // folder name has a dot.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Asks zenity, or kdialog when zenity is missing, and reads the chosen path from its standard
// output. The request's fileName is changed only on success; a cancel or a failed start returns
// false and leaves it alone.
bool DesktopFileDialog(FileDialogRequest& request) {
    std::string start = request.initialDir;
    if (!start.empty() && start.back() != '/') {
        start += '/';
    }
    start += request.fileName;
    std::vector<std::string> argv;
    if (detail::ProgramOnPath("zenity")) {
        // Arguments go to the program as a list without a shell, so spaces or quotes in titles and
        // paths need no escaping.
        argv = {"zenity", "--file-selection", "--title=" + request.title};
        if (request.save) {
            argv.push_back("--save");
            argv.push_back("--confirm-overwrite");
        }
        if (!start.empty()) {
            argv.push_back("--filename=" + start);
        }
        if (!request.filterPattern.empty()) {
            argv.push_back("--file-filter=" + request.filterName + " | " + request.filterPattern);
        }
    } else if (detail::ProgramOnPath("kdialog")) {
        argv = {"kdialog", "--title", request.title, request.save ? "--getsavefilename" : "--getopenfilename",
                start.empty() ? std::string(".") : start};
        if (!request.filterPattern.empty()) {
            // The two choosers want the filter the other way round: zenity takes the name first,
            // kdialog the pattern.
            argv.push_back(request.filterPattern + "|" + request.filterName);
        }
    } else {
        std::fprintf(stderr, "no file chooser (zenity or kdialog) is installed: %s cancelled\n", request.title.c_str());
        return false;
    }
    std::string output;
    if (detail::RunProgram(argv, output) != 0) {
        return false;
    }
    // The chooser ends its line with a newline, which would otherwise become part of the file
    // name.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    if (output.empty()) {
        return false;
    }
    if (request.save && !request.defaultExt.empty() && !HasExtension(output)) {
        output += "." + request.defaultExt;
    }
    request.fileName = output;
    return true;
}
} // namespace

// The order matters twice: it is the left-to-right order on screen and the order the
// default-button index counts in. Unknown types get a lone OK, so the list is never empty.
std::vector<int> MessageBoxButtons(std::uint32_t style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultAnswer(std::uint32_t style) {
    std::vector<int> buttons = MessageBoxButtons(style);
    // The default-button bits hold a zero-based index: MB_YESNO with MB_DEFBUTTON2 (0x100) gives
    // 1, which is IDNO.
    std::size_t index = (style & MB_DEFMASK) >> 8;
    // A default beyond the set's buttons falls back to the first, as Windows does.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBox(const std::string& text, const std::string& title, std::uint32_t style) {
    // Called before the queue is looked at, so that any answer it queues can already serve this
    // box.
    detail::ScriptLoadIfNeeded();
    int answer = 0;
    // Queued answers win even with a real display, and are returned without a check against the
    // style's buttons.
    if (!g_boxAnswers.empty()) {
        answer = g_boxAnswers.front();
        g_boxAnswers.pop_front();
    } else if (IsHeadless()) {
        answer = MessageBoxDefaultAnswer(style);
    } else {
        answer = ShowDesktopBox(text, title, style);
    }
    if (IsHeadless()) {
        std::fprintf(stderr, "[box 0x%04x] %s: %s -> %s\n", static_cast<unsigned>(style), title.c_str(), text.c_str(),
                     ButtonText(answer));
    }
    g_shownBoxes.push_back({text, title, style, answer});
    if (g_shownBoxes.size() > kShownBoxesKept) {
        g_shownBoxes.erase(g_shownBoxes.begin());
    }
    return answer;
}

bool FileDialog(FileDialogRequest& request) {
    // Recorded before it is answered, so the log holds the request as the caller made it.
    g_dialogRequests.push_back(request);
    if (!g_dialogAnswers.empty()) {
        std::string answer = g_dialogAnswers.front();
        g_dialogAnswers.pop_front();
        if (answer.empty()) {
            return false;
        }
        request.fileName = answer;
        return true;
    }
    if (IsHeadless()) {
        return false;
    }
    return DesktopFileDialog(request);
}

bool FileChooserAvailable() {
    // Headless counts as available because FileDialog then answers by itself, with a queued path
    // or a cancel.
    return IsHeadless() || !g_dialogAnswers.empty() || detail::ProgramOnPath("zenity") ||
           detail::ProgramOnPath("kdialog");
}

namespace detail {

void ResetDialogs() {
    g_boxAnswers.clear();
    g_shownBoxes.clear();
    g_dialogAnswers.clear();
    g_dialogRequests.clear();
}

void QueueBoxAnswer(int answer) {
    g_boxAnswers.push_back(answer);
}

void QueueFileDialogAnswer(const std::string& hostPath) {
    g_dialogAnswers.push_back(hostPath);
}

bool ProgramOnPath(const std::string& name) {
    return !Which(name).empty();
}

// Runs a program to its end, collects its standard output and returns its exit code. The result is
// -1 when it could not be started or was ended by a signal, and 127 when the exec itself failed.
int RunProgram(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    if (argv.empty()) {
        return -1;
    }
    std::string path = Which(argv[0]);
    if (path.empty()) {
        return -1;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // These pointers borrow the strings in argv. The list is built before the fork, so the
        // child allocates no memory, which could hang if another thread held the heap lock.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -1;
    }
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(path.c_str(), args.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    char buffer[512];
    // The pipe is emptied before waiting: a child blocked on a full pipe would never exit, and
    // both sides would wait for each other.
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace detail

namespace testing {
// A view of the live list, so later boxes and clears change what the caller sees.
const std::vector<ShownBox>& ShownBoxes() {
    return g_shownBoxes;
}
void ClearShownBoxes() {
    g_shownBoxes.clear();
}
const std::vector<FileDialogRequest>& FileDialogRequests() {
    return g_dialogRequests;
}
} // namespace testing

} // namespace platform
