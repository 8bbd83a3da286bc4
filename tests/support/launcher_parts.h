// The launcher_parts test program (tests/e2e/probes): packed like a launcher into
// an InstallDir, started as a real process, and the files it reports through.
#pragma once
#include <string>
#include <vector>

#include "support/install_dir.h"

std::wstring launcherPartsPath();
// Packs launcher_parts with dir.config as dir.exePath().
bool packLauncherParts(InstallDir& dir, const std::wstring& exeName = L"app.exe");

// Waits until the file exists (a generous limit only guards against a hang).
bool waitForFile(const std::wstring& path, unsigned long limitMs = 60000);
// Waits until the text of the file satisfies done, and returns that text.
std::string waitForText(const std::wstring& path, bool (*done)(const std::string&), unsigned long limitMs = 60000);
std::string readText(const std::wstring& path);
std::vector<std::string> textLines(const std::string& text);

// What a started launcher_parts wrote into its ready file.
struct PartsReady {
    unsigned long processId = 0;
    void* window = nullptr;
};
// Waits for the ready file (at most limitMs, and only while the process
// behind the handle, when given, runs) and reads it.
bool readReadyFile(const std::wstring& path, PartsReady& ready, unsigned long limitMs = 60000,
                   void* process = nullptr);
