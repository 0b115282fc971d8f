# SPDX-License-Identifier: GPL-3.0-or-later
# KORVANT: the one front door for building, testing and running.
# Every target installs what is missing first (make deps), so a fresh
# Debian 12 machine needs nothing done by hand.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

# Everything the build, the tests, the demo, the benchmarks and the fuzzers need.
PKGS := g++ make cmake ninja-build pkg-config qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev \
        libgtest-dev libgmock-dev qt6-translations-l10n fonts-ipafont-gothic fonts-liberation2 hamradio-files \
        clang libclang-rt-dev

# What make package checks with, and what make test-package builds its clean
# Debian root with; make test needs neither.
PACKAGE_PKGS := dpkg-dev debhelper file desktop-file-utils appstream lintian
TEST_PACKAGE_PKGS := debootstrap libx11-dev

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

.PHONY: deps deps-package deps-test-package configure build test test-asan run demo bench fuzz \
        screenshots clean install package package-twice test-package format format-check

deps:
	@$(MAKE) --no-print-directory install-pkgs WANTED="$(PKGS)"

deps-package: deps
	@$(MAKE) --no-print-directory install-pkgs WANTED="$(PACKAGE_PKGS)"

deps-test-package: deps-package
	@$(MAKE) --no-print-directory install-pkgs WANTED="$(TEST_PACKAGE_PKGS)"

.PHONY: install-pkgs
install-pkgs:
	@missing=""; for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests, after the layout check: a source that differs from what
