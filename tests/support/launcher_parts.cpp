#include "support/launcher_parts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>

std::wstring launcherPartsPath() { return testBinDir() + L"launcher_parts.exe"; }

bool packLauncherParts(InstallDir& dir, const std::wstring& exeName) {
    dir.exeName = exeName;
    std::vector<uint8_t> exe;
    std::string error;
    bool ok = plmpack::buildExecutable(readBytes(launcherPartsPath()), dir.config, exe, error) &&
              plmpack::writeFile(narrow(dir.exePath()), exe, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

bool waitForFile(const std::wstring& path, unsigned long limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

std::string readText(const std::wstring& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string waitForText(const std::wstring& path, bool (*done)(const std::string&), unsigned long limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    std::string text = readText(path);
    while (!done(text) && GetTickCount64() <= end) {
        Sleep(20);
        text = readText(path);
    }
    return text;
}

std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool readReadyFile(const std::wstring& path, PartsReady& ready, unsigned long limitMs, void* process) {
    // The writer renames a complete file into place, but for a moment after
    // the rename the file can still be open on its side: read until it parses.
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        std::istringstream in(readText(path));
        unsigned long long window = 0;
        if (in >> ready.processId >> window) {
            ready.window = reinterpret_cast<void*>(uintptr_t(window));
            return true;
        }
        if (GetTickCount64() > end) return false;
        if (process != nullptr && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return false;
        Sleep(20);
    }
}
