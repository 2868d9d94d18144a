# Thin wrapper over CMake; the scripts install what is missing first.
.PHONY: all build run test bench screenshot clean

all: build

build:
	scripts/deps.sh
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
	cmake --build build -j$$(nproc)

run: build
	scripts/run.sh

test:
	scripts/test.sh

bench:
	scripts/bench.sh

screenshot: build
	scripts/screenshot.sh

clean:
	rm -rf build build-asan build-tsan
