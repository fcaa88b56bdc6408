# The two set-up commands of a fresh machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: run test test-loops deps deps-checkers build build-test build-test-alone build-alone bench bench-check fuzz-build clean

# What the build needs; `make test` also installs the programs that check the
# files the system writes (a headless browser, PDF and office tools), so that
# `make run` stays light.
deps:
	./scripts/install-deps

deps-checkers:
	./scripts/install-deps --checkers

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target yol

run: build
	@mkdir -p out
	cd out && ../build/cli/yol ../examples/tour.yol
	cd out && ../build/cli/yol ../examples/formats.yol
	cd out && ../build/cli/yol ../examples/documents.yol
	@start=$$(date +%s%N); cd out && ../build/cli/yol ../examples/showcase.yol; \
	  status=$$?; echo "yol: the showcase ran in $$(( ($$(date +%s%N) - start) / 1000000 )) ms"; exit $$status
	@echo "yol: the run's log is above; the report is $(CURDIR)/out/tour.html (open it in a browser), $(CURDIR)/out/tour.pdf (a PDF viewer) and $(CURDIR)/out/tour.rtf (a word processor); the same tables are in $(CURDIR)/out/formats.csv, .tex, .xml and .html; the stored tour is listed in $(CURDIR)/out/documents.csv and replayed to $(CURDIR)/out/documents.html; the showcase is $(CURDIR)/out/showcase.html (.rtf, .pdf, .csv, .xml), its document replayed to $(CURDIR)/out/showcase_replay.html"

# The test build: clang, with the address and undefined-behaviour sanitizers,
# batched, line tables only for the sanitizers' reports. Clang compiles the
# tree in about two thirds of GCC's time, and builds the fuzz targets with it
# (their corpora run as tests). The compile commands it writes are the
# per-file check's (`make build-alone`).
TEST_CONFIG := -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DYOL_SANITIZE=ON -DYOL_UNITY=ON \
	-DCMAKE_EXPORT_COMPILE_COMMANDS=ON
build-test: deps-checkers
	cmake -S . -B build-asan $(TEST_CONFIG)
	cmake --build build-asan -j $(JOBS) || $(MAKE) build-test-alone

# When the batched (unity) build fails, every file is compiled on its own: a
# clash between two files of a batch must not fail the tests. The next
# `make test` batches again. A clash is fixed by naming one of the two files
# in its folder's yol_compile_alone(); a real compile error fails both builds.
build-test-alone:
	@echo "make: the batched build failed; compiling every file alone" >&2
	cmake -S . -B build-asan -DYOL_UNITY=OFF
	cmake --build build-asan -j $(JOBS)

test: build-test
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The allocation-failure loops once more in an optimised build, without the
# sanitizers: a fault that only the optimiser's code shows (a value read before
# it is set, a block written past its end that the sanitizers' padding hides)
# aborts here. Only the loops run: they are the tests that walk the failure
# paths, and the rest already ran under the sanitizers. The build is GCC's, the
# compiler of `make run`, and it also makes the links that check names
# (yol_link_checks), which the test build under clang cannot.
# LOOP_TESTS names the programs of the core loops (the pools, the item store,
# the class system, templates and documents); LOOP_TESTS=all builds and runs
# them all. LOOP_BUILD names the build and LOOP_CONFIG how it is configured
# when missing: by hand the optimised build of `make run`; CI passes a build
# of its own, optimised without debugging information and with the test files
# unoptimised (only the libraries' code matters to the loops).
LOOP_TESTS ?= host_tests yol_tests yolm_tests templates_tests standins_tests document_tests
LOOP_BUILD ?= build
LOOP_CONFIG ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
CI_LOOP_CONFIG := -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS=-O2 -DCMAKE_C_FLAGS=-O2 -DYOL_BENCH=OFF \
	-DYOL_TESTS_UNOPTIMISED=ON
empty :=
space := $(empty) $(empty)
test-loops: deps
	test -f $(LOOP_BUILD)/build.ninja || cmake -S . -B $(LOOP_BUILD) -G Ninja $(LOOP_CONFIG)
ifeq ($(LOOP_TESTS),all)
	cmake --build $(LOOP_BUILD) -j $(JOBS)
	cd $(LOOP_BUILD) && GTEST_FILTER='*GetsThroughEveryInjectedFailure*' ctest --output-on-failure -j $(JOBS) -R '_tests[.]'
else
	cmake --build $(LOOP_BUILD) -j $(JOBS) --target $(LOOP_TESTS) yol_link_checks
	cd $(LOOP_BUILD) && GTEST_FILTER='*GetsThroughEveryInjectedFailure*' ctest --output-on-failure -j $(JOBS) -R '^($(subst $(space),|,$(strip $(LOOP_TESTS))))[.]'
endif

# Every file that the batched build batches compiled on its own, so that no
# batch hides a missing include (the folders that never batch, the
# destinations, the report module and the tests, compile file by file in the
# test build already). Syntax only, with the test build's own commands:
# nothing is built a second time. Configures the test build when missing.
build-alone: deps
	test -f build-asan/compile_commands.json || cmake -S . -B build-asan $(TEST_CONFIG)
	./scripts/compile-alone build-asan $(JOBS)

# The fuzz targets and the command with its modules, built with clang and every
# library instrumented for coverage, to fuzz with (the test build builds the
# targets too, uninstrumented, and runs their corpora).
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DYOL_SANITIZE=ON -DYOL_FUZZ_COVERAGE=ON
	cmake --build build-fuzz -j $(JOBS) --target yol_fuzz_targets yol

bench: build
	./scripts/install-deps --bench
	cmake --build build -j $(JOBS) --target yol_bench
	./build/bench/yol_bench

# Every destination's table benchmark at about 1,000 rows, without the peak
# runs: the program fails when a destination's file does not hold its plain
# writer's bytes. The figures of so short a run mean nothing. BENCH_BUILD
# names the build to run it from: CI passes the test build that `make test`
# has just made (it builds the benchmarks too), so the check compiles nothing
# of its own; by hand it is the optimised build, configured when missing.
BENCH_CHECK_ROWS ?= 1000
BENCH_BUILD ?= build
bench-check: deps
	test -f $(BENCH_BUILD)/build.ninja || cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target yol_bench
	YOL_BENCH_CHECK_ROWS=$(BENCH_CHECK_ROWS) ./$(BENCH_BUILD)/bench/yol_bench --benchmark_filter='EndToEnd|PageOfPages'

clean:
	rm -rf build build-asan build-loops build-fuzz out
