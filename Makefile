# Entry points. `make run` and `make test` install what is missing, configure, build, then run.
JOBS ?= $(shell nproc)
# Tests that open a window run under a virtual X server when there is no display.
XRUN := $(if $(DISPLAY),,$(shell command -v xvfb-run >/dev/null 2>&1 && echo xvfb-run -a -s \"-screen 0 1280x1024x24\"))

.PHONY: all deps run test test-asan bench format format-check clean

all: build-debug

deps:
	@bash scripts/install-deps

build-%: deps
	@test -f build/$*/build.ninja || cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

run: build-release
	./build/release/src/app/quillory $(ARGS)

test: build-debug
	$(XRUN) ctest --preset debug -j $(JOBS)

test-asan: build-asan
	$(XRUN) ctest --preset asan -j $(JOBS)

bench: build-release
	./build/release/bench/quillory_bench $(ARGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
