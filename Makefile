# Convenience entry points; the real build is CMake (see README.md).
BUILD ?= build

.PHONY: all setup run test fuzz bench clean

all: setup

setup:
	./scripts/setup.sh $(BUILD)

# Builds the program (installing what is missing) and starts it; RUN_ARGS go on its command line,
# e.g. make run RUN_ARGS="examples/first-patch.pxh /STARTDACS /STARTCLOCK"
RUN_ARGS ?=
run:
	TESSIVOX_BUILD_TARGET=tessivox ./scripts/setup.sh $(BUILD)
	$(BUILD)/bin/tessivox $(RUN_ARGS)

test: setup
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc) --timeout 600
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/run-fuzzers.sh $(BUILD)-fuzz

# Seconds each fuzz target runs in `make test`.
FUZZ_SECONDS ?= 60

# Long runs: `make fuzz FUZZ_SECONDS=600`; what they find that is new joins fuzz/corpus/ (minimised).
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_MERGE=1 ./scripts/run-fuzzers.sh $(BUILD)-fuzz

bench: setup
	./scripts/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
