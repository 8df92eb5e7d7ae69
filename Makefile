# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test bench soak deps build build-asan clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	./build/marrowfell $(ARGS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

# The benchmarks, then memory, size and the frame-time graph (build/bench/).
bench: build
	./build/marrowfell-bench
	@bash scripts/bench-extra.sh build

# An hour of game time played by the bot, memory sampled (build/soak/); not part of `make test`.
SOAK_MINUTES ?= 60
soak: build
	@bash scripts/soak.sh $(SOAK_MINUTES) build

build-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)

clean:
	rm -rf build build-debug build-asan
