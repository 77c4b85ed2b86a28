# Thin entry points. Each installs what is missing first (scripts/install-deps.sh asks apt only
# for packages dpkg does not already list), then builds with CMake presets.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test bench deps build-dev build-ci build-release format tidy clean

deps:
	@bash scripts/install-deps.sh

build-dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

build-ci: deps
	@cmake --preset ci >/dev/null
	@cmake --build --preset ci -j $(JOBS)

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

# A window where a display exists; otherwise a headless run that prints its progress.
play: build-release
	@bash scripts/play.sh build/release/factory $(ARGS)

test: build-ci
	@ctest --preset ci -j $(JOBS)

bench: build-release
	@bash scripts/bench.sh build/release

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

tidy: build-dev
	@git ls-files 'engine/*.cpp' 'game/*.cpp' | xargs clang-tidy -p build/dev --quiet \
		--checks='-*,bugprone-*,performance-*,-bugprone-easily-swappable-parameters'

clean:
	@rm -rf build
