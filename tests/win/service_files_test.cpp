// Which groups a DACL lets change a service's files. Wine keeps a file's
// DACL only as far as its mode bits go, so the groups Wine cannot store
// are shown here on DACLs made in memory.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/service_files.h"

namespace {

// The DACL of a security descriptor's text form, as groupsAllowedToChange reads it.
std::wstring groupsOf(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        ADD_FAILURE() << "descriptor refused";
        return L"?";
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring groups = groupsAllowedToChange(present ? dacl : nullptr);
    LocalFree(descriptor);
    return groups;
}

TEST(ServiceFiles, GroupsOfUsersWhoCanChangeAFile) {
    struct Case {
        const wchar_t* sddl;
        const wchar_t* groups;
    } cases[] = {
        // Program Files: administrators, SYSTEM and TrustedInstaller change it, users read it.
        {L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-"
         L"1853292631-2271478464)",
         L""},
        // A folder made at a drive's root: Authenticated Users may modify.
        {L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;;0x1301bf;;;AU)", L"Authenticated Users"},
        {L"D:(A;;FA;;;SY)(A;;FRFW;;;BU)", L"Users"},
        {L"D:(A;;FA;;;SY)(A;;0x100004;;;IU)", L"INTERACTIVE"},  // append only
        {L"D:(A;;FA;;;SY)(A;;0x10000;;;WD)", L"Everyone"},      // delete only
        {L"D:(A;;FA;;;SY)(A;;0x40000;;;BU)(A;;GW;;;WD)", L"Users, Everyone"},  // WRITE_DAC, generic write
        // Read and execute, and rights that change no content: none.
        {L"D:(A;;FRFX;;;BU)(A;;0x100;;;WD)(A;;FR;;;AU)", L""},
        // Inherited only by what is made inside: not this object's right.
        {L"D:(A;OICIIO;FA;;;BU)(A;;FA;;;SY)", L""},
        // A denial is no grant.
        {L"D:(D;;FA;;;WD)(A;;FA;;;SY)", L""},
        // No DACL at all: everyone may do anything.
        {L"O:SY", L"Everyone"},
    };
    for (const Case& c : cases) EXPECT_EQ(groupsOf(c.sddl), c.groups) << testing::PrintToString(std::wstring(c.sddl));
}

TEST(ServiceFiles, SameFileFollowsEverySpellingOfAPath) {
    wchar_t module[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::wstring self(module, n);
    std::wstring upper = self;
    for (wchar_t& c : upper) c = wchar_t(towupper(c));
    wchar_t shortForm[MAX_PATH];
    const DWORD s = GetShortPathNameW(self.c_str(), shortForm, MAX_PATH);
    EXPECT_TRUE(sameFile(self, upper));
    if (s > 0 && s < MAX_PATH) EXPECT_TRUE(sameFile(self, std::wstring(shortForm, s)));
    wchar_t system[MAX_PATH];
    const UINT w = GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_FALSE(sameFile(self, std::wstring(system, w) + L"\\notepad.exe"));
    // A file that is not there is no file of this program either.
    EXPECT_FALSE(sameFile(self, self + L".missing"));
}

}  // namespace
