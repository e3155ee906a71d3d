# The two commands of the README. Both install what is missing first.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

.PHONY: all deps configure build configure-asan build-asan demo test bench clean

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The same sources with AddressSanitizer and UndefinedBehaviorSanitizer
# (docs/RELIABILITY.md, Sanitizers).
configure-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_SANITIZE=ON

build-asan: configure-asan
	cmake --build $(ASAN_BUILD) -j$(JOBS)

# Opens the result-entry window on a request of the embedded demo laboratory.
demo: build
	bash scripts/demo.sh $(BUILD)

# Runs every test under CTest, in the plain tree and in the sanitized one,
# then the tests that need no test server once more under a faked clock at
# 03:00 and at 23:59:45 (scripts/clock-runs.sh), then each fuzz target for a
# short time from its corpus (FUZZ_SECONDS each, 20 by default; see README.md,
# Fuzzing).
test: build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)
	bash scripts/clock-runs.sh $(BUILD) $(JOBS)
	JOBS=$(JOBS) bash scripts/fuzz.sh short

# Runs every paired benchmark (bench/README.md, docs/PERFORMANCE.md); not
# part of test. BENCH_QUICK=1 for a short look.
bench: build
	bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
