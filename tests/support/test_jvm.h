// Stand-in Java homes with the test JVM: testruntime-jvm.dll (built beside
// the test programs) copied to <home>\bin\<vm type>\jvm.dll, with an optional
// scenario beside it and its transcript read back (testruntime/README.md).
#pragma once
#include <string>

#include "support/jvm_transcript.h"

enum class TestJvmLibrary {
    Full,               // the test JVM
    WithoutEntryPoint,  // loads, but has no JNI_CreateJavaVM
    // The test JVM importing plmtestdep.dll, which install() puts into bin
    // (as a current runtime's jvm.dll imports the C runtime DLLs there).
    WithDependency,
};

// Copies the planted plmtestdep.dll (one that refuses to load) into a folder
// given with its trailing backslash.
bool plantJvmDependency(const std::wstring& dir);

struct TestJvmHome {
    std::wstring home;               // the Java home, with a trailing backslash
    std::wstring vmType = L"server"; // the VM type folder below bin

    std::wstring dllDir() const { return home + L"bin\\" + vmType + L"\\"; }
    std::wstring dllPath() const { return dllDir() + L"jvm.dll"; }
    // Creates the folders and copies the library; false when that failed.
    bool install(TestJvmLibrary library = TestJvmLibrary::Full) const;
    // Writes testjvm.scenario beside jvm.dll.
    bool writeScenario(const std::string& text) const;
    // The transcript at its default place beside jvm.dll.
    std::wstring transcriptPath() const { return dllDir() + L"testjvm-transcript.txt"; }
    Transcript transcript() const { return Transcript::read(transcriptPath()); }
};
