# Thin entry points. Each installs what is missing first (scripts/install-deps.sh asks apt only
# for packages dpkg does not already list), then builds with CMake presets.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test bench fuzz soak determinism deps build-dev build-ci build-release web serve format tidy clean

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

# The browser build (Debian's emscripten; a project of its own in platform/web, built release-only
# into build/web): the page, factory.js, factory.wasm and factory.data under build/web/site.
# emscripten's optimiser runs on node and needs Debian's node modules.
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	@$(WEB_ENV) emcmake cmake -S platform/web -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(WEB_ENV) cmake --build build/web -j $(JOBS)

# Serves the browser build on this machine only; open the printed address (Ctrl-C stops it).
PORT ?= 8080
serve: web
	@echo "serving build/web/site at http://127.0.0.1:$(PORT)/"
	@python3 -m http.server $(PORT) --bind 127.0.0.1 --directory build/web/site

# A window where a display exists; otherwise a headless run that prints its progress.
play: build-release
	@bash scripts/play.sh build/release/factory $(ARGS)

# The browser build comes first: the desktop build's configure registers the browser test (label
# web) only where the browser build exists.
test: deps
	@$(MAKE) --no-print-directory web
	@$(MAKE) --no-print-directory build-ci
	@ctest --preset ci -j $(JOBS)

bench: build-release
	@bash scripts/bench.sh build/release

# The readers of outside input under libFuzzer (clang, ASan, UBSan; build/fuzz): every target runs
# FUZZ_SECONDS (default 120), three at a time. Crashes land in build/fuzz/crashes/<target>.
FUZZ_SECONDS ?= 120
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

# 24 simulated hours of the autopilot under ASan and UBSan, the invariants checked every minute
# (SOAK_SECONDS=... for another length). The soak preset is the ci preset's sanitizers on optimised
# code: the ci build plays the autopilot about 6 times real time, this one about 18 times (per
# processor second, measured), so a day takes some 80 processor minutes.
SOAK_SECONDS ?= 86400
soak: deps
	@cmake --preset soak >/dev/null
	@cmake --build --preset soak -j $(JOBS) --target factory
	@bash scripts/soak.sh build/soak $(SOAK_SECONDS)

# The same seed and input on the dev, ci and release builds: the same world after 100,000 frames.
determinism: deps
	@JOBS=$(JOBS) bash scripts/determinism.sh

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

tidy: build-dev
	@git ls-files 'engine/*.cpp' 'game/*.cpp' | xargs clang-tidy -p build/dev --quiet \
		--checks='-*,bugprone-*,performance-*,-bugprone-easily-swappable-parameters'

clean:
	@rm -rf build

# Reliability runs longer than CI's (tests labelled reliability), on the ci build (sanitizers on):
# KILLS crash-test kills (make soak), CORRUPT_SAVES broken saves (make fuzz).
KILLS ?= 200
CORRUPT_SAVES ?= 1000
.PHONY: crash-test corrupt-saves soak fuzz
crash-test: build-ci
	@bash scripts/crash-test.sh build/ci $(KILLS)
corrupt-saves: build-ci
	@bash scripts/corrupt-saves.sh build/ci $(CORRUPT_SAVES)
soak: crash-test
fuzz: corrupt-saves
