# Everything a fresh Debian 12 machine needs: `make run` and `make test`.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
# The optimised build CI compiles beside the tested one (warnings differ at -O3).
RELEASE_BUILD ?= build-release
# Release with Debian's clang, whose whole suite runs too: code that only one compiler takes
# does not stay in.
CLANG_BUILD ?= build-clang
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# Folders the fuzz build needs: the fuzz programs and the libraries they exercise.
FUZZ_ONLY  ?= engine/json;relay/protocol;relay/server;services/form;fuzz

.PHONY: all deps build release-build clang-build clang-test test unit-test fuzz-test \
        include-check format format-check run clean network-test

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(RELEASE_BUILD)/build.ninja: | deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

release-build: deps $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

$(CLANG_BUILD)/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

clang-build: deps $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD) -j $(JOBS)

clang-test: clang-build
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -G Ninja -DARCADE_FUZZ=ON "-DARCADE_ONLY=$(FUZZ_ONLY)"

fuzz-test: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS) --no-tests=ignore

include-check:
	scripts/check-includes.sh

# Matches between test hosts on every link profile, the long ones too (root only).
network-test: build
	ARCADE_LONG_NETWORK=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L 'network|long-links'

test: include-check unit-test fuzz-test clang-test

run: build
	scripts/run.sh $(BUILD)

format: deps
	scripts/check-format.sh --fix

format-check: deps
	scripts/check-format.sh

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD)
