// The notification mailslot: a later start writes its argument text into the
// running instance's mailslot; the running instance's listener thread reads
// each message and hands it to the Java side.
#include <windows.h>

#include <sddl.h>

#include <vector>

#include "base/log.h"
#include "base/scoped_handle.h"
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

// The text form of the current user's SID, empty when it cannot be read.
std::wstring currentUserSid() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return std::wstring();
    ScopedHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::wstring();
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return std::wstring();
    }
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

// Anyone who can open a mailslot can write to it, and remote computers can
// reach it: only the current user, and not over the network, may open it.
std::wstring mailslotSecurity(const std::wstring& userSid) {
    return L"D:P(D;;GA;;;NU)(A;;GRGW;;;" + userSid + L")";
}

}  // namespace

std::string getMailslotName(DWORD processId) {
    std::string name = mailslotNameFor(processId);
    logLine(L"mailslot name %S", name.c_str());
    return name;
}

HANDLE createNotificationMailslot() {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) return INVALID_HANDLE_VALUE;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(mailslotSecurity(sid).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const std::string name = getMailslotName(GetCurrentProcessId());
    HANDLE mailslot = CreateMailslotA(name.c_str(), kMaxMessageBytes, MAILSLOT_WAIT_FOREVER, &attributes);
    LocalFree(descriptor);
    return mailslot;
}

void notifyRunningInstance(DWORD processId, const std::wstring& text) {
    const std::string name = getMailslotName(processId);
    ScopedHandle mailslot;
    for (int retry = 0;; ++retry) {
        mailslot.reset(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (mailslot.valid() || retry >= kMailslotOpenRetries) break;
        Sleep(kRetryDelayMs);
    }
    if (!mailslot.valid()) {
        logLine(L"error mailslot CreateFile %d", int(GetLastError()));
        return;
    }
    const std::wstring message = notificationText(text);
    const DWORD requested = DWORD(message.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (!WriteFile(mailslot.get(), message.data(), requested, &written, nullptr)) {
        logLine(L"error mailslot WriteFile %d", int(GetLastError()));
    } else if (written < requested) {
        logLine(L"error mailslot WriteFile length %d %d", int(written), int(requested));
    }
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
