# The two commands of the README: `make demo` and `make test`.
# Both first install the Debian packages the build needs when they are missing.
# `make fuzz` runs every fuzz target for FUZZ_SECONDS, FUZZ_JOBS of them at a time.

PACKAGES := g++ cmake ninja-build pkg-config make libncurses-dev libgtest-dev libgmock-dev libvterm-dev \
            libbenchmark-dev clang libclang-rt-14-dev dpkg-dev libunistring-dev clang-tidy-14 less most
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= $(JOBS)
# Where `make install` puts bin/, share/man/ and share/doc/; DESTDIR stages it elsewhere.
PREFIX ?= /usr/local

.PHONY: all setup configure build programs test tidy demo install deb bench fuzz fuzz-build clean format windows

all: build

setup:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:" $$missing; \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing || \
	      { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; }; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get install -y $$missing"; exit 1; \
	  fi; \
	fi

configure: setup
	cmake --preset default >/dev/null

build: configure
	cmake --build --preset default -j $(JOBS)

# Every test, then again under the sanitizers, then each fuzz target for a few seconds, so
# that they keep building and running. The Windows build's tests run under wine, and the
# Linux build's end-to-end tests of the Windows copy with them.
test: build tidy fuzz-build windows
	ctest --preset windows -j $(JOBS)
	cmake --preset default -DZELO_WINDOWS_BINARY_DIR=$(CURDIR)/build-windows >/dev/null
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

# zelo.exe for Windows (build-windows), with the test programs that run under wine.
windows: setup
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

# The prefix is also compiled into tunezelo, so that it finds the zelo of this install.
install: setup
	cmake --preset default -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	cmake --build --preset default -j $(JOBS) --target zelo tunezelo
	DESTDIR="$(DESTDIR)" cmake --install build --strip

# build-deb/zelo_VERSION_amd64.deb, from a release build installed under /usr.
deb: setup
	cmake --preset deb >/dev/null
	cmake --build --preset deb -j $(JOBS)
	cpack --preset deb

# ZELO beside less and most: bytes written, idle wake-ups, times, peak RSS (bench/README.md).
bench: build
	cmake --build --preset default --target bench

clean:
	rm -rf build build-sanitize build-fuzz build-deb build-windows ZELODOC

# The house style of .clang-format over every C++ file the repository tracks.
format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')
