# The README's commands. Each first installs the Debian packages that are missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench soak memcheck clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The testbed on the folder WORLDS (worlds/ beside this file, which `make clean` keeps, so what
# you save there stays): each example world the build writes is copied there when the folder
# lacks a file of its name, so your edits of them are never overwritten. The particles test
# stays first in the list.
WORLDS ?= worlds
run: build
	@mkdir -p $(WORLDS)
	@for f in $(BUILD)/example-worlds/*.json; do \
		[ -e "$(WORLDS)/$${f##*/}" ] || cp "$$f" "$(WORLDS)/"; \
	done
	$(BUILD)/testbed $(WORLDS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The benchmarks and their summary of ratios, then the real window's CPU time per frame under
# Xvfb against a bare clear-and-swap window's (3 rounds of 1,000 frames each), then its frames
# per second on the particles test and the frame worlds with the frame's CPU split (fails when
# a goal is missed). BENCH_FLAGS go to the benchmark program (e.g. --benchmark_repetitions=3).
BENCH_FLAGS ?=
bench: build
	$(BUILD)/benchmarks $(BENCH_FLAGS)
	scripts/frame-cpu-times $(BUILD)/testbed 1000 3
	scripts/frame-fps $(BUILD)/testbed $(BUILD)/frame-worlds

# Seeded input to the real testbed under Xvfb for SOAK_SECONDS, or SOAK_FRAMES frames if set.
SOAK_SECONDS ?= 120
SOAK_FRAMES ?= 0
SOAK_SEED ?= 1
soak: build
	scripts/soak --seconds $(SOAK_SECONDS) --frames $(SOAK_FRAMES) --seed $(SOAK_SEED) $(BUILD)/testbed

# The unit tests under valgrind memcheck.
memcheck: build
	@WITH_CHECKS=1 scripts/install-deps
	scripts/memcheck $(BUILD)

clean:
	rm -rf $(BUILD)
