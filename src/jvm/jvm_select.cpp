#include "jvm/jvm_select.h"

#include <string>

#include "base/errors.h"
#include "base/log.h"
#include "base/process_state.h"
#include "format/message_ids.h"
#include "jvm/download_page.h"
#include "jvm/java_probe.h"
#include "jvm/jvm_dll.h"
#include "jvm/jvm_search.h"

namespace {

const char kBitness[] = "64";

}  // namespace

void recordSelectedJvm(const std::string& javaExePath, const std::string& version) {
    jvmHome = javaExeDirectory(javaExePath) + "..";
    jvmVersion = version;
}

bool LoadDLL(bool showErrors, const char* location, bool isJavaExe) {
    std::string path;
    std::string version;
    std::string errorArgument;
    int searchResult = searchNothingFound;
    logLine(L"LoadDLL (%d, %S, %d)", showErrors ? 1 : 0, location ? location : "(null)", isJavaExe ? 1 : 0);

    HMODULE library = nullptr;
    if (location) {
        logLine(L"Got JRE location %S (java exe: %d)", location, isJavaExe ? 1 : 0);
        VersionComponents min, max;
        readVersionBounds(kGivenLocationVersionBoundChars, min, max);
        path = location;
        if (isJavaExe) {
            if (!checkJavaExe(path, version, min, max, true, false)) {
                logError(L"Provided JVM unusable");
                if (showErrors) showMessageA(MessageId::no_jvm_bitness, kBitness);
                return false;
            }
        } else {
            checkLocation(path, version, location, min, max, true);
        }
        searchResult = searchFoundAtLocation;
        errorArgument = location;
        library = loadJvmLibrary(path);
    } else {
        library = searchJvm(path, version, searchResult, errorArgument);
        if (searchResult == searchNothingFound) {
            logError(L"No JVM found");
            if (showErrors) reportNoJvmFound();
            return false;
        }
    }

    recordSelectedJvm(path, version);
    if (library == nullptr) logError(L"Could not get DLL-Handle.");
    if (!resolveCreateJavaVM(library)) logError(L"Could not load functions");
    if (library && createJavaVMProc) {
        logLine(L"Loading of JVM-DLL successful");
        return true;
    }
    if (showErrors) {
        switch (searchResult) {
            case searchFoundOnPath:
                showMessageA(MessageId::no_jvm_bitness, kBitness);
                break;
            case searchFoundAtLocation:
                showMessageA(MessageId::jvm_damaged_64, errorArgument.c_str());
                break;
            case searchFoundInEnvironment:
                showMessageA(MessageId::env_jvm_invalid_64, errorArgument.c_str());
                break;
            default:
                showMessage(MessageId::jvm_not_started, nullptr);
                break;
        }
    }
    return false;
}
