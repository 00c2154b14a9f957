/*
 * Collects named build steps during static initialisation, then runs them in name order to fill a
 * folder with data. A step can write loose files at once or queue resources in memory under the
 * file they belong to. The queued ones are checked, packed and written only after the last step,
 * so a later step can still replace what an earlier one queued. The first failure ends the build
 * with false, and files written before it stay on disk.
 */
#include "tools/demo/demo_data.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

namespace demo {
namespace {

struct RegisteredStep {
    std::string name;
    DemoStep step;
};

// Function-local so that registrations from other files' static initialisers find it constructed.
std::vector<RegisteredStep>& Steps() {
    static std::vector<RegisteredStep> steps;
    return steps;
}

// rel must not be absolute: joining an absolute path would drop the root.
std::filesystem::path HostPath(const std::string& root, const std::string& rel) {
    return std::filesystem::path(root) / std::filesystem::path(rel);
}

bool MakeParent(const std::filesystem::path& path) {
    std::error_code ec;
    // A folder that already exists is no error here; ec is set only when one cannot be made.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "demo_data: cannot make %s: %s\n", path.parent_path().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace

DemoStepRegistration::DemoStepRegistration(const char* name, DemoStep step) {
    Steps().push_back({name, step});
}

void DemoData::AddResource(const std::string& file, fixtures::PackedResource resource) {
    std::vector<fixtures::PackedResource>& resources = packed_[file];
    for (fixtures::PackedResource& held : resources) {
        if (held.type == resource.type && held.id == resource.id) {
            // The replacement takes the old one's place in the list, so the order of the packed
            // file does not change.
            held = std::move(resource);
            return;
        }
    }
    resources.push_back(std::move(resource));
}

bool DemoData::WriteFile(const std::string& relPath, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = HostPath(root_, relPath);
    if (!MakeParent(path)) {
        return false;
    }
    if (!fixtures::WriteFileAtomically(path.string(), bytes)) {
        std::fprintf(stderr, "demo_data: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool DemoData::WriteFile(const std::string& relPath, const std::string& text) {
    return WriteFile(relPath, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool DemoData::MakeFolder(const std::string& relPath) {
    std::error_code ec;
    std::filesystem::create_directories(HostPath(root_, relPath), ec);
    if (ec) {
        std::fprintf(stderr, "demo_data: cannot make %s: %s\n", relPath.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool DemoData::WritePackedFiles() {
    for (const auto& [file, resources] : packed_) {
        // Two steps giving one file the same type and id would leave one of them unreachable.
        std::set<std::pair<std::uint32_t, std::uint16_t>> seen;
        for (const fixtures::PackedResource& r : resources) {
            // Tags are compared in normalised form here but as given in AddResource, so two
            // spellings of one tag are both kept there and stop the build here.
            if (!seen.insert({fixtures::NormalisedTag(r.type), r.id}).second) {
                std::fprintf(stderr, "demo_data: %s holds %.4s %u twice\n", file.c_str(), r.type.data(),
                             unsigned(r.id));
                return false;
            }
        }
        std::string error;
        if (!fixtures::Packable(resources, &error)) {
            std::fprintf(stderr, "demo_data: %s cannot be packed: %s\n", file.c_str(), error.c_str());
            return false;
        }
        // Only the last letter decides: a name ending in F or f becomes a KVF, and
        // "Resource/UI.KVX" a KVX.
        const bool sequential = file.size() >= 4 && (file.back() == 'F' || file.back() == 'f');
        const std::vector<std::uint8_t> bytes =
            sequential ? fixtures::BuildKvf(resources) : fixtures::BuildKvx(resources);
        if (!WriteFile(file, bytes)) {
            return false;
        }
    }
    return true;
}

bool BuildDemoData(DemoData& data) {
    std::vector<RegisteredStep> steps = Steps();
    // Registration order across source files is not fixed by C++, so sorting keeps the output the
    // same from build to build. Names compare as text: "43-builtin-sets" runs before "display",
    // and a "10-" would run before a "9-".
    std::stable_sort(steps.begin(), steps.end(),
                     [](const RegisteredStep& a, const RegisteredStep& b) { return a.name < b.name; });
    for (const RegisteredStep& s : steps) {
        if (!s.step(data)) {
            std::fprintf(stderr, "demo_data: step \"%s\" failed\n", s.name.c_str());
            return false;
        }
    }
    return data.WritePackedFiles();
}

} // namespace demo
