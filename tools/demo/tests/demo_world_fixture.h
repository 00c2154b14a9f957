#pragma once

// The demo World of DemoWorldStage over a fresh folder, for each test.
#include <gtest/gtest.h>

#include <string>

#include "tools/demo/demo_world_stage.h"
#include "tools/fixtures/temp_dir.h"

class DemoWorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage_.Up(dir_.Path()));
        world_ = stage_.world();
    }
    void TearDown() override {
        stage_.Down();
        world_ = nullptr;
    }

    fixtures::TempDir dir_;
    demo::DemoWorldStage stage_;
    World* world_ = nullptr;
};
