// The download page that "no Java found" offers to open: only a web address
// is ever handed to the shell.
#pragma once
#include <string>

// True for an http:// or https:// address (scheme in any case) with a host
// part and without blanks, double quotes or control characters: the shell
// puts the address into the browser's command line, where such characters
// would split it into further arguments.
bool isDownloadAddress(const std::wstring& address);
