// The notification mailslot: a later start writes its argument text into the
// running instance's mailslot; the running instance's listener thread reads
// each message and hands it to the Java side.
#include <windows.h>

#include <vector>

#include "base/log.h"
#include "base/scoped_handle.h"
#include "base/user_security.h"
#include "instance/instance_text.h"
#include "instance/single_instance.h"
#include "instance/startup_delivery.h"
#include "javacalls/jvm_globals.h"

namespace {

constexpr DWORD kMaxMessageBytes = 65536;
// A later start tries to open the mailslot this many more times, one every
// kRetryDelayMs, before its arguments are dropped.
constexpr int kMailslotOpenRetries = 50;
constexpr DWORD kRetryDelayMs = 100;
constexpr DWORD kAttachPollMs = 100;

// Anyone who can open a mailslot can write to it, and remote computers can
// reach it: only the current user, and not over the network, may open it.
// The user is also its owner (an elevated creator's default owner would be
// the administrators group), which is what a later start checks.
std::wstring mailslotSecurity(const std::wstring& userSid) {
    return L"O:" + userSid + L"D:P(D;;GA;;;NU)(A;;GRGW;;;" + userSid + L")";
}

}  // namespace

std::string getMailslotName(DWORD processId) {
    std::string name = mailslotNameFor(processId);
    logLine(L"mailslot name %S", name.c_str());
    return name;
}

// A mailslot whose security the user cannot read is not the launcher's; one
// that names no owner at all (Wine reports none to a writer) is taken for the
// user's, since an object on Windows always has one. The same user at a
// lower integrity level (a sandboxed process) could create the name first:
// its object carries its label, which must not lie below this process's.
bool mailslotOwnedByCurrentUser(HANDLE mailslot) {
    std::wstring owner;
    if (!objectOwnerSid(mailslot, owner)) return false;
    if (!owner.empty() && owner != currentUserSid()) return false;
    unsigned long level = 0;
    if (!objectIntegrityLevel(mailslot, level)) return false;
    return mailslotLabelAcceptable(level, processIntegrityLevel());
}

HANDLE createNotificationMailslot() {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) return INVALID_HANDLE_VALUE;
    SecurityDescriptor security(mailslotSecurity(sid));
    if (!security.valid()) return INVALID_HANDLE_VALUE;
    const std::string name = getMailslotName(GetCurrentProcessId());
    return CreateMailslotA(name.c_str(), kMaxMessageBytes, MAILSLOT_WAIT_FOREVER, security.attributes());
}

HandOver notifyRunningInstance(DWORD processId, const std::wstring& text) {
    const std::string name = getMailslotName(processId);
    ScopedHandle mailslot;
    DWORD error = 0;
    for (int retry = 0;; ++retry) {
        mailslot.reset(CreateFileA(name.c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        error = GetLastError();
        // The launcher's own mailslot lets its user read its security.
        if (mailslot.valid() || error == ERROR_ACCESS_DENIED || retry >= kMailslotOpenRetries) break;
        Sleep(kRetryDelayMs);
    }
    if (!mailslot.valid() && error != ERROR_ACCESS_DENIED) {
        logLine(L"error mailslot CreateFile %d", int(error));
        return HandOver::NotDelivered;
    }
    if (!mailslot.valid() || !mailslotOwnedByCurrentUser(mailslot.get())) {
        logLine(L"mailslot %S belongs to another user", name.c_str());
        return HandOver::ForeignMailslot;
    }
    const std::wstring message = notificationText(text);
    const DWORD requested = DWORD(message.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (!WriteFile(mailslot.get(), message.data(), requested, &written, nullptr)) {
        logLine(L"error mailslot WriteFile %d", int(GetLastError()));
    } else if (written < requested) {
        logLine(L"error mailslot WriteFile length %d %d", int(written), int(requested));
    }
    return HandOver::Sent;
}

DWORD WINAPI mailslotListener(LPVOID parameter) {
    ScopedHandle mailslot(static_cast<HANDLE>(parameter));
    logLine(L"listening to mailslot");
    JNIEnv* env = nullptr;
    StartupTarget target;
    // Room for the largest message the mailslot accepts, plus a terminator's
    // worth; a read returns one whole message.
    std::vector<jchar> message(kMaxMessageBytes / sizeof(jchar) + 1);
    for (;;) {
        // One read both waits for the next message and takes it whole. (A
        // zero-byte read to wait and a size query before the read would
        // need a zero-byte read to block, which not every platform does.)
        DWORD size = 0;
        if (!ReadFile(mailslot.get(), message.data(), kMaxMessageBytes, &size, nullptr)) {
            logLine(L"error waiting for mailslot %d", int(GetLastError()));
            break;
        }
        // A message that came before the JVM waits here until it exists.
        while (env == nullptr) {
            env = attachDaemonThread();
            if (env == nullptr) Sleep(kAttachPollMs);
        }
        deliverStartupMessage(env, target, message.data(), size / sizeof(jchar));
    }
    return 0;
}
