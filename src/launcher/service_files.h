// What a service runs from, and who besides the administrators can change
// it: a service runs as its account (LocalSystem by default), so whoever can
// replace its executable, its runtime or a jar runs code as that account.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The executable, its folder, the runtime folder "jre" beside it, the class
// path's files and scanned folders, and the .vmoptions file, each whose DACL
// gives Users, Authenticated Users, Everyone or INTERACTIVE a right to
// write, delete or change its permissions: one line each, "  path (Users,
// Everyone)"; empty when there are none.
std::wstring filesUsersCanChange();
// Those of the four groups that the DACL allows to change the object, in
// the DACL's order ("Users, Everyone"); a missing DACL allows everyone.
std::wstring groupsAllowedToChange(const ACL* dacl);

// Whether both paths name one file (its volume and index; the paths
// themselves, ignoring case, where no index is known).
bool sameFile(const std::wstring& a, const std::wstring& b);
