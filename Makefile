# The two commands of the README: `make demo` and `make test`.
# Both first install the Debian packages the build needs when they are missing.
# `make fuzz` runs every fuzz target for FUZZ_SECONDS, FUZZ_JOBS of them at a time.

PACKAGES := g++ cmake ninja-build pkg-config make libncurses-dev libgtest-dev libgmock-dev libvterm-dev \
            libbenchmark-dev clang libclang-rt-14-dev dpkg-dev libunistring-dev clang-tidy-14 less most man-db
# The other targets' program images (ARM), built by Debian's cross compilers against the
# target's multiarch libraries and tested under the user-mode emulator: `make test` and
# `make deb` need them, `make demo` does not.
CROSS_ARCHES := arm64 armhf
CROSS_LIBRARIES := libncurses-dev libgtest-dev libgmock-dev
CROSS_PACKAGES := g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static \
                  $(foreach a,$(CROSS_ARCHES),$(addsuffix :$(a),$(CROSS_LIBRARIES)))
# Each cross target's preset (CMakePresets.json: build-NAME).
CROSS_TARGETS := aarch64 armhf
# The Windows build's cross compiler, and wine to run its tests.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix wine64
# `make deb` checks its package with lintian.
DEB_PACKAGES := lintian
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
# Where `make install` puts bin/, share/man/ and share/doc/; DESTDIR stages it elsewhere.
PREFIX ?= /usr/local

.PHONY: all setup setup-cross setup-deb setup-windows configure build programs cross cross-images \
        cross-test test tidy demo install deb bench fuzz fuzz-build clean format windows

all: build

# Installs what is missing of WANTED (apt-get when root), or prints the commands and stops.
# A package of another architecture needs that architecture added to dpkg first.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	arches=$$(for a in $(2); do dpkg --print-foreign-architectures | grep -qx $$a || echo $$a; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    for a in $$arches; do echo "Adding the architecture $$a"; dpkg --add-architecture $$a; done; \
	    echo "Installing:" $$missing; \
	    if [ -n "$$arches" ]; then apt-get update; fi; \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y $(3) $$missing || \
	      { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $(3) $$missing; }; \
	  else \
	    echo "Missing packages. Run:"; \
	    for a in $$arches; do echo "  sudo dpkg --add-architecture $$a"; done; \
	    if [ -n "$$arches" ]; then echo "  sudo apt-get update"; fi; \
	    echo "  sudo apt-get install -y $(3) $$missing"; exit 1; \
	  fi; \
	fi
endef

setup:
	$(call install_missing,$(PACKAGES),)

setup-cross: setup
	$(call install_missing,$(CROSS_PACKAGES),$(CROSS_ARCHES))

setup-deb: setup-cross
	$(call install_missing,$(DEB_PACKAGES),)

# wine without its recommends, which would bring wine's 32-bit half for a foreign architecture.
setup-windows: setup
	$(call install_missing,$(WINDOWS_PACKAGES),,--no-install-recommends)

configure: setup
	cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS)

# The ARM program images and their unit tests, each target in its own build folder.
cross: setup-cross
	@for t in $(CROSS_TARGETS); do \
	  cmake --preset $$t >/dev/null && cmake --build --preset $$t -j $(JOBS) || exit 1; \
	done

# The unit tests of the ARM builds under the emulator, except those labelled "forks": a child
# forked inside the emulated process hangs in qemu-user 7.2 (it spins after set_robust_list),
# so the tests that start children or die in one run on the host build alone.
cross-test: cross
	@for t in $(CROSS_TARGETS); do ctest --preset $$t -j $(JOBS) || exit 1; done

# Every test, then again under the sanitizers, then each fuzz target for a few seconds, so
# that they keep building and running; then the ARM builds' unit tests under the emulator.
# The end-to-end tests drive the ARM copies too, so those are built first. The Windows
# build's tests run under wine, and the Linux build's end-to-end tests of the Windows copy
# with the others.
test: cross build tidy fuzz-build windows
	ctest --preset windows -j $(JOBS)
	cmake --preset default -DZELO_WINDOWS_BINARY_DIR=$(CURDIR)/build-windows >/dev/null
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)
	@for t in $(CROSS_TARGETS); do ctest --preset $$t -j $(JOBS) || exit 1; done

# zelo.exe for Windows (build-windows), with the test programs that run under wine.
windows: setup-windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The fuzz targets (fuzz/), a clang build of their own.
fuzz-build: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	FUZZ_JOBS=$(FUZZ_JOBS) bash fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS)

# The bugprone and performance checks of .clang-tidy over src/ and tools/; any finding fails.
# The log, without its colours and its per-file chatter, is shown only when it holds a finding.
TIDY := run-clang-tidy-14
tidy: configure
	@command -v $(TIDY) >/dev/null || { echo "$(TIDY) is missing: apt-get install clang-tidy-14"; exit 1; }
	@$(TIDY) -p build -j $(JOBS) -quiet '^$(CURDIR)/(src|tools)/' >build/tidy.log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' build/tidy.log | grep -vE '^(clang-tidy-14 |[0-9]+ warnings generated\.$$)'; \
	    echo "clang-tidy: findings above (all of it in build/tidy.log)"; exit 1; }
	@echo "clang-tidy: src/ and tools/ clean"

# The two programs alone, without the tests.
programs: configure
	cmake --build --preset default -j $(JOBS) --target zelo tunezelo

demo: programs
	build/tunezelo logo docs/owl.txt -o build/owl.add
	build/tunezelo bind docs/ZELO.DOC -o ZELODOC --name ZELODOC --title "ZELO manual" --logo build/owl.add
	./ZELODOC

# The prefix is also compiled into tunezelo, so that it finds the images of this install.
# Every target's image that has been built is installed (lib/zelo/TARGET/zelo): `make cross`
# first to carry the ARM ones too.
install: setup
	cmake --preset default -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	cmake --build --preset default -j $(JOBS) --target zelo tunezelo zelo_compressed
	DESTDIR="$(DESTDIR)" cmake --install build --strip

# The ARM images alone, without their tests.
cross-images: setup-cross
	@for t in $(CROSS_TARGETS); do \
	  cmake --preset $$t >/dev/null && cmake --build --preset $$t -j $(JOBS) --target zelo || exit 1; \
	done

# build-deb/zelo_VERSION_amd64.deb, from a release build installed under /usr, with every
# target's image; lintian checks it.
deb: setup-deb cross-images windows
	cmake --preset deb >/dev/null
	cmake --build --preset deb -j $(JOBS)
	cpack --preset deb
	lintian --fail-on error build-deb/zelo_*_amd64.deb

# ZELO beside less and most: bytes written, idle wake-ups, times, peak RSS (bench/README.md).
bench: build
	cmake --build --preset default --target bench

clean:
	rm -rf build build-sanitize build-fuzz build-deb build-windows $(addprefix build-,$(CROSS_TARGETS)) ZELODOC

# The house style of .clang-format over every C++ file the repository tracks.
format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
