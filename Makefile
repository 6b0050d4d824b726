# korvel: the two set-up commands are `make run` and `make test`.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
CLANG_BUILD ?= build-clang
CLANGXX    ?= clang++
JOBS       ?= $(shell nproc)
# Compiler warnings are errors only where asked for: CI (.ci/run) passes
# WERROR=ON, so that a build on a user's machine with a compiler that warns
# of something new still succeeds. Passed to every configure, so that OFF
# after ON takes effect in a build folder's cache too.
WERROR     ?= OFF

# No "Entering directory" line from this make, from cmake --build's make or
# from the makes below it (they inherit MAKEFLAGS).
MAKEFLAGS  += --no-print-directory

# Each target installs the package groups it uses (scripts/install-deps lists
# them), in one call, so that one `apt-get update` at most runs per command:
# `make run` brings only the compiler, cmake and korvel's libraries.
DEPS = bash scripts/install-deps

# The configure of a build folder: $(1) the folder, $(2) the build type, $(3)
# further options. KORVEL_REQUIRE_TESTS=ON (the targets that run or build the
# tests) makes a missing test library a configure error; without it the tests
# are left out when GoogleTest is missing. Passed on every configure, like
# WERROR, so that the last command's choice is the one in the cache. Its
# progress lines are dropped; its warnings, its errors and the one line that
# says the tests are left out (CMakeLists.txt) go to standard error.
configure_in = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) -DKORVEL_WERROR=$(WERROR) $(3) >/dev/null

# The program alone in $(BUILD), after installing the groups build and $(1).
define build_korvel
	$(DEPS) build $(1)
	$(call configure_in,$(BUILD),Release,-DKORVEL_REQUIRE_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target korvel
endef

.PHONY: configure build korvel run test test-sanitize build-clang check-format bench bench-scaling cadical-study clean

configure:
	$(DEPS) build
	$(call configure_in,$(BUILD),Release,-DKORVEL_REQUIRE_TESTS=OFF)

# Everything the configure finds: the tests when GoogleTest is installed, the
# benchmark programs when Google Benchmark is.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the libraries it links, none of the test executables.
korvel:
	$(call build_korvel)

run:
	$(call build_korvel)
	@bash scripts/run-example $(BUILD)/korvel

# The layout of every C++ file against .clang-format (CI runs it first).
check-format:
	$(DEPS) format
	bash scripts/check-format

# Configured again after the install, so that a folder first configured
# without GoogleTest finds it now.
test:
	$(DEPS) build test
	$(call configure_in,$(BUILD),Release,-DKORVEL_REQUIRE_TESTS=ON)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own. Tests that fork children keep working: leak
# checking is off because children end with _exit and leave their heaps.
test-sanitize:
	$(DEPS) build test
	$(call configure_in,$(SAN_BUILD),RelWithDebInfo,-DKORVEL_SANITIZE=ON -DKORVEL_REQUIRE_TESTS=ON)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# The program and every test executable built with clang in a folder of its
# own, to keep the code clean for both compilers; CI builds it, it runs no
# test. The compiler is chosen at the folder's first configure.
build-clang:
	$(DEPS) build test clang
	CXX=$(CLANGXX) $(call configure_in,$(CLANG_BUILD),Release,-DKORVEL_REQUIRE_TESTS=ON)
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The benchmark set of `make bench` and `make cadical-study`: BENCH=DIR, else
# ../shared/bench beside the checkout (bench/benchset.py).
BENCH ?=
bench_set = $(if $(BENCH),--bench '$(BENCH)')

bench:
	$(call build_korvel,bench)
	bash bench/run-bench $(BUILD)/korvel $(bench_set)

bench-scaling:
	$(call build_korvel,python)
	bash bench/run-scaling $(BUILD)/korvel

cadical-study:
	$(call build_korvel,python)
	bash bench/cadical-study $(BUILD)/korvel $(bench_set)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(CLANG_BUILD)
