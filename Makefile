# Convenience entry points; the real build is CMake (see README.md).
BUILD ?= build

.PHONY: all setup test bench clean

all: setup

setup:
	./scripts/setup.sh $(BUILD)

test: setup
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc) --timeout 600

bench: setup
	./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
