#include "editor/monk_edit.h"

namespace {

MonkEditHooks gHooks;

} // namespace

const MonkEditHooks& GetMonkEditHooks() {
    return gHooks;
}

void SetMonkEditHooks(const MonkEditHooks& hooks) {
    gHooks = hooks;
}

void ResetMonkEditHooks() {
    gHooks = MonkEditHooks{};
}
