# make test: installs what is missing, configures, builds and runs every test.
# make demo: installs, builds, and generates the sample book (see README.md).
# make fuzz: builds the fuzz targets with clang and runs each one for FUZZ_SECONDS.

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
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The parsers of outside input also run under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKESTRIN_SANITIZE=ON -DKESTRIN_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target sanitize_tests
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -L sanitize

# Every libFuzzer target runs for FUZZ_SECONDS from its corpus folder (kept between runs in
# $(FUZZ_DIR)/corpus), seeded with real inputs where the tree has them: the sample book
# descriptions, and the installed documents of the build (documents are ZIP containers).
# A crash fails the run and leaves its input in $(FUZZ_DIR)/crashes.
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIN_FUZZ=ON -DKESTRIN_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/crashes
	@set -e; for target in $(FUZZ_DIR)/fuzz/*; do \
	    name=$$(basename $$target); mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	    case $$name in \
	        json_fuzz) seeds=data/books ;; \
	        zip_fuzz|docengine_load_fuzz) seeds=$(BUILD_DIR)/share/kestrin/drennick/sorvane/velmora/hwp_file ;; \
	        *) seeds= ;; \
	    esac; \
	    [ -z "$$seeds" ] || [ -d "$$seeds" ] || seeds=; \
	    echo "fuzz: $$name for $(FUZZ_SECONDS) s"; \
	    if ! $$target -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
	            -artifact_prefix=$(FUZZ_DIR)/crashes/$$name- $(FUZZ_DIR)/corpus/$$name $$seeds \
	            >$(FUZZ_DIR)/$$name.log 2>&1; then \
	        tail -n 60 $(FUZZ_DIR)/$$name.log; echo "fuzz: $$name failed, see $(FUZZ_DIR)/crashes" >&2; exit 1; \
	    fi; \
	    grep -h -E "stat::number_of_executed_units|stat::peak_rss_mb" $(FUZZ_DIR)/$$name.log | tr '\n' ' '; echo; \
	done

test: build sanitize-test fuzz
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	./scripts/demo $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) out
