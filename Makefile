# make test: installs what is missing, configures, builds and runs every test.
# make demo: installs, builds, and generates the sample book (see README.md).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)

.PHONY: all setup configure build test sanitize-test demo clean

all: build

setup:
	./scripts/setup-debian

configure: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The parsers of outside input also run under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target sanitize_tests
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -L sanitize

test: build sanitize-test
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	./scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) out
