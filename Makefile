# The two entry points are `make run` and `make test`; everything else is a step of theirs.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
export NORVANE_ROOT := $(CURDIR)

.PHONY: run test build bootstrap wasm web native asan

run: build
	scripts/run

test: build asan
	scripts/test

build: bootstrap wasm web native

bootstrap:
	scripts/bootstrap

# WebAssembly engines first: the web build imports them.
wasm: bootstrap
	scripts/build-wasm

web: wasm
	npx vite build

# The shell embeds the web build, so the native build follows it.
native: web
	cmake -S . -B build/native -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DNORVANE_WEB_DIST=$(CURDIR)/build/web
	cmake --build build/native -j $(JOBS)

# The sanitizer build compiles only the unit tests and what they link.
asan: web
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DNORVANE_SANITIZE=ON -DNORVANE_WEB_DIST=$(CURDIR)/build/web
	cmake --build build/asan -j $(JOBS) --target unit_tests

# Benchmarks print ratios against their baselines; they are not part of `make test`.
.PHONY: bench
bench: build
	bench/run
