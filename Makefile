# The two commands a user needs: `make run` and `make test`. Both install what
# is missing (Debian packages, as root), configure and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run clean sanitize fuzz cluster-test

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

# The Snakemake workflow through a one-node Slurm cluster started on this
# machine for the test (as root; installs slurm-wlm, munge and snakemake).
cluster-test: build
	@bash tests/cluster/workflow-test.sh slurm $(BUILD_DIR)/cli/vantrel-cli

# The core, the CLI and their tests under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_SANITIZE=ON \
		-DVANTREL_BUILD_GUI=OFF -DVANTREL_WERROR=ON
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Fuzzes the list reader and both screens (the engines checked against each
# other), then the BED, TSV and CSV readers, then the exports of a screen's hits
# (TSV, JSON, matrix), each for FUZZ_SECONDS, with the core instrumented as
# well; what they find lands in build-fuzz/ and belongs in tests/fixtures/fuzz/
# (screens and exports) and tests/fixtures/fuzz-tables/.
FUZZ_SECONDS ?= 60
fuzz:
	@VANTREL_EXTRA_PACKAGES="clang libclang-rt-14-dev" bash scripts/install-deps.sh
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_GUI=OFF -DVANTREL_BUILD_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS) --target vantrel_fuzz_screens vantrel_fuzz_tables vantrel_fuzz_exports
	@mkdir -p build-fuzz/corpus build-fuzz/corpus-tables
	build-fuzz/fuzz/vantrel_fuzz_screens -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		-artifact_prefix=build-fuzz/ build-fuzz/corpus tests/fixtures/fuzz
	build-fuzz/fuzz/vantrel_fuzz_tables -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
		-artifact_prefix=build-fuzz/tables- build-fuzz/corpus-tables tests/fixtures/fuzz-tables
	@mkdir -p build-fuzz/corpus-exports
	build-fuzz/fuzz/vantrel_fuzz_exports -max_total_time=$(FUZZ_SECONDS) -max_len=2048 \
		-artifact_prefix=build-fuzz/exports- build-fuzz/corpus-exports tests/fixtures/fuzz

# The Debian packages of the build in $(BUILD_DIR): vantrel-cli (the command
# line and the workflow, no Qt), python3-vantrel (the module) and vantrel (the
# window), each <name>_<version>_<arch>.deb; their dependencies are computed
# by dpkg-shlibdeps. package-test checks them.
.PHONY: package package-test
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

package-test: package
	@cmake --build $(BUILD_DIR) --target vantrel_package_test

# Benchmarks (bench/): both engines on generated and real panels, the engines
# alone by primer length, vantrel-cli as a user runs it, primer3's ntthal
# side by side, and the pool splits of vantrel-cli pools on the real schemes.
# Builds in $(BENCH_DIR); the real panels are read from $(BENCH_DATA).
BENCH_DIR ?= build-bench
BENCH_DATA ?= ../shared/data
.PHONY: bench
bench:
	@VANTREL_EXTRA_PACKAGES="primer3 time" bash scripts/install-deps.sh
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_WERROR=ON \
		-DVANTREL_BUILD_BENCH=ON -DVANTREL_BUILD_GUI=OFF -DVANTREL_BUILD_TESTS=OFF
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target vantrel-bench vantrel-engine-bench vantrel-cut-off-bench vantrel-stop-bench vantrel-cli \
		$(if $(wildcard /usr/lib/cmake/pybind11),vantrel_python)
	$(BENCH_DIR)/bench/vantrel-bench --data $(BENCH_DATA) --write-panels $(BENCH_DIR)/panels
	$(BENCH_DIR)/bench/vantrel-engine-bench --benchmark_min_time=0.5
	$(BENCH_DIR)/bench/vantrel-cut-off-bench $(BENCH_DATA)/yale_tb_2000_v1.0.0.txt
	bash bench/cli-times.sh $(BENCH_DIR)/cli/vantrel-cli $(BENCH_DIR)/panels/random-1500.txt \
		$(BENCH_DIR)/panels/random-20000.txt $(wildcard $(BENCH_DATA)/yale_tb_2000_v1.0.0.txt)
	bash bench/peer-ntthal.sh $(BENCH_DIR)/cli/vantrel-cli $(BENCH_DATA)/yale_tb_2000_v1.0.0.txt
	bash bench/shard-times.sh $(BENCH_DIR)/cli/vantrel-cli $(BENCH_DIR)/panels/random-20000.txt 4 \
		$(wildcard $(BENCH_DIR)/python)
	bash bench/pools.sh $(BENCH_DIR)/cli/vantrel-cli $(BENCH_DATA) 6 60
	bash bench/memory-peaks.sh $(BENCH_DIR)/cli/vantrel-cli $(BENCH_DIR)/panels/random-20000.txt
	$(BENCH_DIR)/bench/vantrel-stop-bench --trials 3

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
