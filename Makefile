# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
# Test builds never reach the internet: the update server is a closed loopback port.
TEST_SETTINGS = -DKELO_UPDATE_BASE_URL=http://127.0.0.1:9

.PHONY: run test deps build build-test build-asan build-windows build-windows-release test-native test-asan test-windows test-ui test-fuzz test-stress package test-package package-windows test-package-windows bench format clean

deps:
	scripts/deps

build: deps
	cmake -S . -B $(BUILD)/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/release -j $(JOBS) --target kelo

run: build
	scripts/run-demo $(BUILD)/release

build-test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELO_WERROR=ON -DKELO_AUTOMATION=ON $(TEST_SETTINGS)
	cmake --build $(BUILD)/test -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD)/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELO_WERROR=ON -DKELO_SANITIZE=ON $(TEST_SETTINGS)
	cmake --build $(BUILD)/asan -j $(JOBS)

# The core and its tests cross-built for Windows with mingw-w64 (Debug, unoptimised and without
# debug information: this build exists to run the tests, and is the quicker for it), then run
# under Wine by scripts/test-windows.
build-windows: deps
	scripts/deps-windows $(BUILD)/deps-windows
	cmake -S . -B $(BUILD)/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DKELO_WERROR=ON \
	  -DKELO_WINDOWS_PREFIX=$(abspath $(BUILD))/deps-windows/prefix $(TEST_SETTINGS)
	cmake --build $(BUILD)/windows -j $(JOBS)

test-windows: build-windows
	scripts/test-windows $(BUILD)/windows

test-native: build-test
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm test; fi

test-fuzz: deps
	scripts/fuzz $(BUILD)/fuzz

# Not part of `make test`: the end-to-end and browser tests, ROUNDS times (default 5) under a
# CPU load, with a table of passes per file (scripts/test-stress).
test-stress: build-test
	scripts/test-stress $(BUILD)/test

# The Debian package, built with Debian's hardening flags; cpack builds only what it installs.
package: deps
	DEB_BUILD_MAINT_OPTIONS=hardening=+all \
	CXXFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(BUILD)/package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
	cmake --build $(BUILD)/package -j $(JOBS) --target kelo
	cd $(BUILD)/package && cpack -G DEB
	@echo "[package] $(BUILD)/package/$$(cat $(BUILD)/package/package-file-name)"

# Checks the package's contents, then installs, runs, removes and purges it in a throwaway
# Debian root (kept between runs in $(BUILD)/package-root).
test-package: package
	tests/package/check-package $(BUILD)/package/$$(cat $(BUILD)/package/package-file-name)
	tests/package/install-test $(BUILD)/package/$$(cat $(BUILD)/package/package-file-name) $(BUILD)/package-root

# The Windows release build: the desktop program cross-built optimised, which the installer
# carries stripped. A release build is given the update key with
# UPDATE_PUBLIC_KEY=<the base64 of the minisign public-key file> (kept in the build's cache).
build-windows-release: deps
	scripts/deps-windows $(BUILD)/deps-windows
	cmake -S . -B $(BUILD)/windows-release -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKELO_WINDOWS_PREFIX=$(abspath $(BUILD))/deps-windows/prefix \
	  $(if $(UPDATE_PUBLIC_KEY),-DKELO_UPDATE_PUBLIC_KEY=$(UPDATE_PUBLIC_KEY))
	cmake --build $(BUILD)/windows-release -j $(JOBS) --target kelo

# The Windows installer, build/package-windows/Kelo-<version>-setup.exe (scripts/package-windows).
package-windows: build-windows-release
	scripts/package-windows $(BUILD)/windows-release $(BUILD)/package-windows $(BUILD)/deps-windows

# Installs, upgrades, updates through and uninstalls it under Wine (tests/package/windows).
test-package-windows: package-windows build-windows
	tests/package/windows/installer-test $(BUILD)/package-windows $(BUILD)/windows-release $(BUILD)/windows

test: test-native test-asan test-ui test-fuzz test-package test-windows test-package-windows

# Every benchmark once at a short setting against a Release automation build, then one table of
# figures, targets and whether each was met (also written to bench/last-run.md). Not part of
# `make test`: it wants a quiet machine and several minutes.
BENCH_TARGETS = kelo bench_activity bench_approval_round_trip bench_worker_lines bench_bare_view
bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELO_AUTOMATION=ON $(TEST_SETTINGS)
	cmake --build $(BUILD)/bench -j $(JOBS) --target $(BENCH_TARGETS)
	node bench/run.mjs $(BUILD)/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD)
