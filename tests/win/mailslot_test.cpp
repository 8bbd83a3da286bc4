// The notification mailslot of a running instance: who may open it, and that
// a later start of the same user still gets its message through.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "base/user_security.h"
#include "instance/single_instance.h"
#include "log_capture.h"
#include "support/install_dir.h"
#include "support/user_sid.h"

namespace {

struct Ace {
    BYTE type;
    ACCESS_MASK mask;
    std::string sid;
};

// The DACL of the object behind the handle, entry by entry; protected says
// whether it ignores inheritable entries of a parent.
bool readDacl(HANDLE object, std::vector<Ace>& aces, bool& isProtected) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) break;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        // Allowed and denied entries share their layout.
        const ACCESS_ALLOWED_ACE* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        aces.push_back({header->AceType, ace->Mask, sidText(const_cast<DWORD*>(&ace->SidStart))});
    }
    LocalFree(descriptor);
    return true;
}

std::u16string readMessage(HANDLE mailslot) {
    std::vector<char16_t> buffer(32769);
    DWORD read = 0;
    if (!ReadFile(mailslot, buffer.data(), 65536, &read, nullptr)) return u"(no message)";
    return std::u16string(buffer.data(), read / 2);
}

TEST(NotificationMailslot, OnlyTheCurrentUserMayOpenItAndNeverOverTheNetwork) {
    LogCapture log;
    ScopedHandle mailslot(createNotificationMailslot());
    ASSERT_TRUE(mailslot.valid());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"mailslot name \\\\.\\mailslot\\tarnwheel_notification_" +
                                                     std::to_string(GetCurrentProcessId())}));
    std::vector<Ace> aces;
    bool isProtected = false;
    ASSERT_TRUE(readDacl(mailslot.get(), aces, isProtected));
    EXPECT_TRUE(isProtected);
    ASSERT_EQ(aces.size(), 2u);
    // Network logons are refused everything, first.
    EXPECT_EQ(aces[0].type, ACCESS_DENIED_ACE_TYPE);
    EXPECT_EQ(aces[0].sid, "S-1-5-2");
    EXPECT_TRUE(aces[0].mask == GENERIC_ALL || aces[0].mask == FILE_ALL_ACCESS) << std::hex << aces[0].mask;
    // The user may read and write (generic rights, or mapped to the file rights).
    EXPECT_EQ(aces[1].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(aces[1].sid, currentUserSidText());
    EXPECT_FALSE(aces[1].sid.empty());
    EXPECT_TRUE(aces[1].mask == (GENERIC_READ | GENERIC_WRITE) ||
                aces[1].mask == (FILE_GENERIC_READ | FILE_GENERIC_WRITE))
        << std::hex << aces[1].mask;
}

TEST(NotificationMailslot, SameUserWriterDelivers) {
    ScopedHandle mailslot(createNotificationMailslot());
    ASSERT_TRUE(mailslot.valid());
    struct {
        const wchar_t* text;
        std::u16string message;
    } cases[] = {{L"-open file.txt", u"-open file.txt"}, {L"", u"__twl_empty_command_line"},
                 {L"\u00e9\u4e2d \"x\"", u"\u00e9\u4e2d \"x\""}};
    for (const auto& c : cases) {
        LogCapture log;
        notifyRunningInstance(GetCurrentProcessId(), c.text);
        EXPECT_TRUE(readMessage(mailslot.get()) == c.message) << narrow(c.text);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"mailslot name \\\\.\\mailslot\\tarnwheel_notification_" +
                                                         std::to_string(GetCurrentProcessId())}));
    }
}

std::string ownerOf(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return "(unreadable)";
    }
    std::string text = owner ? sidText(owner) : "(none)";
    LocalFree(descriptor);
    return text;
}

// The user owns the mailslot, also when the creator's default owner is a
// group (as for an elevated administrator, and under Wine), so that a later
// start of the same user accepts it.
TEST(NotificationMailslot, TheUserOwnsIt) {
    ScopedHandle mailslot(createNotificationMailslot());
    ASSERT_TRUE(mailslot.valid());
    EXPECT_EQ(ownerOf(mailslot.get()), currentUserSidText());
    EXPECT_TRUE(mailslotOwnedByCurrentUser(mailslot.get()));
}

// A mailslot of that name created by another account is not the launcher's.
// (Under Wine a writer's handle shows no owner; the creating handle does.)
TEST(NotificationMailslot, AMailslotOfAnotherOwnerIsRefused) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const std::wstring name = L"\\\\.\\mailslot\\plm_foreign_" + std::to_wstring(GetCurrentProcessId());
    ScopedHandle squatted(CreateMailslotW(name.c_str(), 65536, MAILSLOT_WAIT_FOREVER, &attributes));
    LocalFree(descriptor);
    ASSERT_TRUE(squatted.valid());
    ASSERT_EQ(ownerOf(squatted.get()), "S-1-5-18");
    EXPECT_FALSE(mailslotOwnedByCurrentUser(squatted.get()));
}

// The same user at a lower integrity level could create the name first: its
// mailslot carries its label (low), below this process's level.
TEST(NotificationMailslot, AMailslotOfALowerIntegrityLevelIsRefused) {
    struct Case {
        const wchar_t* label;  // SDDL of the mandatory label; empty: none
        bool accepted;
    };
    for (const Case& c : {Case{L"", true}, Case{L"S:(ML;;NW;;;ME)", true}, Case{L"S:(ML;;NW;;;LW)", false}}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const std::wstring sddl = L"O:" + widen(currentUserSidText()) + L"D:(A;;GA;;;WD)" + c.label;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                         nullptr));
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        const std::wstring name = L"\\\\.\\mailslot\\plm_label_" + std::to_wstring(GetCurrentProcessId());
        ScopedHandle squatted(CreateMailslotW(name.c_str(), 65536, MAILSLOT_WAIT_FOREVER, &attributes));
        LocalFree(descriptor);
        ASSERT_TRUE(squatted.valid()) << narrow(c.label);
        unsigned long level = 0;
        ASSERT_TRUE(objectIntegrityLevel(squatted.get(), level)) << narrow(c.label);
        if (!c.accepted && level != 0x1000) GTEST_SKIP() << "the emulator keeps no mandatory label on a mailslot";
        EXPECT_EQ(mailslotOwnedByCurrentUser(squatted.get()), c.accepted) << narrow(c.label);
    }
}

}  // namespace
