// The runtime helper library twlinst.dll in the test JVM: the launcher's
// call of registerNatives, the natives it registers, and its failures.
#include <gtest/gtest.h>

#include <cstdarg>

#include "base/format.h"
#include "base/limits.h"
#include "format/java_interface.h"
#include "jvm_fixture.h"

namespace {

std::vector<std::wstring> loggedErrors;

// Stands in for the launcher's logError, with the launcher's own formatter.
void recordError(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    loggedErrors.push_back(vformatW(kLogLineChars, format, args));
    va_end(args);
}

JavaInterface::RegisterNativesFunction loadHelper(HMODULE* module) {
    *module = LoadLibraryW((testBinDir() + L"twlinst.dll").c_str());
    if (!*module) return nullptr;
    return reinterpret_cast<JavaInterface::RegisterNativesFunction>(
        GetProcAddress(*module, JavaInterface::registerNativesExport));
}

using NativeLookup = void* (*)(const char*, const char*, const char*);

void* registeredCode(const LoadedJvm& jvm, const JavaInterface::JavaMethod& m) {
    auto lookup = reinterpret_cast<NativeLookup>(GetProcAddress(jvm.module, "testjvm_registeredNative"));
    return lookup ? lookup(m.className, m.name, m.signature) : nullptr;
}

std::wstring moduleFileName(HMODULE module) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, n);
}

TEST(HelperLibrary, RegistersTheNativesOfCommon) {
    loggedErrors.clear();
    LoadedJvm jvm;
    ASSERT_EQ(jvm.create(), JNI_OK);
    HMODULE helper = nullptr;
    JavaInterface::RegisterNativesFunction registerNatives = loadHelper(&helper);
    ASSERT_NE(registerNatives, nullptr) << "no undecorated registerNatives export";
    EXPECT_NE(registerNatives(jvm.env, helper, &recordError), 0);
    EXPECT_TRUE(loggedErrors.empty());
    EXPECT_EQ(jvm.env->ExceptionOccurred(), nullptr);

    std::string expected = "main RegisterNatives \"" + std::string(JavaInterface::commonClass) + "\" [";
    for (const JavaInterface::JavaMethod& m : JavaInterface::helperNatives)
        expected += " \"" + std::string(m.name) + m.signature + "\"";
    expected += " ] 0";
    std::vector<TranscriptEvent> registrations = jvm.transcript().named("RegisterNatives");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].line, expected);

    // Java's calls of the natives, made here directly with the class the JVM passes.
    jclass common = jvm.env->FindClass(JavaInterface::commonClass);
    using StringNative = jstring(JNICALL*)(JNIEnv*, jclass);
    using IntNative = jint(JNICALL*)(JNIEnv*, jclass);
    auto windowsDirectory =
        reinterpret_cast<StringNative>(registeredCode(jvm, JavaInterface::nativeWindowsDirectory));
    auto processId = reinterpret_cast<IntNative>(registeredCode(jvm, JavaInterface::nativeProcessId));
    auto libraryPath = reinterpret_cast<StringNative>(registeredCode(jvm, JavaInterface::nativeHelperLibraryPath));
    ASSERT_TRUE(windowsDirectory && processId && libraryPath);
    wchar_t dir[MAX_PATH];
    UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
    std::u16string text = stringChars(jvm.env, windowsDirectory(jvm.env, common));
    EXPECT_EQ(std::wstring(text.begin(), text.end()), std::wstring(dir, n));
    EXPECT_EQ(DWORD(processId(jvm.env, common)), GetCurrentProcessId());
    text = stringChars(jvm.env, libraryPath(jvm.env, common));
    EXPECT_EQ(std::wstring(text.begin(), text.end()), moduleFileName(helper));
}

TEST(HelperLibrary, FailuresAreLoggedAndLeaveNoExceptionPending) {
    struct Case {
        const char* scenario;
        std::wstring logged;
    };
    const std::wstring common = widen(JavaInterface::commonClass);
    const Case cases[] = {
        {"missing = com/tarnwheel/runtime/installer/platform/win32/Common",
         L"helper library: class " + common + L" not found"},
        {"missing = com/tarnwheel/runtime/installer/platform/win32/Common.currentProcessId",
         L"helper library: registering the natives of " + common + L" failed with -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        loggedErrors.clear();
        LoadedJvm jvm(c.scenario);
        ASSERT_EQ(jvm.create(), JNI_OK);
        HMODULE helper = nullptr;
        JavaInterface::RegisterNativesFunction registerNatives = loadHelper(&helper);
        ASSERT_NE(registerNatives, nullptr);
        EXPECT_EQ(registerNatives(jvm.env, helper, &recordError), 0);
        EXPECT_EQ(loggedErrors, std::vector<std::wstring>{c.logged});
        // The launcher calls Java next: nothing may be pending.
        EXPECT_EQ(jvm.env->ExceptionOccurred(), nullptr);
    }
}

TEST(HelperLibrary, ExportsOnlyRegisterNatives) {
    HMODULE helper = nullptr;
    ASSERT_NE(loadHelper(&helper), nullptr);
    auto* base = reinterpret_cast<const unsigned char*>(helper);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dirEntry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dirEntry.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dirEntry.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) exported.push_back(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(exported, std::vector<std::string>{JavaInterface::registerNativesExport});
}

}  // namespace
