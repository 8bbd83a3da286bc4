#include "instance/single_instance.h"

#include <windows.h>

#include <utility>

#include "base/config_store.h"
#include "base/errors.h"
#include "base/log.h"
#include "base/registry_key.h"
#include "base/scoped_handle.h"
#include "files/paths.h"
#include "format/config_keys.h"
#include "instance/instance_text.h"

std::string instanceSemaphoreName;

namespace {

constexpr const char* kPidRecordKey = "SOFTWARE\\orvelcraft\\pluma\\pids\\";
// A first instance that has its semaphore but has not stored its process id
// yet gets this many more reads, one every kRetryDelayMs.
constexpr int kPidReadRetries = 50;
constexpr DWORD kRetryDelayMs = 100;
// How long a release waits for the listener to close its mailslot.
constexpr DWORD kListenerEndMs = 500;

// Kept for releaseSingleInstance; otherwise they live as long as the process.
ScopedHandle instanceSemaphore;
ScopedHandle listenerThread;

// The error tells whether the name existed (another instance holds it). The
// handle that marks this instance lives as long as the process, unless a
// restart releases it for the new process.
HANDLE createInstanceSemaphore(const std::string& name, DWORD& error) {
    SetLastError(0);
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, name.c_str());
    error = GetLastError();
    return semaphore;
}

void logSemaphore(const std::string& name, DWORD error, HANDLE semaphore) {
    logLine(L"semaphore name %S, code %d, value %p", name.c_str(), int(error), static_cast<void*>(semaphore));
}

// Several-instances mode: the lowest number that is free marks this instance.
void takeNumberedSemaphore(const std::string& baseName) {
    DWORD error = 0;
    ScopedHandle semaphore;
    for (int n = 0;; ++n) {
        instanceSemaphoreName = numberedSemaphoreName(baseName, n);
        semaphore.reset(createInstanceSemaphore(instanceSemaphoreName, error));
        if (error != ERROR_ALREADY_EXISTS || n >= kMaxInstanceNumber) break;
        semaphore.reset();
    }
    logSemaphore(instanceSemaphoreName, error, semaphore.get());
    instanceSemaphore = std::move(semaphore);
}

DWORD waitForInstancePid() {
    DWORD pid = readInstancePid();
    for (int retry = 0; pid == 0 && retry < kPidReadRetries; ++retry) {
        Sleep(kRetryDelayMs);
        pid = readInstancePid();
    }
    return pid;
}

// Returns only when the running instance's mailslot is another user's: the
// arguments then stay here and this start runs as a first instance, holding
// the semaphore too.
void handOverToRunningInstance(ScopedHandle& semaphore, bool notify) {
    DWORD pid = waitForInstancePid();
    logLine(L"other pid %d", int(pid));
    if (pid != 0) {
        if (getConfigInt(ConfigKey::activate_running_instance) != 0) activateProcessWindows(pid, true);
        if (notify && notifyRunningInstance(pid, argumentText(std::wstring(GetCommandLineW()))) ==
                          HandOver::ForeignMailslot) {
            logLine(L"starting as first instance");
            return;
        }
    }
    semaphore.reset();
    logLine(L"exiting");
    exitLauncher(0);
}

void startListener() {
    ScopedHandle mailslot(createNotificationMailslot());
    if (!mailslot.valid()) {
        logLine(L"creating mailslot failed");
        return;
    }
    logLine(L"creating mailslot successful");
    // Nothing waits for the listener; it ends with the process (or when a
    // restart releases the instance).
    // The listener owns the mailslot once it runs.
    listenerThread.reset(CreateThread(nullptr, 0, mailslotListener, mailslot.get(), 0, nullptr));
    if (listenerThread.valid()) mailslot.release();
}

}  // namespace

bool hasInstanceSemaphoreName() { return !instanceSemaphoreName.empty(); }

std::string instanceKey() { return normalizePathA(getLauncherPathA(), false); }

void checkSingleInstance(bool notify) {
    const std::string baseName =
        semaphoreBaseName(getConfigInt(ConfigKey::global_instance) != 0, instanceKey());
    if (getConfigInt(ConfigKey::single_instance) == 0) {
        takeNumberedSemaphore(baseName);
        return;
    }
    logLine(L"single instance mode");
    instanceSemaphoreName = baseName;
    DWORD error = 0;
    ScopedHandle semaphore(createInstanceSemaphore(instanceSemaphoreName, error));
    logSemaphore(instanceSemaphoreName, error, semaphore.get());
    if (error == ERROR_ALREADY_EXISTS) handOverToRunningInstance(semaphore, notify);
    instanceSemaphore = std::move(semaphore);
    writeInstancePid();
    if (notify) startListener();
}

void releaseSingleInstance() {
    instanceSemaphore.reset();
    if (!listenerThread.valid()) return;
    // The listener waits in a read of its mailslot: cancelled, it ends and
    // closes the mailslot.
    CancelSynchronousIo(listenerThread.get());
    WaitForSingleObject(listenerThread.get(), kListenerEndMs);
    listenerThread.reset();
}

void writeInstancePid() {
    RegistryKey key;
    if (!key.create(HKEY_CURRENT_USER, kPidRecordKey)) return;
    DWORD pid = GetCurrentProcessId();
    RegSetValueExA(key.get(), instanceKey().c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pid),
                   sizeof pid);
}

DWORD readInstancePid() {
    RegistryKey key;
    std::string data;
    // A longer value fails the read: it is no process id either.
    if (!key.open(HKEY_CURRENT_USER, kPidRecordKey) || !key.queryBytes(instanceKey().c_str(), sizeof(DWORD), data)) {
        return 0;
    }
    return DWORD(pidFromRecord(data));
}
