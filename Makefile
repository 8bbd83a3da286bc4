# Top-level entry points. Every target installs what is missing first, so the
# same commands work on a fresh Debian machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps dist test demo clean host win

all: dist

deps:
	@tools/install-deps.sh

$(BUILD)/host/Makefile: | deps
	cmake -S . -B $(BUILD)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/win/Makefile: | deps
	cmake -S . -B $(BUILD)/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release

host: deps $(BUILD)/host/Makefile
	cmake --build $(BUILD)/host -j$(JOBS)

win: deps $(BUILD)/win/Makefile
	cmake --build $(BUILD)/win -j$(JOBS)

dist: host win
	@mkdir -p dist/testruntime
	cp $(BUILD)/win/bin/launcher.exe dist/launcher.exe
	cp $(BUILD)/host/packer/plmpack dist/plmpack
	tools/stage-testruntime.sh $(BUILD)/win/bin dist/testruntime
	@echo "dist/ ready: launcher.exe (stub), plmpack (packer), testruntime/"

test: dist
	tools/run-tests.sh $(BUILD)

demo: dist
	tools/demo.sh

clean:
	rm -rf $(BUILD) dist
