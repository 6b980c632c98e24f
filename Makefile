# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
# Test builds never reach the internet: the update server is a closed loopback port.
TEST_SETTINGS = -DKELO_UPDATE_BASE_URL=http://127.0.0.1:9

.PHONY: run test deps build build-test build-asan test-native test-asan test-ui test-fuzz format clean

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

test-native: build-test
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test-ui: deps
	@if [ -f ui/package.json ]; then cd ui && npm test; fi

test-fuzz: deps
	scripts/fuzz $(BUILD)/fuzz

test: test-native test-asan test-ui test-fuzz

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD)
