# mirdlek: top-level commands. Each one does its own set-up on a fresh Debian machine.
JOBS        ?= $(shell nproc)
BUILD       ?= build
ASAN_BUILD  ?= build/asan
TSAN_BUILD  ?= build/tsan
FUZZ_BUILD  ?= build/fuzz
BENCH_BUILD ?= build/bench
RELEASE_BUILD ?= build/release
PACKAGE_BUILD ?= build/package
CLANG_BUILD ?= build/clang
FUZZ_SECONDS ?= 60
RUN_DIR     ?= $(BUILD)/run
# ON turns compiler warnings into errors (CI does); it applies when a build
# folder is configured, which every command below does.
WERROR      ?= OFF

# Debian packages each command needs, and the program that proves each one is there.
BUILD_PKGS := g++ cmake make pkg-config libgtest-dev libncurses-dev nlohmann-json3-dev
TEST_PKGS  := $(BUILD_PKGS) tmux faketime neovim groff-base scowl graphviz dpkg-dev python3
MEMCHECK_PKGS := $(TEST_PKGS) valgrind
FUZZ_PKGS  := $(BUILD_PKGS) clang libclang-rt-dev graphviz
BENCH_PKGS := $(BUILD_PKGS) libbenchmark-dev tmux faketime scowl
RELEASE_PKGS := $(BUILD_PKGS) dpkg-dev
CLANG_PKGS := $(BUILD_PKGS) clang
PACKAGE_PKGS := $(BUILD_PKGS) dpkg-dev debhelper lintian git
# The web page: emscripten builds it (with scowl's word list for its
# checker, gzipped), python3 serves it, and the browser tests drive Debian's
# chromium with node (playwright-core from npm).
WEB_PKGS   := cmake make emscripten binaryen python3 scowl gzip
WEB_TEST_PKGS := $(WEB_PKGS) $(TEST_PKGS) chromium nodejs
WEB_BUILD  ?= build/web-build
WEB_OUT    ?= build/web
WEB_PORT   ?= 8080

.PHONY: all build configure run test asan release-configure release-test clang-test package \
	package-test package-reproducible tsan fuzz bench memcheck format deps-build deps-test deps-fuzz deps-bench deps-memcheck \
	deps-release deps-clang deps-package clean \
	web web-serve web-test web-test-debian-node bench-web deps-web deps-web-test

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
deps-release:
	@scripts/ensure-packages $(RELEASE_PKGS)
deps-clang:
	@scripts/ensure-packages $(CLANG_PKGS)
deps-package:
	@scripts/ensure-packages $(PACKAGE_PKGS)
deps-web:
	@scripts/ensure-packages $(WEB_PKGS)
# The node packages the browser tests use, as pinned in web/package-lock.json.
# Some builds of nodejs bring npm along; Debian's own comes as a package.
deps-web-test:
	@scripts/ensure-packages $(WEB_TEST_PKGS)
	@command -v npm >/dev/null || scripts/ensure-packages npm
	@cd web && { [ -d node_modules ] && npm ls --silent >/dev/null 2>&1 || npm ci --no-audit --no-fund --silent; }

configure: deps-build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRDLEK_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Start the consultant on the bundled example, in a scratch folder so the log
# lands there. Only the program is built. It runs as a job of its own on the
# terminal, so that Ctrl-C ends the program alone and make ends with its status.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target mirdlek
	@mkdir -p $(RUN_DIR)
	@cp examples/mirdlek.dat $(RUN_DIR)/mirdlek.dat
	@cd $(RUN_DIR) && $(CURDIR)/scripts/run-in-foreground $(abspath $(BUILD))/mirdlek

# Every test: unit and end-to-end on the normal build, the conversations
# that run at once under ThreadSanitizer, unit again under ASan and UBSan,
# and the web page in a real browser.
test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory tsan
	$(MAKE) --no-print-directory asan
	$(MAKE) --no-print-directory web-test

# The concurrency tests alone, built and run under ThreadSanitizer.
tsan: deps-build
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRDLEK_TSAN=ON -DMIRDLEK_WERROR=$(WERROR)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target concurrency_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/concurrency_tests

asan: deps-build
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMIRDLEK_SANITIZE=ON -DMIRDLEK_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# A release build with Debian's hardening flags, installed under /usr, as a
# distribution builds it.
release-configure: deps-release
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	  CXXFLAGS="$$CXXFLAGS $$CPPFLAGS" cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=/usr -DMIRDLEK_WERROR=$(WERROR)

