// Reporting failures to the user: a message box, or standard error when
// dialogs are off and it reaches someone; the fatal forms end the launcher
// through exitLauncher.
#pragma once
#include <string>

extern bool dialogsEnabled;

void disableDialogs();
// Whether an error goes to a message box: when dialogs are on, and also when
// they are off but standard error reaches no one (no handle, or not a file,
// a pipe or a console), so that no error is lost.
bool errorsShownInDialog();
void showError(const std::wstring& text);
// showError as a question with Yes and No; true when the user chose Yes.
// On standard error nothing is asked: the text is written and false returned.
bool askError(const std::wstring& text);
// The configured message with its first "{0}" replaced by the argument (when not null).
void showMessage(int id, const wchar_t* argument);
void showMessageA(int id, const char* argument);
[[noreturn]] void fatalError(const std::wstring& text);
[[noreturn]] void fatalMessage(int id, const wchar_t* argument);
[[noreturn]] void fatalMessageA(int id, const char* argument);
// The one way out of the launcher: removes the launcher temporary directory
// (unless this is a language restart) and ends the process.
[[noreturn]] void exitLauncher(int code);

// Replaces the first "{0}" of a message text, cut to the message buffer.
std::wstring substituteMessageArgument(const std::wstring& text, const wchar_t* argument);
