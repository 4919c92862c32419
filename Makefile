# The two commands of a fresh machine: `make run` and `make test`.
BUILD_DIR := build/release
SANITIZE_DIR := build/sanitize
JOBS := $(shell nproc)

.PHONY: run test build sanitize-build bootstrap screenshot

bootstrap:
	@tools/bootstrap

build: bootstrap
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

# Fuzz targets and ThreadSanitizer tests need clang; they get a tree of their own.
sanitize-build: bootstrap
	@[ -f $(SANITIZE_DIR)/build.ninja ] || CC=clang-14 CXX=clang++-14 cmake -S . -B $(SANITIZE_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRINVALE_SANITIZE=ON
	@cmake --build $(SANITIZE_DIR) --parallel $(JOBS)

# Both trees always run; the main tree's summary comes last.
test: build sanitize-build
	@status=0; \
	(cd $(SANITIZE_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 900 --no-tests=ignore) || status=1; \
	(cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 900) || status=1; \
	exit $$status

# The standalone program; ARGS passes options (e.g. ARGS=--no-io).
run: build
	@$(BUILD_DIR)/app/orrinvale $(ARGS)

# The README's picture of the editor: the standalone program's own screenshot
# under a virtual display and a fresh home folder, so that no autosave of
# the user's shows. The path may hold no blanks (the program's command line
# is split at them).
screenshot: build
	@tools/test-env --display -- $(BUILD_DIR)/app/orrinvale --screenshot $(CURDIR)/docs/screenshot.png
