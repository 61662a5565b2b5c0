# The two commands of the README. Both install what is missing first.
JOBS ?= $(shell nproc)
RUN_DIR := build/release
TEST_DIR := build/test

.PHONY: run test deps build-run build-test clean package package-check

deps:
	@bash scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(RUN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build-run
	@bash scripts/run-app.sh $(RUN_DIR)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# Every test has a time limit (checked before the run), so a hung one fails instead of holding it.
test: build-test
	bash scripts/check-test-timeouts.sh $(TEST_DIR)
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build

# The Debian package, from the release build `make run` uses, stripped; then checked as the archive
# and a desktop would check it.
package: build-run
	cd $(RUN_DIR) && cpack -G DEB

package-check: package
	bash scripts/check-package.sh $(RUN_DIR)

# The walker's threads under ThreadSanitizer: the walking tests of the platform, storage and
# developer-data modules.
TSAN_DIR := build/tsan
.PHONY: tsan
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANE_TSAN=ON -DKORVANE_WERROR=ON -DKORVANE_APP=OFF -DKORVANE_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target korvane_platform_tests korvane_storage_tests korvane_devdata_tests
	$(TSAN_DIR)/packages/platform/korvane_platform_tests --gtest_filter='ParallelWalk*:WalkTree*'
	$(TSAN_DIR)/packages/storage/korvane_storage_tests
	$(TSAN_DIR)/packages/devdata/korvane_devdata_tests --gtest_filter='DiskMap*:Home.OneAndMany*'
