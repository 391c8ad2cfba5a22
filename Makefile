# The two commands a user needs: `make run` and `make test`. Both install what
# is missing (Debian packages, as root), configure and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run clean sanitize fuzz

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVANTREL_WERROR=ON $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	$(BUILD_DIR)/ui/vantrel

# The core, the CLI and their tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON \
		-DVANTREL_BUILD_GUI=OFF -DVANTREL_WERROR=ON
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Fuzzes the reader and both screens (the engines checked against each other)
# for FUZZ_SECONDS; what it finds lands in build-fuzz/ and belongs in tests/fixtures/fuzz/.
FUZZ_SECONDS ?= 60
fuzz:
	@VANTREL_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/install-deps.sh
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_GUI=OFF -DVANTREL_BUILD_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS) --target vantrel_fuzz_screens
	@mkdir -p build-fuzz/corpus
	build-fuzz/fuzz/vantrel_fuzz_screens -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		-artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fixtures/fuzz

# The Debian package of the build, $(BUILD_DIR)/vantrel_<version>_<arch>.deb;
# its dependencies are computed by dpkg-shlibdeps. package-test checks it.
.PHONY: package package-test
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

package-test: package
	@cmake --build $(BUILD_DIR) --target vantrel_package_test

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
