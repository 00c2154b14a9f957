#include "game/world/world_step.h"

#include <algorithm>
#include <vector>

#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

namespace {

bool Holds(const PtrArray& list, const void* element) {
    for (int i = 0; i < list.count; ++i) {
        if (list.slots[i] == element) {
            return true;
        }
    }
    return false;
}

// The volumes animated when the step begins, each once, as long as it is still animated when its turn
// comes: a volume leaving the list during its own update neither makes the next one miss its turn nor,
// coming back, gets a second one. A volume joining during the walk starts with the next step.
void StepAnimatedVolumes(VolumeList& list) {
    std::vector<Volume*> due;
    due.reserve(static_cast<std::size_t>(std::max<int>(list.count, 0)));
    for (int i = 0; i < list.count; ++i) {
        due.push_back(list.Get(i));
    }
    for (Volume* volume : due) {
        if (Holds(list, volume)) {
            volume->Update(0);
        }
    }
}

void StepActiveSkins(SkinList& list) {
    for (void* e = PtrArraySelfFirst(list, kPtrArrayForward); e != nullptr; e = PtrArraySelfNext(list)) {
        static_cast<VolumeSkin*>(e)->Update(0);
    }
    PtrArraySelfEnd(list);
}

} // namespace

void StepWorld(const PlayerControlMap* controlMap) {
    const WorldHooks& hooks = GetWorldHooks();
    if (hooks.simulating() == 0) {
        hooks.itemListTickDisplay();
        return;
    }
    hooks.characterStep(controlMap);
    hooks.itemListTick();
    if (VolumeList* volumes = hooks.animatedVolumes()) {
        StepAnimatedVolumes(*volumes);
    }
    if (SkinList* skins = hooks.activeSkins()) {
        StepActiveSkins(*skins);
    }
}
