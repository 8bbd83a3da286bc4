#include "base/user_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "base/scoped_handle.h"

namespace {

std::wstring sidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::wstring();
    std::wstring result = text;
    LocalFree(text);
    return result;
}

}  // namespace

namespace {

// The SID of this process's token that the class names (TokenUser or TokenOwner), in text form.
std::wstring tokenSid(TOKEN_INFORMATION_CLASS kind) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return std::wstring();
    ScopedHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    if (size == 0) return std::wstring();
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) return std::wstring();
    // TOKEN_USER and TOKEN_OWNER both start with the SID's address.
    return sidText(kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                     : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner);
}

}  // namespace

std::wstring currentUserSid() { return tokenSid(TokenUser); }

bool runsAsLocalSystem() { return currentUserSid() == kLocalSystemSid; }

SecurityDescriptor::SecurityDescriptor(const std::wstring& text) {
    if (text.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
        descriptor_ = nullptr;
        return;
    }
    attributes_ = {sizeof attributes_, descriptor_, FALSE};
}

SecurityDescriptor::~SecurityDescriptor() {
    if (descriptor_) LocalFree(descriptor_);
}

std::wstring privateFolderSecurity(const std::wstring& userSid) {
    return L"D:P(A;OICI;FA;;;" + userSid + L")(A;OICI;FA;;;SY)";
}

bool objectOwnerSid(HANDLE object, std::wstring& ownerSid) {
    ownerSid.clear();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    if (owner) ownerSid = sidText(owner);
    LocalFree(descriptor);
    return !owner || !ownerSid.empty();
}

bool isPrivateToUser(HANDLE object, const std::wstring& userSid) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (userSid.empty() || GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    // A null DACL grants everyone everything. The owner is the user, or the
    // owner the token gives new objects (administrators, for a service).
    const std::wstring ownerSid = owner ? sidText(owner) : std::wstring();
    bool privateToUser = dacl && !ownerSid.empty() && (ownerSid == userSid || ownerSid == tokenSid(TokenOwner));
    bool userHasAll = false;
    for (DWORD i = 0; privateToUser && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry) || static_cast<const ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            privateToUser = false;
            break;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const std::wstring sid = sidText(PSID(&allowed->SidStart));
        if (sid == userSid) {
            userHasAll = userHasAll || (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        } else if (sid != kLocalSystemSid) {
            privateToUser = false;
        }
    }
    LocalFree(descriptor);
    return privateToUser && userHasAll;
}

namespace {
constexpr unsigned long kMediumLevel = SECURITY_MANDATORY_MEDIUM_RID;

unsigned long levelOfSid(PSID sid) {
    if (sid == nullptr || !IsValidSid(sid) || *GetSidSubAuthorityCount(sid) == 0) return kMediumLevel;
    return *GetSidSubAuthority(sid, DWORD(*GetSidSubAuthorityCount(sid) - 1));
}
}  // namespace

bool objectIntegrityLevel(HANDLE object, unsigned long& level) {
    level = kMediumLevel;
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, &sacl,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    for (DWORD i = 0; sacl != nullptr && i < sacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(sacl, i, &entry)) break;
        if (static_cast<const ACE_HEADER*>(entry)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
        level = levelOfSid(&static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(entry)->SidStart);
        break;
    }
    LocalFree(descriptor);
    return true;
}

unsigned long processIntegrityLevel() {
    ScopedHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive())) return kMediumLevel;
    DWORD needed = 0;
    GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &needed);
    unsigned long level = kMediumLevel;
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), needed, &needed)) {
        level = levelOfSid(reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid);
    }
    return level;
}
