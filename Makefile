# Thin wrapper over CMake; the scripts install what is missing first.
.PHONY: all build viewer run test bench screenshot clean windows test-windows bench-windows

all: build

configure = scripts/deps.sh && cmake -S . -B build -DCMAKE_BUILD_TYPE=Release

# Everything: the programs, their tests and benchmarks.
build:
	$(configure)
	cmake --build build -j$$(nproc)

# The viewer and what it links, nothing else: a first `make run` compiles no test.
viewer:
	$(configure)
	cmake --build build -j$$(nproc) --target tirview

run: viewer
	scripts/run.sh

test:
	scripts/test.sh

bench:
	scripts/bench.sh

screenshot: viewer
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
