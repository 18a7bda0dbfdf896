# Thin driver over CMake: `make demo` converts the sample CD-ROM tree,
# `make check` builds and runs every test.  WERROR=1 makes warnings fatal.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := $(if $(WERROR),-DZENTRAF_WERROR=ON)

.PHONY: all build demo check clean

all: build

build:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	rm -rf $(BUILD)/listings && mkdir -p $(BUILD)/listings
	$(BUILD)/zentraf examples/cdrom $(BUILD)/listings/ 17
	@echo
	@echo "Listings written to $(BUILD)/listings/"

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
