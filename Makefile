# make run   installs what is missing, builds, starts the program on its bundled database
# make test  installs what is missing, builds, runs every test
BUILD ?= build
CMAKE_ARGS ?=

.PHONY: all deps configure build run fresh test bench clean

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

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: build
	$(BUILD)/bench/kmt3_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/kmt3_app_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/kmt3_print_bench

clean:
	rm -rf $(BUILD)
