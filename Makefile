# make: set up, configure and build into build/. make run / test / bench use that build. make help lists the targets.
BUILD := build
JOBS := $(shell nproc)
PCSIM := $(BUILD)/bin/pcsim
MACHINE := machines/default.json
# Seconds for each fuzz target and for the randomised runs of make fuzz.
FUZZ_SECONDS ?= 60
# A fresh build folder is made for Ninja where it is installed: one line per build step in a log, one
# line in all at a terminal. A folder made before keeps the generator it was made with.
GENERATOR = $(if $(wildcard $(BUILD)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))
# The build's own make runs below this one; its directory messages are noise here.
MAKEFLAGS += --no-print-directory

.PHONY: all help setup configure build run test bench speed fuzz dist pictures record clean

all: build

help:
	@echo "make              build everything into $(BUILD)/ (also: make build)"
	@echo "make run          build only pcsim and the programs it runs, then run PLUGLIST and DYEMETER on $(MACHINE)"
	@echo "make test         build everything and run every test (ctest in $(BUILD)/)"
	@echo "make bench        sizes, memory, bytes from disk and run figures beside their budgets"
	@echo "make speed        pcsim's speed against DOSBox"
	@echo "make fuzz         the fuzz targets for FUZZ_SECONDS each (now $(FUZZ_SECONDS)), then randomised runs"
	@echo "make dist         the DOS package $(BUILD)/dist/PLUGDYE.ZIP"
	@echo "make pictures     docs/pluglist.png and docs/dyemeter.png, the README's pictures"
	@echo "make record CASE=tests/golden/pluglist/one_host"
	@echo "                  a whole-program case's expected files from a run (read every byte before committing)"
	@echo "make setup        install the Debian packages that are missing (as root; tools/setup.sh)"
	@echo "make clean        remove $(BUILD)/"

setup:
	@tools/setup.sh

# Quiet unless something is wrong: cmake's errors and warnings go to standard error.
configure: setup
	@cmake -S . -B $(BUILD) $(GENERATOR) --log-level=WARNING >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Both programs on the default machine, as a person at the screen sees them; a non-zero return code of the
# first does not hide the second. Only pcsim and what the programs run are built (the CMake target
# run_programs), so the first screen comes soon after a fresh clone. At a terminal the screen is shown live,
# the keyboard answers the MORE prompts and a key is awaited between the two programs, so that PLUGLIST's
# last page stays in sight. Otherwise (a log, a pipe, a file) a few blanks answer the prompts, pcsim writes
# what the screen showed as UTF-8 text, and a blank line and a heading stand between the two.
RUN_PCSIM = $(PCSIM) --machine $(MACHINE)
RUN_KEYS = set -- --keys '        '; shown="--keys '        ' "; if [ -t 0 ] && [ -t 1 ]; then set --; shown=; fi
RUN_HEADING = if [ -t 1 ]; then echo "$(RUN_PCSIM) $${shown}$(BUILD)/dos/$(1)"; \
	else printf '\n==== %s: %s\n\n' $(basename $(1)) "$(RUN_PCSIM) $${shown}$(BUILD)/dos/$(1)"; fi
# At a terminal: one key, without echo, with the terminal's settings put back after it (also after Ctrl-C).
WAIT_FOR_KEY = if [ -t 0 ] && [ -t 1 ]; then printf '\n(a key starts DYEMETER)'; old=$$(stty -g); \
	trap 'stty "$$old"; exit 130' INT TERM HUP; stty -icanon -echo min 1; dd bs=1 count=1 >/dev/null 2>&1; \
	stty "$$old"; printf '\r\n'; fi
run: configure
	@cmake --build $(BUILD) -j$(JOBS) --target run_programs
	-@$(RUN_KEYS); $(call RUN_HEADING,PLUGLIST.EXE); $(RUN_PCSIM) "$$@" $(BUILD)/dos/PLUGLIST.EXE
	@$(WAIT_FOR_KEY)
	-@$(RUN_KEYS); $(call RUN_HEADING,DYEMETER.EXE); $(RUN_PCSIM) "$$@" $(BUILD)/dos/DYEMETER.EXE

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Writes one whole-program case's expected files from a run: make record CASE=tests/golden/pluglist/one_host.
# Read every recorded byte against what the program must show before committing it. The suite dist runs
# on the package that the test dist/package makes, so that test runs first.
# A CASE that is no case folder stops make with one line, before anything is built.
record:
	$(if $(CASE),,$(error make record needs a case folder, as in make record CASE=tests/golden/pluglist/one_host))
	$(if $(wildcard $(CASE)/args),,$(error make record: $(CASE) is no case folder (no args file in it); the cases are the folders under tests/golden/*/, tests/pcsim/cases/ and tests/pcsim/drivers/cases/))
	@$(MAKE) build
	$(if $(findstring /tests/golden/dist/,$(abspath $(CASE))),cd $(BUILD) && ctest -R '^dist/package$$' --output-on-failure >/dev/null)
	python3 tests/golden/run_case.py --pcsim $(PCSIM) --dos $(BUILD)/dos --machines machines \
		$(if $(findstring /tests/golden/dist/,$(abspath $(CASE))),--dist $(BUILD)/dist_test/PLUGDYE.ZIP) --record $(CASE)

bench: build
	python3 tools/bench.py --build $(BUILD) --machine $(MACHINE)

# Instructions per second of small loops, start-up times and whole runs, in pcsim and in DOSBox.
speed: build
	python3 tools/speed.py --build $(BUILD) --machine $(MACHINE)

# The fuzz targets (clang, sanitizers, in build-fuzz/) and the randomised runs in the virtual PC; each
# target tells its start, its progress every few seconds and its end.
fuzz: build
	python3 tests/fuzz/run_fuzz.py --seconds $(FUZZ_SECONDS) --build $(BUILD) --fuzz-build build-fuzz

# The DOS package: APPINFO, BIN, DOC, SOURCE and STANDINS (the stand-in drivers); 8.3 names; the same bytes
# on every run of one tree.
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
