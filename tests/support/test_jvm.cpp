#include "support/test_jvm.h"

#include <windows.h>

#include "support/install_dir.h"

namespace {

bool makeDirs(const std::wstring& dir) {
    for (size_t i = 3; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == L'\\') {
            std::wstring part = dir.substr(0, i);
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
    }
    return true;
}

}  // namespace

bool TestJvmHome::install(TestJvmLibrary library) const {
    const wchar_t* const names[] = {L"testruntime-jvm.dll", L"testruntime-jvm-noentry.dll",
                                    L"testruntime-jvm-dependent.dll"};
    const wchar_t* name = names[int(library)];
    if (!makeDirs(dllDir()) || !CopyFileW((testBinDir() + name).c_str(), dllPath().c_str(), FALSE)) return false;
    return library != TestJvmLibrary::WithDependency ||
           CopyFileW((testBinDir() + L"jvm-dependency\\plmtestdep.dll").c_str(),
                     (home + L"bin\\plmtestdep.dll").c_str(), FALSE);
}

bool plantJvmDependency(const std::wstring& dir) {
    return CopyFileW((testBinDir() + L"jvm-dependency-planted\\plmtestdep.dll").c_str(),
                     (dir + L"plmtestdep.dll").c_str(), FALSE) != FALSE;
}

bool TestJvmHome::writeScenario(const std::string& text) const {
    return makeDirs(dllDir()) && writeBytes(dllDir() + L"testjvm.scenario", text);
}
