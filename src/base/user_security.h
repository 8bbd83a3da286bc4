// The current user's identity, security descriptors written as text, and the
// owner of an open object: what keeps the launcher's own objects private.
#pragma once
#include <windows.h>

#include <string>

// The text form of the current user's SID; empty when the token cannot be read.
std::wstring currentUserSid();
// The SID of LocalSystem, the account services run as by default.
constexpr wchar_t kLocalSystemSid[] = L"S-1-5-18";
bool runsAsLocalSystem();

// A security descriptor made from its text form; invalid when the text was refused.
class SecurityDescriptor {
public:
    explicit SecurityDescriptor(const std::wstring& text);
    ~SecurityDescriptor();
    SecurityDescriptor(const SecurityDescriptor&) = delete;
    SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;
    bool valid() const { return descriptor_ != nullptr; }
    // Attributes that create an object with this descriptor (handle not inherited).
    SECURITY_ATTRIBUTES* attributes() { return valid() ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_ = {};
};

// Full access for the user and SYSTEM only, inherited by everything inside,
// none inherited from the parent: a folder no other user can list or add to.
std::wstring privateFolderSecurity(const std::wstring& userSid);

// True when the object behind a handle opened with READ_CONTROL is owned by
// the user (or by the owner this process gives new objects) and its DACL
// grants access to nobody but the user and SYSTEM, with full access for the
// user: what privateFolderSecurity made. False for anything else, or when
// the security cannot be read.
bool isPrivateToUser(HANDLE object, const std::wstring& userSid);

// The owner of the object behind a handle opened with READ_CONTROL, in text
// form; empty when the object reports no owner. False when it cannot be read.
bool objectOwnerSid(HANDLE object, std::wstring& ownerSid);
// The integrity level of the object behind a handle opened with
// READ_CONTROL, from its mandatory label (medium when it has none); false
// when the label cannot be read.
bool objectIntegrityLevel(HANDLE object, unsigned long& level);
// The integrity level of this process's token; medium when it cannot be read.
unsigned long processIntegrityLevel();
