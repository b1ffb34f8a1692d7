# make: set up, configure and build into build/. make run / test / bench use that build.
BUILD := build
JOBS := $(shell nproc)
PCSIM := $(BUILD)/bin/pcsim
MACHINE := machines/default.json
# Seconds for each fuzz target and for the randomised runs of make fuzz.
FUZZ_SECONDS ?= 60
# The build's own make runs below this one; its directory messages are noise here.
MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build run test bench speed fuzz dist pictures record clean

all: build

setup:
	@tools/setup.sh

configure: setup
	cmake -S . -B $(BUILD) --log-level=WARNING

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Both programs on the default machine, as a person at the screen sees them; a non-zero return code of the
# first does not hide the second. At a terminal the screen is shown live and the keyboard answers the MORE
# prompts. Otherwise (a log, a pipe, a file) a few blanks answer them and what the screen showed is written
# as UTF-8 text (--screen-text).
RUN_PCSIM = $(PCSIM) --machine $(MACHINE) --screen-text
RUN_KEYS = set -- --keys '        '; shown="--keys '        ' "; if [ -t 0 ] && [ -t 1 ]; then set --; shown=; fi
run: build
	-@$(RUN_KEYS); echo "$(RUN_PCSIM) $${shown}$(BUILD)/dos/PLUGLIST.EXE"; $(RUN_PCSIM) "$$@" $(BUILD)/dos/PLUGLIST.EXE
	-@$(RUN_KEYS); echo "$(RUN_PCSIM) $${shown}$(BUILD)/dos/DYEMETER.EXE"; $(RUN_PCSIM) "$$@" $(BUILD)/dos/DYEMETER.EXE

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Writes one whole-program case's expected files from a run: make record CASE=tests/golden/pluglist/host_0.
# Read every recorded byte against what the program must show before committing it. The suite dist runs
# on the package that the test dist/package makes, so that test runs first.
record: build
	@test -n "$(CASE)" || { echo "usage: make record CASE=<case folder>" >&2; exit 2; }
	$(if $(findstring /tests/golden/dist/,$(abspath $(CASE))),cd $(BUILD) && ctest -R '^dist/package$$' --output-on-failure >/dev/null)
	python3 tests/golden/run_case.py --pcsim $(PCSIM) --dos $(BUILD)/dos --machines machines \
		$(if $(findstring /tests/golden/dist/,$(abspath $(CASE))),--dist $(BUILD)/dist_test/PLUGDYE.ZIP) --record $(CASE)

bench: build
	python3 tools/bench.py --build $(BUILD) --machine $(MACHINE)

# Instructions per second of small loops, start-up times and whole runs, in pcsim and in DOSBox.
speed: build
	python3 tools/speed.py --build $(BUILD) --machine $(MACHINE)

# The fuzz targets (clang, sanitizers, in build-fuzz/) and the randomised runs in the virtual PC.
fuzz: build
	python3 tests/fuzz/run_fuzz.py --seconds $(FUZZ_SECONDS) --build $(BUILD) --fuzz-build build-fuzz

# The DOS package (APPINFO, BIN, DOC, SOURCE; 8.3 names; the same bytes on every run of one tree).
dist: build
	python3 tools/dist/make_dist.py --dos $(BUILD)/dos --out $(BUILD)/dist/PLUGDYE.ZIP

# The README's pictures of the final screens on the default machine: PLUGLIST's report of host 0 (a space
# answers its MORE prompt) and DYEMETER's gauges of the printer on LPT1.
pictures: build
	mkdir -p docs
	$(PCSIM) --machine $(MACHINE) --keys ' ' --png docs/pluglist.png $(BUILD)/dos/PLUGLIST.EXE 0 >/dev/null
	$(PCSIM) --machine $(MACHINE) --keys '' --png docs/dyemeter.png $(BUILD)/dos/DYEMETER.EXE LPT1 >/dev/null

clean:
	rm -rf $(BUILD)
