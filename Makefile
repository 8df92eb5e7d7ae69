# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test bench deps build build-asan clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	./build/marrowfell $(ARGS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

bench: build
	./build/marrowfell-bench

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

clean:
	rm -rf build build-debug build-asan
