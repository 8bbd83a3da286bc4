// The texts of a block marked as UTF-8 (config/config_text.h) in the form the
// JVM reads them: option strings and the class path in the ANSI code page.
// What the code page cannot hold takes another road, each logged: a path its
// short form, a "-D" option the product runtime (launch/exact_properties.h).
#pragma once
#include <string>

#include "launch/vm_option_lines.h"

// The narrow text of an options line. False when nothing is to be stored: the
// "-D" option went to options.exactProperties. Class-path slots take the form
// of pathListForJvm.
bool jvmLineText(VmOptionLineKind kind, const std::wstring& rest, VmOptionSet& options, std::string& narrow);
// Each ";" piece in the code page, or as its short form when the code page
// cannot hold it (relative pieces resolved against the launcher directory).
std::string pathListForJvm(const std::wstring& list);
