# Convenience targets; everything is CMake underneath.
#   make run    install what is missing, build, and run VORLANE against its simulated PK-232,
#               in a station directory of its own (build/station)
#   make test   install what is missing, build, and run every test (also the sanitizer build)
#   make deps   only install the Debian packages the build and the tests need
#   make install    build and install under PREFIX (default /usr/local), DESTDIR honoured
#   make uninstall  remove what make install put there
#   make deb    build the Debian package (build-deb/vorlane_VERSION_ARCH.deb) and check it with lintian
#   make deb-check  (root) install the package, run it from elsewhere, remove it, check nothing is left
#   make cross-test  build for arm64 and armhf, run their tests under qemu-user, package for arm64

BUILD ?= build
PREFIX ?= /usr/local
ASAN_BUILD ?= build-asan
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

test-fast:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORLANE_SANITIZE=ON -DVORLANE_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE e2e

format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

test: deps format-check test-fast test-asan

fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DVORLANE_FUZZ=ON -DVORLANE_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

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
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-deb build-deb-* build-cross-*
