// One running launcher per executable path when so configured: a named
// semaphore marks the running instance, the registry records its process id,
// and a later start hands its arguments to it through a mailslot that a
// listener thread passes on to the Java side.
#pragma once
#include <windows.h>

#include <string>

// "Global\" or "Local\" and the instance key in object-name form (with the
// instance number in several-instances mode); empty until the check ran.
extern std::string instanceSemaphoreName;
// The Java side gets the name as a system property only when one was set.
bool hasInstanceSemaphoreName();

// Returns only in the first (or only) instance; a later start of a
// single-instance application ends here with exit code 0 (after handing its
// arguments over when notify is set), unless the mailslot it found belongs to
// another user: it then goes on as a first instance.
void checkSingleInstance(bool notify);
// Closes the instance semaphore and ends the mailslot listener, so that a new
// process of the same executable starts as the first instance.
void releaseSingleInstance();

// The launcher's path, absolute, lower-cased, backslash runs collapsed.
std::string instanceKey();
void writeInstancePid();
// The recorded process id, 0 when absent or not 4 bytes long.
DWORD readInstancePid();

// The notification mailslot of that process ("mailslot name" is logged).
std::string getMailslotName(DWORD processId);
// Creates this process's mailslot, writable only by the current user;
// an invalid handle when that failed.
HANDLE createNotificationMailslot();
// Only a mailslot of the current user, at no lower integrity level than this
// process (up to medium), may receive a later start's command line: the name
// is predictable, so another user or a sandboxed process of the same user
// could have created it first. The handle needs READ_CONTROL.
bool mailslotOwnedByCurrentUser(HANDLE mailslot);

enum class HandOver {
    Sent,             // written (or the write failed after the mailslot was found)
    NotDelivered,     // no mailslot of that process could be opened
    ForeignMailslot,  // a mailslot of that name exists but is not the current user's
};
// Sends one message: the text, or the empty-command-line marker; nothing
// goes into a mailslot that is not the current user's.
HandOver notifyRunningInstance(DWORD processId, const std::wstring& text);
// Thread procedure; owns the mailslot handle and closes it when it ends.
DWORD WINAPI mailslotListener(LPVOID mailslot);

// Brings the visible top-level windows of the process to the front,
// restoring minimized ones first when restore is set.
void activateProcessWindows(DWORD processId, bool restore);