# Every unit and end-to-end test of the release build but the two that make
# builds of their own (make run and the benchmarks), which the normal build
# already runs.
release-test: deps-test release-configure
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e\.(make_run|bench_smoke)_test$$'

# The Debian packages, built by dpkg-buildpackage (debhelper) from a clean
# copy of the tree in PACKAGE_BUILD: the source package, mirdlek_VERSION_ARCH.deb
# and its debug symbols, then checked by lintian, which fails on any tag it
# shows at --pedantic. MAINTAINER="Name <address>" names the packager.
package: deps-package
	JOBS=$(JOBS) scripts/build-deb $(PACKAGE_BUILD) $(if $(MAINTAINER),"$(MAINTAINER)")
	lintian --pedantic --fail-on error,warning,info,pedantic $(PACKAGE_BUILD)/mirdlek_*.changes

# The tests the package build leaves out (those that need a terminal or a
# whole system), run in its own build folder, on the programs that ship;
# then the package installed with apt (as root), checked where it lands and
# by the man page's example, and removed. With the unit tests the package
# build runs, that is every test of a release build with Debian's flags.
# The plain install's test gives way to the package's: the package build's
# man page names the README as the package compresses it.
PACKAGE_OBJ = $(PACKAGE_BUILD)/mirdlek-$$(dpkg-parsechangelog -S Version)/obj-$$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
package-test: deps-test package
	cd $(PACKAGE_OBJ) && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE '^unit$$' \
	  -E '^(e2e\.(make_run|bench_smoke)_test|package\.install_test)$$'
	MIRDLEK_DEB=$$(ls $(abspath $(PACKAGE_BUILD))/mirdlek_*.deb) SOURCE_DIR=$(CURDIR) \
	  WORK_ROOT=$(abspath $(PACKAGE_BUILD))/e2e-work bash tests/package/install_test.sh

# The packages of make package and a second build, in another folder, at
# another time and with other settings, give the same bytes. Named with
# package-test in one make, the two share the first build.
package-reproducible: deps-package package
	JOBS=$(JOBS) MAINTAINER="$(MAINTAINER)" scripts/check-reproducible $(PACKAGE_BUILD) $(PACKAGE_BUILD)/reproducible

# A release build with clang and its unit tests: what one compiler leaves
# to chance, the other often shows.
clang-test: deps-clang deps-test
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DMIRDLEK_WERROR=$(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^e2e\.'

# Each fuzzer runs for FUZZ_SECONDS on its seed corpus (kept in fuzz/corpus/NAME).
fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRDLEK_FUZZ=ON \
	  -DMIRDLEK_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	JOBS=$(JOBS) scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: deps-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMIRDLEK_TESTS=OFF -DMIRDLEK_BENCH=ON \
	  -DMIRDLEK_WERROR=$(WERROR)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	scripts/run-bench $(BENCH_BUILD)

# The consultant in a web page: build/web holds everything a static host needs.
# emcc finds Debian's acorn through NODE_PATH.
web: deps-web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DMIRDLEK_WEB_OUT=$(CURDIR)/$(WEB_OUT) -DMIRDLEK_WERROR=$(WERROR) >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	@scripts/serve-web $(WEB_OUT) $(WEB_PORT)

# The page in headless chromium, beside the terminal program in tmux: four
# browsers at once, or one a core where there are fewer, so that the tests'
# waits are not starved on a small machine.
WEB_TEST_JOBS ?= $(shell n=$(JOBS); echo $$(( n < 4 ? n : 4 )))
WEB_TEST_RUN = env MIRDLEK=$(CURDIR)/$(BUILD)/mirdlek WEB_OUT=$(CURDIR)/$(WEB_OUT) \
  node --test --test-concurrency=$(WEB_TEST_JOBS) web/tests/
web-test: deps-web-test build web
	$(WEB_TEST_RUN)

# The same tests with Debian 12's own Node.js (bookworm's nodejs package,
# unpacked into build/debian-node), whatever other node is installed.
web-test-debian-node: deps-web-test build web
	scripts/with-debian-node --dir $(BUILD)/debian-node $(WEB_TEST_RUN)

bench-web: deps-web-test build web
	MIRDLEK=$(CURDIR)/$(BUILD)/mirdlek WEB_OUT=$(CURDIR)/$(WEB_OUT) node web/bench/bench.mjs

# One whole conversation under valgrind memcheck.
memcheck: deps-memcheck build
	scripts/memcheck $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
