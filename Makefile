# Thin wrapper over CMake; the scripts install what is missing first.
.PHONY: all build run test bench screenshot clean windows test-windows bench-windows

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

# The Windows programs, cross-built with MinGW-w64 and a static Qt, with their zip and installer.
windows:
	scripts/windows.sh

# The Windows build's tests under Wine, on an X server of their own.
test-windows:
	scripts/test-windows.sh

bench-windows:
	scripts/bench-windows.sh

clean:
	rm -rf build build-asan build-tsan build-windows
