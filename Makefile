# Entry points. `make run` and `make test` install what is missing, configure, build, then run.
JOBS ?= $(shell nproc)
# Most tests wait on something (a JVM starting, a server answering, Xvfb): twice as many as cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# Tests that open a window run under a virtual X server when there is no display.
XRUN := $(if $(DISPLAY),,$(shell command -v xvfb-run >/dev/null 2>&1 && echo xvfb-run -a -s \"-screen 0 1280x1024x24\"))

# `make fuzz` runs every fuzz target for FUZZ_SECONDS seconds each (the long campaign:
# FUZZ_SECONDS=600); `make soak` kills the game SOAK_KILLS times while it plays and saves and as often
# while it writes the order cache, and PURCHASE_SOAK_KILLS times while it buys.
FUZZ_SECONDS ?= 10
SOAK_KILLS ?= 1000
# Kills of the purchase kill test in `make soak`, spread over its seven steps.
PURCHASE_SOAK_KILLS ?= 210

.PHONY: all deps run load test test-asan bench fuzz soak format format-check clean web web-test

# The browser build (`make build-web`: build/web/page/quillory.html with its .js, .wasm and packed
# resources). `make web` builds it and serves it on http://127.0.0.1:$(WEB_PORT)/ (loopback only);
# `make web-test` plays it in the system's Chromium at a phone's viewport.
WEB_PORT ?= 8035

all: build-debug

deps:
	@bash scripts/install-deps

# CMAKE_ARGS: extra settings for the first configure of a preset's folder.
build-%: deps
	@test -f build/$*/build.ninja || cmake --preset $* $(CMAKE_ARGS)
	cmake --build --preset $* -j $(JOBS)

# The game with the online stack on loopback: development identity provider and store, the game
# server on SQLite under the user data folder; both stop when the game exits.
run: build-release
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); the game needs a window."; \
		echo "Run it on a desktop, or under a virtual one: xvfb-run make run"; exit 1; fi
	bash scripts/run-online build/release $(ARGS)

# Bounded wrk runs against a local server (DURATION, CONNECTIONS, THREADS).
load: build-release
	bash scripts/load-test build/release

test: build-debug
	$(XRUN) ctest --preset debug -j $(TEST_JOBS)

test-asan: build-asan
	$(XRUN) ctest --preset asan -j $(TEST_JOBS)

# The fuzz targets are built by the sanitizer preset, beside the suite (one build for both).
fuzz: deps
	@test -f build/asan/build.ninja || cmake --preset asan
	cmake --build --preset fuzz -j $(JOBS)
	bash scripts/fuzz $(FUZZ_SECONDS)

soak: build-debug
	QUILLORY_SOAK_KILLS=$(SOAK_KILLS) ./build/debug/tests/game_tests --gtest_filter='KillTest.*'
	QUILLORY_PURCHASE_SOAK_KILLS=$(PURCHASE_SOAK_KILLS) ./build/debug/tests/java_tests \
		--gtest_filter='PurchaseKillTest.*'
	QUILLORY_SOAK_KILLS=$(SOAK_KILLS) ./build/debug/tests/online_tests --gtest_filter='OrderCacheKillTest.*'

bench: build-release
	./build/release/bench/quillory_bench $(ARGS)

web: build-web
	node web/serve.js build/web/page $(WEB_PORT)

web-test: build-web web/node_modules/.installed
	node web/test.js build/web/page build/web/test-output

# The browser driver, pinned by web/package-lock.json (the system's Chromium; no browser download).
web/node_modules/.installed: web/package.json web/package-lock.json
	cd web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
	@touch $@

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
