# Top-level entry points. Every target installs what is missing first, so the
# same commands work on a fresh Debian machine.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps dist release test bench demo clean host win fuzz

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
	cp $(BUILD)/win/bin/launcher.exe $(BUILD)/win/bin/launcherc.exe dist/
	cp $(BUILD)/host/packer/plmpack dist/plmpack
	cp $(BUILD)/win/bin/plmpack.exe dist/plmpack.exe
	tools/stage-testruntime.sh $(BUILD)/win/bin dist/testruntime
	@mkdir -p dist/runtime
	cp $(BUILD)/host/runtime/twlruntime.jar $(BUILD)/win/bin/twlinst.dll dist/runtime/
	tools/maven.sh $(BUILD)/maven dist
	tools/gradle-plugin.sh $(BUILD)/gradle-plugin
	@echo "dist/ ready: launcher.exe and launcherc.exe (GUI and console stubs), plmpack and plmpack.exe (packer for Linux and Windows), runtime/, testruntime/, maven-repo/ (the Maven and Gradle plugins)"

# dist/release/pluma-VERSION-windows-x64.zip and pluma-VERSION-linux-x64.tar.gz.
release: dist
	tools/release.sh

test: dist release
	tools/run-tests.sh $(BUILD)

# Figures, not tests: start-up, extraction, size and memory (tools/bench.sh).
bench: dist
	tools/bench.sh $(BUILD)

demo: dist
	tools/demo.sh

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPLUMA_FUZZ=ON -DPLUMA_WITH_PACKER=ON
	cmake --build $(BUILD)/fuzz -j$(JOBS) --target $$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp//')
	tools/run-fuzzers.sh $(BUILD)/fuzz/tests/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) dist
