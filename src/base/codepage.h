// Narrow paths use the code page of the platform's file functions (ANSI
// unless switched to OEM). A conversion that needs a replacement character
// counts as failed, because the narrow path would name another file.
#pragma once
#include <string>

unsigned fileApiCodePage();
// The text in the code page; characters it lacks become "?" (and set
// *replaced) except in UTF-8, which has them all. Empty when conversion fails.
std::string toCodePage(const std::wstring& wide, unsigned codePage, bool* replaced = nullptr);
bool toFileApiNarrow(const std::wstring& wide, std::string& narrow);
std::wstring fromFileApiNarrow(const std::string& narrow);
