# Entry points: `make run` and `make test` on a fresh Debian 12 machine.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_PKG  ?= build-package
FUZZ_SECONDS ?= 10
JOBS       ?= 2
CMAKE_GEN  := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build test test-asan fuzz fuzz-seeds format-check run clean package package-test

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Every test, headless; then the logic tests again under ASan and UBSan.
test: build
	@scripts/check-format
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZUVE_SANITIZE=ON -DZUVE_LOGIC_ONLY=ON
	cmake --build $(BUILD_ASAN) -j$(JOBS)
	cd $(BUILD_ASAN) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS) -L logic

# Short libFuzzer runs, JOBS at a time, over the readers of bytes from the
# network and from files, each from its seed corpus in tests/fuzz/corpus.
FUZZ_TARGETS := lanframer replyframer gbk ini lanmsg paperintake articlepaper codehint options rankrecord

$(BUILD_FUZZ)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZUVE_FUZZ=ON -DZUVE_LOGIC_ONLY=ON -DZUVE_BENCH=OFF

fuzz: deps $(BUILD_FUZZ)/CMakeCache.txt
	cmake --build $(BUILD_FUZZ) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@scripts/run-fuzz $(BUILD_FUZZ) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

# Writes tests/fuzz/corpus again: messages from the LAN builders, files from
# a program folder made by scripts/build-data.
fuzz-seeds: deps $(BUILD_FUZZ)/CMakeCache.txt
	cmake --build $(BUILD_FUZZ) -j$(JOBS) --target make_seeds
	scripts/build-data $(BUILD_FUZZ)/dist
	$(BUILD_FUZZ)/fuzz/make_seeds $(BUILD_FUZZ)/dist tests/fuzz/corpus

# Every C++ file as clang-format writes it.
format-check: deps
	@scripts/check-format

# Debian packages in $(BUILD_PKG)/packages, from a build folder of their own:
# no file a run of the programs wrote can end up in them. (ccache may reuse
# the objects of the other build folders: the packages' binaries are stripped.)
CCACHE := $(shell command -v ccache 2>/dev/null)
package: deps
	cmake -S . -B $(BUILD_PKG) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVE_BENCH=OFF \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
	CCACHE_NOHASHDIR=1 cmake --build $(BUILD_PKG) -j$(JOBS) --target package_files
	rm -f $(BUILD_PKG)/packages/*.deb
	cd $(BUILD_PKG) && cpack -G DEB
	@ls -l $(BUILD_PKG)/packages/*.deb

# The packages checked: lintian, unpacked and run from a temporary root as an
# unprivileged user, the service unit verified. Not part of make test (a
# package build and lintian take minutes).
package-test: package
	scripts/package-test $(BUILD_PKG)/packages

run: build
	@scripts/run-client $(BUILD)/dist

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_PKG)
