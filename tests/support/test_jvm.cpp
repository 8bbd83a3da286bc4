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
    const wchar_t* name =
        library == TestJvmLibrary::Full ? L"testruntime-jvm.dll" : L"testruntime-jvm-noentry.dll";
    return makeDirs(dllDir()) && CopyFileW((testBinDir() + name).c_str(), dllPath().c_str(), FALSE);
}

bool TestJvmHome::writeScenario(const std::string& text) const {
    return makeDirs(dllDir()) && writeBytes(dllDir() + L"testjvm.scenario", text);
}
