# mirdlek: top-level commands. Each one does its own set-up on a fresh Debian machine.
JOBS        ?= $(shell nproc)
BUILD       ?= build
ASAN_BUILD  ?= build/asan
FUZZ_BUILD  ?= build/fuzz
BENCH_BUILD ?= build/bench
FUZZ_SECONDS ?= 60
RUN_DIR     ?= $(BUILD)/run

# Debian packages each command needs, and the program that proves each one is there.
BUILD_PKGS := g++ cmake make pkg-config libgtest-dev libncurses-dev
TEST_PKGS  := $(BUILD_PKGS) tmux faketime
MEMCHECK_PKGS := $(TEST_PKGS) valgrind
FUZZ_PKGS  := $(BUILD_PKGS) clang libclang-rt-dev
BENCH_PKGS := $(BUILD_PKGS) libbenchmark-dev tmux faketime

.PHONY: all build run test asan fuzz bench memcheck format deps-build deps-test deps-fuzz deps-bench deps-memcheck clean

all: build

deps-build:
	@scripts/ensure-packages $(BUILD_PKGS)
deps-test:
	@scripts/ensure-packages $(TEST_PKGS)
deps-fuzz:
	@scripts/ensure-packages $(FUZZ_PKGS)
deps-bench:
	@scripts/ensure-packages $(BENCH_PKGS)
deps-memcheck:
	@scripts/ensure-packages $(MEMCHECK_PKGS)

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps-build $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# Start the consultant on the bundled example, in a scratch folder so the log lands there.
run: build
	@mkdir -p $(RUN_DIR)
	@cp examples/mirdlek.dat $(RUN_DIR)/mirdlek.dat
	@cd $(RUN_DIR) && ../mirdlek

# Every test: unit and end-to-end on the normal build, unit again under ASan and UBSan.
test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory asan

asan: deps-build
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMIRDLEK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Each fuzzer runs for FUZZ_SECONDS on its seed corpus (kept in fuzz/corpus/NAME).
fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRDLEK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMIRDLEK_TESTS=OFF -DMIRDLEK_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	scripts/run-bench $(BENCH_BUILD)

# One whole conversation under valgrind memcheck.
memcheck: deps-memcheck build
	scripts/memcheck $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
