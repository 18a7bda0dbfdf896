# Thin driver over CMake.  `make demo` builds the program and converts the
# sample CD-ROM tree, `make check` builds and runs every test and ends by
# listing each test skipped with the test's reason, `make package` builds
# the Debian package.  Each first makes sure the Debian packages it needs
# are installed (scripts/install-deps: as root it installs them, as
# another user it prints the commands that would and stops).  WERROR=1
# makes warnings fatal; MAINTAINER='Name <address>' sets the package's
# Maintainer field (kept in the package tree's CMake cache); INSTALL_DEPS=:
# leaves the packages unchecked.
BUILD ?= build
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
INSTALL_DEPS ?= scripts/install-deps
CMAKE_FLAGS := $(if $(WERROR),-DZENTRAF_WERROR=ON)

.PHONY: all build demo check package clean

all: build

# The program alone: no GoogleTest needed.
build:
	$(INSTALL_DEPS) build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=OFF
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	rm -rf $(BUILD)/listings && mkdir -p $(BUILD)/listings
	$(BUILD)/zentraf examples/cdrom $(BUILD)/listings/ 17
	@echo
	@echo "Listings written to $(BUILD)/listings/"

check:
	$(INSTALL_DEPS) build test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && { ctest --output-on-failure -j $(JOBS) --output-junit ctest-junit.xml; \
	  status=$$?; $(CURDIR)/scripts/skipped-tests ctest-junit.xml; exit $$status; }

# A stripped Release build, packaged: $(PACKAGE_BUILD)/zentraf_<version>_<arch>.deb
package:
	$(INSTALL_DEPS) build package
	cmake -S . -B $(PACKAGE_BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  $(if $(MAINTAINER),"-DZENTRAF_MAINTAINER=$(MAINTAINER)")
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(PACKAGE_BUILD)
