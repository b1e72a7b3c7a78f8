# Convenience targets; everything is CMake underneath.
#   make run    install what is missing, build, and run VORLANE against its simulated PK-232,
#               in a station directory of its own (build/station)
#   make test   install what is missing, build, and run every test (also the sanitizer, clang and
#               fuzz builds)
#   make deps   only install the Debian packages the build and the tests need
#   make install    build and install under PREFIX (default /usr/local), DESTDIR honoured
#   make uninstall  remove what make install put there
#   make deb    build the Debian package (build-deb/vorlane_VERSION_ARCH.deb) and check it with lintian
#   make deb-check  (root) install the package, run it from elsewhere, remove it, check nothing is left
#   make cross-test  build for arm64 and armhf, run their tests under qemu-user, package for arm64

BUILD ?= build
PREFIX ?= /usr/local
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test test-fast test-asan format-check fuzz format clean install uninstall \
  deb deb-check cross-test

all: build

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target vorlane pk232sim

# The station's files (PKDEF_.CFG, PK.LOG, PKQSO.ADI ...) are made in the directory the program
# runs in: here one of its own in the build tree, never the sources.
STATION ?= $(BUILD)/station
run: build
	cmake --build $(BUILD) --target help_index
	mkdir -p $(STATION)
	cd $(STATION) && VORLANE_DATA=$${VORLANE_DATA:-$(abspath $(BUILD))/data} \
	  $(abspath $(BUILD))/vorlane --sim $(ARGS)

.PHONY: test-build test-fast-build test-asan-build test-clang test-clang-build test-fuzz \
  clean-test-builds

# make test's clang build too, with the one for the fuzz targets.
clean: clean-test-builds
clean-test-builds:
	rm -rf $(CLANG_BUILD) $(FUZZ_BUILD)

# Each suite's build on its own, so that make test can build them side by side.
test-fast-build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

test-asan-build:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON -DVORLANE_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-clang-build:
	CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANE_WERROR=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)

test-build: test-fast-build test-asan-build test-clang-build fuzz

test-fast: test-fast-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: test-asan-build
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE e2e

# The clang build's unit tests (the end-to-end cases run once, in the GCC build).
test-clang: test-clang-build
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) -LE e2e

# Each fuzz target a few seconds on its seeds.
test-fuzz: fuzz
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS) -L fuzz

# The version .clang-format names in its first line is the one that formats the tree: another
# version formats some lines otherwise.
format-check:
	@want=$$(sed -n '1s/^# clang-format \([0-9][0-9]*\).*/\1/p' .clang-format); \
	have=$$(clang-format --version | sed -n 's/.*clang-format version \([0-9][0-9]*\)\..*/\1/p'); \
	if [ -z "$$want" ] || [ "$$want" != "$$have" ]; then \
	  echo "clang-format $$have found; .clang-format is written for version $$want"; exit 1; fi
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# The four builds side by side; then the short suites (sanitizer, clang, fuzz) together, before
# the GCC build's suite, whose end-to-end cases time the line, runs on a machine left to it.
test: deps format-check
	$(MAKE) --no-print-directory -j4 test-build
	$(MAKE) --no-print-directory -j3 test-asan test-clang test-fuzz
	$(MAKE) --no-print-directory test-fast

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORLANE_FUZZ=ON -DVORLANE_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs rm -f
	rm -f "$(DESTDIR)$(PREFIX)/share/vorlane/PKHELP.1"
	-rmdir "$(DESTDIR)$(PREFIX)/share/vorlane" 2>/dev/null

deb:
	@./scripts/install-deps --deb
	./scripts/build-deb

# As root: install that package, run it from elsewhere, remove it, and look for what is left.
deb-check: deb
	./scripts/deb-check

cross-test:
	@./scripts/install-deps --cross
	./scripts/cross-test

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-deb build-deb-* build-cross-*
