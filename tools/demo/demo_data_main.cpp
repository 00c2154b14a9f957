// demo_data <folder>: builds the demo data set into <folder>, the user data directory of `make play`.
#include "tools/demo/demo_data.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_data <folder>\n");
        return 2;
    }
    demo::DemoData data(argv[1]);
    if (!data.MakeFolder("Resource") || !demo::BuildDemoData(data)) {
        return 1;
    }
    return 0;
}
