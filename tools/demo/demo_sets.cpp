// The hub set 18008 (progress kind 4), which a new single-player game starts in: the wide yard, then the
// same two demo levels as set 18000 (kind 1) and the gates to every world set; their exits lead to world
// sets. The session's roster looks for both sets by their kinds.
#include "tools/demo/demo_builtin_sets.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_world.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/resource_packer.h"

namespace {

bool AddSets(demo::DemoData& data) {
    using namespace demo;
    data.AddResource(kDemoLevelsFile,
                     fixtures::MakeResource("lvs", kDemoHubSetId,
                                            fixtures::LevelSetBytes({"Demo.KVX",
                                                                     "Demo Hub",
                                                                     0,
                                                                     {{kDemoWideLevelId, "The Yard"},
                                                                      {kDemoFirstLevelId, "First Steps"},
                                                                      {kDemoFirstLevelId + 1, "Up The Ladder"},
                                                                      {kHubGatesLevelId, "The Gates"}},
                                                                     std::nullopt})));
    return true;
}

} // namespace

GP2_DEMO_STEP("41-sets", AddSets);
