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

.PHONY: deps configure build korvel run test test-sanitize build-clang check-format bench bench-scaling cadical-study clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVEL_WERROR=$(WERROR) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the libraries it links, none of the test executables.
korvel: configure
	cmake --build $(BUILD) -j $(JOBS) --target korvel

run: korvel
	@bash scripts/run-example $(BUILD)/korvel

# The layout of every C++ file against .clang-format (CI runs it first).
check-format: deps
	bash scripts/check-format

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own. Tests that fork children keep working: leak
# checking is off because children end with _exit and leave their heaps.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_SANITIZE=ON \
	  -DKORVEL_WERROR=$(WERROR) >/dev/null
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# The program and every test executable built with clang in a folder of its
# own, to keep the code clean for both compilers; CI builds it, it runs no
# test. The compiler is chosen at the folder's first configure.
build-clang: deps
	CXX=$(CLANGXX) cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DKORVEL_WERROR=$(WERROR) >/dev/null
	cmake --build $(CLANG_BUILD) -j $(JOBS)

bench: korvel
	bash bench/run-bench $(BUILD)/korvel

bench-scaling: korvel
	bash bench/run-scaling $(BUILD)/korvel

cadical-study: korvel
	bash bench/cadical-study $(BUILD)/korvel

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(CLANG_BUILD)
