// Narrow paths use the code page of the platform's file functions (ANSI
// unless switched to OEM). A conversion that needs a replacement character
// counts as failed, because the narrow path would name another file; so does
// a best-fit mapping (Ō as O), which the platform does not report as one.
#pragma once
#include <string>

unsigned fileApiCodePage();
// The text in the code page, never best-fit: characters it lacks become "?"
// and set *replaced, as does any text that does not convert back to the same
// wide text (UTF-8 holds them all). Empty when conversion fails.
std::string toCodePage(const std::wstring& wide, unsigned codePage, bool* replaced = nullptr);
bool toFileApiNarrow(const std::wstring& wide, std::string& narrow);
std::wstring fromFileApiNarrow(const std::string& narrow);

// An environment variable in wide form; false when it is not set.
bool readEnvironmentW(const wchar_t* name, std::wstring& value);
// The variable in exact narrow form. False when it is not set, and when the
// code page cannot hold it exactly (*inexact then tells the two apart).
bool readEnvironmentExactA(const char* name, std::string& value, bool* inexact = nullptr);
// The entries of a ";" list that have an exact narrow form, in order; the
// others are left out (and counted in *dropped): no narrow call can reach
// the folder they name, only a look-alike one.
std::string exactNarrowList(const std::wstring& list, int* dropped = nullptr);
