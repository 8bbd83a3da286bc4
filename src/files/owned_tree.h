// Emptying a folder the launcher made through handles alone: the entries
// are listed on the held folder, each is opened relative to it as itself
// (a link as the link), checked on that handle and deleted through it. No
// path is opened again, so a name that is swapped for a link between the
// listing and the removal never leads outside the folder.
#pragma once
#include <windows.h>

#include <string>

// Opens the entry name of the folder held by directory as itself (a link is
// not followed), with delete, attribute and listing rights and full sharing
// unless share says otherwise; null when it cannot be opened.
HANDLE openChild(HANDLE directory, const std::wstring& name, ACCESS_MASK access, ULONG share, bool create);

// Marks the object for deletion when its last handle closes; false when refused.
bool deleteThroughHandle(HANDLE object);

// Deletes the entries of the folder held by directory (opened with
// FILE_LIST_DIRECTORY), the entry named keep aside; a subfolder is emptied
// the same way when levels is above 1 and removed when it is then empty. A
// link is removed as itself, and an entry that is no longer the object
// listed under its name is left alone. shownPath names the folder in the
// log. Returns how many entries stayed (keep not counted).
int emptyHeldDirectory(HANDLE directory, const std::wstring& shownPath, int levels, const wchar_t* keep = nullptr);

// Called with every folder after its entries were listed and before any is
// opened: lets a test change the folder at that moment. Null: none.
using ListedHook = void (*)(HANDLE directory);
void setListedHook(ListedHook hook);
