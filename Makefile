# The README's commands. Each first installs the Debian packages that are missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/testbed

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@if [ -x $(BUILD)/benchmarks ]; then $(BUILD)/benchmarks; else echo "make bench: no benchmarks are built yet"; fi

clean:
	rm -rf $(BUILD)
