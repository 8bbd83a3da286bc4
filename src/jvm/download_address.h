// The download page that "no Java found" offers to open: only a web address
// is ever handed to the shell.
#pragma once
#include <string>

// True for an http:// or https:// address (scheme in any case) with a host
// part, in printable ASCII without blanks or double quotes: the shell puts
// the address into the browser's command line, where such characters would
// split it into further arguments, and a character outside ASCII would be
// read back in another form (bücher as bÃ¼cher, another host). The packer
// applies the same rule.
bool isDownloadAddress(const std::wstring& address);