# make format would make of it fails the run.
test: build format-check
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVANT_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# The layout of every C and C++ source, as .clang-format sets it (clang-format
# 14, Debian 12's). make format rewrites the files in place; make
# format-check changes nothing and fails, naming the lines, on a file that
# differs.
FORMAT_SOURCES = $(shell find src tests tools fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
CLANG_FORMAT ?= clang-format

.PHONY: deps-format
deps-format:
	@$(MAKE) --no-print-directory install-pkgs WANTED="clang-format"

format: deps-format
	$(CLANG_FORMAT) --style=file -i $(FORMAT_SOURCES)

format-check: deps-format
	@echo "format-check: $(words $(FORMAT_SOURCES)) sources against .clang-format"
	@$(CLANG_FORMAT) --style=file --dry-run -Werror $(FORMAT_SOURCES)

# The desktop program, from the build tree (the program folder is build/).
run: build
	./$(BUILD)/korvant

# Totalize the bundled sample log headless and show where the reports are.
demo: build
	sh tools/demo.sh $(BUILD)

# Pictures of the windows for the README (offscreen).
screenshots: build
	sh tools/screenshots.sh $(BUILD)

# Timings of korvant-cli on large generated logs, side by side with cat.
bench: build
	sh tools/bench.sh $(BUILD)

# The fuzz harnesses, each for a set time (FUZZ_SECONDS, default 60).
fuzz: deps
	sh tools/fuzz.sh

# Installs the programs, their data, the menu entry, the icon, the AppStream
# metainfo and the manual pages under PREFIX (default /usr/local), staged
# under DESTDIR when it is given: make install DESTDIR=/tmp/stage PREFIX=/usr
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The source package and the binary packages korvant-cli and korvant (with
# their -dbgsym packages) in build/package/, made by dpkg-buildpackage from
# debian/ and checked with lintian (only overridden tags allowed),
# desktop-file-validate and appstreamcli. Without dpkg-buildpackage or
# debhelper, tools/package.sh makes the two .debs with CPack from the build
# tree instead (KORVANT_PACKAGE_WITH=cpack asks for that). PACKAGE_CHECK=1
# runs the tests inside the package build as well.
package: deps-package build
	JOBS=$(JOBS) sh tools/package.sh $(BUILD)

# make package, then the same tree built once more in another folder: every
# .deb must come out with the same bytes.
package-twice: deps-package build
	JOBS=$(JOBS) sh tools/package.sh $(BUILD) --twice

# Both packages installed with apt into a clean Debian 12 root and used there
# as a user would, then removed and purged (slow; not part of make test).
# Root is needed for the chroot.
test-package: deps-test-package package
	sh tools/test-package.sh $(BUILD)

# --- Windows (64-bit, cross-built with MinGW-w64, tested under Wine) --------
# The core, korvant-cli.exe, korvant-prefixes.exe and the core's test
# programs; the desktop program needs Qt for MinGW, which is not built here.
# None of this is needed by make test.
WIN_BUILD ?= build-windows
WIN_PKGS  := g++-mingw-w64-x86-64-posix wine64 libgtest-dev libgmock-dev cmake ninja-build locales \
             nsis librsvg2-bin icoutils xvfb
WIN_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64.cmake

.PHONY: deps-windows windows test-windows

deps-windows:
	@$(MAKE) --no-print-directory install-pkgs WANTED="$(WIN_PKGS)"

# GoogleTest from Debian's sources, built with the same toolchain once; it is
# installed under another name and renamed when whole, so that a broken build
# is never taken for a finished one.
$(WIN_BUILD)/gtest/.complete: $(WIN_TOOLCHAIN)
	rm -rf $(WIN_BUILD)/gtest $(WIN_BUILD)/gtest.tmp $(WIN_BUILD)/gtest-build
	cmake -S /usr/src/googletest -B $(WIN_BUILD)/gtest-build -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=$(abspath $(WIN_BUILD))/gtest.tmp
	cmake --build $(WIN_BUILD)/gtest-build -j $(JOBS)
	cmake --install $(WIN_BUILD)/gtest-build
	touch $(WIN_BUILD)/gtest.tmp/.complete
	mv $(WIN_BUILD)/gtest.tmp $(WIN_BUILD)/gtest

# tree/.complete marks a build that went through; it goes first, so that a
# failed build leaves no mark.
windows: deps-windows $(WIN_BUILD)/gtest/.complete
	rm -f $(WIN_BUILD)/tree/.complete
	cmake -S . -B $(WIN_BUILD)/tree -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WIN_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DKORVANT_DESKTOP=OFF \
	  -DGTest_DIR=$(abspath $(WIN_BUILD))/gtest/lib/cmake/GTest
	cmake --build $(WIN_BUILD)/tree -j $(JOBS)
	touch $(WIN_BUILD)/tree/.complete

# Qt for MinGW, built once per machine from Debian's source packages into a
# cache folder outside the repository (see the README: it takes a while).
QT_MINGW      ?= $(HOME)/.cache/korvant-qt-mingw
QT_MINGW_JOBS ?= 8
WIN_QT_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64-qt.cmake

.PHONY: windows-qt windows-desktop
windows-qt: deps deps-windows
	sh tools/windows-qt.sh $(QT_MINGW) $(QT_MINGW_JOBS)

# korvant.exe and the window tests against that Qt, with the DLLs and plugins
# beside them; without Qt Charts in the cache, without the statistics window.
windows-desktop: windows
	@[ -f "$(QT_MINGW)/.complete" ] || \
	  { echo "windows-desktop: no finished Qt for MinGW in $(QT_MINGW): run 'make windows-qt' first" >&2; exit 1; }
	rm -f $(WIN_BUILD)/desktop/.complete
	cmake -S . -B $(WIN_BUILD)/desktop -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WIN_QT_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=$(QT_MINGW) \
	  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
	  -DKORVANT_STATISTICS=$$([ -d "$(QT_MINGW)/lib/cmake/Qt6Charts" ] && echo ON || echo OFF) \
	  -DGTest_DIR=$(abspath $(WIN_BUILD))/gtest/lib/cmake/GTest
	cmake --build $(WIN_BUILD)/desktop -j $(JOBS) --target korvant test_ui
	sh tools/windows-deploy.sh $(QT_MINGW) $(WIN_BUILD)/desktop --test
	echo "QT_MINGW=$(QT_MINGW)" >$(WIN_BUILD)/desktop/.complete

# The Linux build is the reference the Windows runs are compared with. With
# the Qt cache there (make windows-qt), the desktop build is brought up to
# date first, and its window tests and a start of korvant.exe run as well.
test-windows: windows build
	@[ ! -f "$(QT_MINGW)/.complete" ] || $(MAKE) --no-print-directory windows-desktop
	sh tools/test-windows.sh $(BUILD) $(WIN_BUILD)

# The pictures of make screenshots, made by the Windows build under Wine, into
# docs/windows-*.png.
.PHONY: windows-screenshots
windows-screenshots: windows-desktop
	sh tools/windows-screenshots.sh $(WIN_BUILD)

# The programs as a zip to unpack into any folder: korvant.exe with its Qt
# when make windows-desktop has been run, the command-line programs always.
.PHONY: windows-zip
windows-zip: windows
	@[ ! -f "$(QT_MINGW)/.complete" ] || $(MAKE) --no-print-directory windows-desktop
	sh tools/windows-zip.sh $(WIN_BUILD) $(WIN_BUILD)

# The installer korvant-<version>-setup.exe (NSIS): the same program folder as
# the zip, installed for the current user or for all users.
.PHONY: windows-installer
windows-installer: windows-desktop
	sh tools/windows-installer.sh $(WIN_BUILD) $(WIN_BUILD)
