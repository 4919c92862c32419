# The two commands of a fresh machine: `make run` and `make test`.
BUILD_DIR := build/release
JOBS := $(shell nproc)

.PHONY: run test build bootstrap

bootstrap:
	@tools/bootstrap

build: bootstrap
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 900

run: build
	@echo "make run: the standalone program is not part of this build yet; 'make test' builds and tests what exists." >&2
	@exit 1
