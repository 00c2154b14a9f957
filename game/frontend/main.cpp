#include "platform/minimal_app.h"

int main() {
    return platform::RunMinimalApp("Glimmerpit2", 640, 480);
}
