# make test:  set up the machine, build the sanitizer build and run every test.
# make run:   build the optimised program alone (no sanitizers, no tests) and start it.
# make debug: the program as a debug build with the web inspector, for developers.
BUILD_DIR ?= build
RUN_DIR ?= build-release
DEBUG_DIR ?= build-debug
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# The compiler cache keys on paths relative to the checkout, so a fresh clone
# in another folder reuses what an earlier build compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

.PHONY: setup configure build test run debug bench clean

setup:
	bash scripts/setup

# The sanitizer build runs at -O1 with line tables only: the tests need the
# checks and readable stacks, not the optimiser's last few percent.
configure: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	  -DWITH_ASAN=ON -DWARNINGS_AS_ERRORS=ON -DBUILD_BENCHMARKS=OFF $(LAUNCHER) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: setup
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(RUN_DIR) -j $(JOBS) --target velmor
	$(RUN_DIR)/src/shell/velmor

debug: setup
	cmake -S . -B $(DEBUG_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF $(LAUNCHER) $(CMAKE_FLAGS)
	cmake --build $(DEBUG_DIR) -j $(JOBS) --target velmor
	$(DEBUG_DIR)/src/shell/velmor

bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(LAUNCHER)
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(RUN_DIR) $(DEBUG_DIR) build-bench
