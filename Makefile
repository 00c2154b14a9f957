# Thin front over CMake. `make play` builds and starts the game on the demo data; `make test` builds
# and runs every test. BUILD_DIR and CMAKE_ARGS choose the configuration (CI uses a sanitizer build).
BUILD_DIR ?= build
CMAKE_ARGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 4)

.PHONY: all deps configure build demo-data play edit ui-preview test clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The demo data set is built into the build tree; it is the game's user data directory.
demo-data: build
	@if [ -x $(BUILD_DIR)/tools/demo_data ]; then $(BUILD_DIR)/tools/demo_data $(BUILD_DIR)/demo-data; \
	else mkdir -p $(BUILD_DIR)/demo-data; fi

# The demo's data CD is the folder GP2 inside the data set, unless GP2_CD_ROOT names another.
play: demo-data
	cd $(BUILD_DIR)/demo-data && GP2_CD_ROOT="$${GP2_CD_ROOT:-$$PWD/GP2}" ../GP2

edit: demo-data
	cd $(BUILD_DIR)/demo-data && ../GP2Ed

# The widget library's preview of the demo screen.
ui-preview: demo-data
	$(BUILD_DIR)/tools/ui_preview $(BUILD_DIR)/demo-data 900

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR)
