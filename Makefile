# make run   installs what is missing, builds, starts the program on its bundled database
# make test  installs what is missing, builds, runs every test
# make fuzz  builds the fuzzers with clang and runs each for FUZZ_SECONDS
# make package  builds the Debian package kmt3_<version>_amd64.deb in $(BUILD)
# make walk  the keyboard walk at length (WALK_SEEDS seeds of WALK_STEPS steps)
# make windows       cross-builds the Windows program, its portable ZIP and its installer
#                    in $(WINDOWS_BUILD) (the libraries first: scripts/windows-deps)
# make windows-test  runs the Windows build's tests and program under Wine
BUILD ?= build
CMAKE_ARGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = institution_import value_entry paste_block branch_file server_answer settings_file output_document \
	log_writer xml_readers

# The Windows build: its folder and the prefix of its libraries.
WINDOWS_BUILD ?= build-windows
KMT3_WINDOWS_PREFIX ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/kmt3-windows
WINDOWS_LIBS = openssl sqlcipher iconv libxml2 libzip curl zint libxlsxwriter googletest httplib qtbase translations

WALK_SEEDS ?= 40
WALK_STEPS ?= 1000

.PHONY: all deps configure build run fresh test bench fuzz package walk clean windows windows-test

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKMT3_WERROR=ON $(CMAKE_ARGS)

build: configure
	@cmake --build $(BUILD)

run: build
	$(BUILD)/program/kmt3

# A new bundled database and no remembered institution: the next start is a
# first start again.
fresh:
	rm -f $(BUILD)/program/DBKMT3.mdb $(BUILD)/program/DBKMT3.mdb-wal $(BUILD)/program/DBKMT3.mdb-shm $(BUILD)/program/Temp.txt
	@$(MAKE) --no-print-directory build

# Every test under the Russian locale of the users; the tests of the files
# written once more under the C locale. The printed form read by Writer and
# Calc runs once: the files it reads are the same under both locales, byte
# for byte (Locales.EveryFileIsTheSameUnderCAndRussianLocales).
test: build
	cd $(BUILD) && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j $$(nproc)
	cd $(BUILD) && LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j $$(nproc) -L 'cli|reports' \
		-E 'PrintCli\.(Writer|Calc)PrintsThe'

walk: configure
	@cmake --build $(BUILD) --target keyboard_walk_test
	cd $(BUILD) && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen KMT3_WALK_SEEDS=$(WALK_SEEDS) KMT3_WALK_STEPS=$(WALK_STEPS) QTEST_FUNCTION_TIMEOUT=3600000 \
		tests/app/keyboard_walk_test -maxwarnings 0

package: build
	@cmake --build $(BUILD) --target package

bench: build
	$(BUILD)/bench/kmt3_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/kmt3_app_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/kmt3_print_bench

# Each fuzzer starts from its stored inputs (tests/fixtures/fuzz/<target>/),
# grows its corpus in the fuzz build, and leaves an input that crashes it
# beside the stored ones ("crash-…"), where the tests replay it from then on.
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DKMT3_FUZZ=ON -DKMT3_BUILD_TESTS=OFF -DKMT3_BUILD_BENCH=OFF
	@cmake --build $(FUZZ_BUILD) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
		echo "== $$t ($(FUZZ_SECONDS) s)"; \
		$(FUZZ_BUILD)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
			-artifact_prefix=tests/fixtures/fuzz/$$t/crash- $(FUZZ_BUILD)/corpus/$$t tests/fixtures/fuzz/$$t; \
	done

# Release, without the benchmarks: the programs, their folder with every DLL
# they load, the ZIP and the installer made from it.
windows:
	@for lib in $(WINDOWS_LIBS); do test -e "$(KMT3_WINDOWS_PREFIX)/stamps/$$lib" || \
		{ echo "$$lib is not built for Windows in $(KMT3_WINDOWS_PREFIX): run scripts/windows-deps" >&2; exit 1; }; done
	@"$(KMT3_WINDOWS_PREFIX)/bin/qt-cmake" -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DKMT3_BUILD_BENCH=OFF -DKMT3_WINDOWS_PREFIX="$(KMT3_WINDOWS_PREFIX)"
	@cmake --build $(WINDOWS_BUILD) -j 2 --target windows_packages

# Under Wine: the core, command-line and window tests (built here), the
# program on a virtual display, the installer.
windows-test: windows
	@cmake --build $(WINDOWS_BUILD) -j 2
	@scripts/windows-test $(WINDOWS_BUILD)

clean:
	rm -rf $(BUILD)
