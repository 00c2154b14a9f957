#pragma once

// The demo-data builder: every file the two programs open is made here from code, deterministically.
// Each piece of the data set is one step in its own file (demo_<what>.cpp) that registers itself with
// GP2_DEMO_STEP; steps run in name order and may add resources to any packed file, which are written once
// every step has run. A step that fails stops the build with its message.
#include "tools/fixtures/resource_packer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demo {

class DemoData {
public:
    explicit DemoData(std::string root) : root_(std::move(root)) {}

    // The output folder: the user data directory of `make play`.
    const std::string& Root() const { return root_; }
    // Adds a resource to the packed file at `file` (relative to the root, '/' separated, e.g.
    // "Resource/UI.KVX"). The extension chooses the container (KVX or KVF). A resource of the same type and
    // id added to that file before is replaced: a later step puts its data in place of a stand-in.
    void AddResource(const std::string& file, fixtures::PackedResource resource);
    // Writes a loose file (relative to the root), making its folders.
    bool WriteFile(const std::string& relPath, const std::vector<std::uint8_t>& bytes);
    bool WriteFile(const std::string& relPath, const std::string& text);
    // Makes a folder (relative to the root).
    bool MakeFolder(const std::string& relPath);

    // Packs every file that resources were added to. Answers false with the reason on stderr.
    bool WritePackedFiles();

private:
    std::string root_;
    std::map<std::string, std::vector<fixtures::PackedResource>> packed_;
};

using DemoStep = bool (*)(DemoData&);

struct DemoStepRegistration {
    DemoStepRegistration(const char* name, DemoStep step);
};

// Runs every registered step in name order, then writes the packed files.
bool BuildDemoData(DemoData& data);

} // namespace demo

#define GP2_DEMO_STEP(name, fn) static const ::demo::DemoStepRegistration gp2DemoStep_##fn(name, fn)
