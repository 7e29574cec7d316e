# make test: installs what is missing, configures, builds and runs every test.
# make demo: installs, builds, and generates the sample book (see README.md).
# make fuzz: builds the fuzz targets with clang, optimised, and runs each one for FUZZ_SECONDS.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
# make test runs every fuzz target briefly; for a long local run: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 15
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test sanitize-test fuzz demo clean

all: build

setup:
	./scripts/setup-debian

configure: setup
	./scripts/setup-peers $(BUILD_DIR)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The parsers of outside input also run under AddressSanitizer and UndefinedBehaviorSanitizer.
# The same clang build holds the fuzz targets, which make test runs briefly (FUZZ_SECONDS each).
sanitize-test: setup
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON \
	    -DKESTRIN_FUZZ=ON -DKESTRIN_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target sanitize_tests fuzzers
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -L sanitize

# Long local fuzzing runs in an optimised build of their own (make fuzz FUZZ_SECONDS=600).
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_FUZZ=ON -DKESTRIN_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	./scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS) $(BUILD_DIR)

test: build sanitize-test
	./scripts/run-fuzzers $(SANITIZE_DIR) $(FUZZ_SECONDS) $(BUILD_DIR)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	./scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) out
