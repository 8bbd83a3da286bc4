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

std::wstring currentUserSid() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return std::wstring();
    ScopedHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return std::wstring();
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
    return sidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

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
