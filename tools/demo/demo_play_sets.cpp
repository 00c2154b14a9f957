// The sets the play commands tell apart: the training set (18009, no hub, not in the progress table) of two
// short walks to an exit, a one-level set that keeps best times, and the fanfare of the best-time screen.
#include "tools/demo/demo_play_sets.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_world.h"
#include "tools/fixtures/demo_play_levels.h"
#include "tools/fixtures/demo_sounds.h"
#include "tools/fixtures/level_file.h"

namespace demo {
namespace {

bool AddPlaySets(DemoData& data) {
    const std::int16_t lengths[] = {kTrainingFirstLength, kTrainingSecondLength, kTimeTrialLength};
    for (std::uint16_t i = 0; i < 3; ++i) {
        data.AddResource(kPlaySetLevelsFile,
                         fixtures::MakeResource("lvl", static_cast<std::uint16_t>(kTrainingFirstLevelId + i),
                                                fixtures::LevelFileBytes(fixtures::WalkRightLevel(lengths[i]))));
    }
    data.AddResource(kDemoLevelsFile,
                     fixtures::MakeResource("lvs", kTrainingSetId,
                                            fixtures::LevelSetBytes({"Walks.KVX",
                                                                     "Training",
                                                                     kNoHubFlag,
                                                                     {{kTrainingFirstLevelId, "Walk"},
                                                                      {kTrainingFirstLevelId + 1, "Walk On"}},
                                                                     std::nullopt})));
    data.AddResource(kDemoLevelsFile,
                     fixtures::MakeResource(
                         "lvs", kTimeTrialSetId,
                         fixtures::LevelSetBytes(
                             {"Walks.KVX", "Time Trial", 0, {{kTrainingFirstLevelId + 2, "Sprint"}}, std::nullopt})));
    data.AddResource(fixtures::kDemoSoundFile, fixtures::MakeResource("AIF", kFanfareSample, fixtures::FanfareAiff()));
    return true;
}

} // namespace

GP2_DEMO_STEP("42-play-sets", AddPlaySets);

} // namespace demo
