// Reporting failures to the user: a message box, or standard error when
// dialogs are off and it reaches someone; the fatal forms end the launcher
// through exitLauncher.
#pragma once
#include <string>

extern bool dialogsEnabled;

void disableDialogs();
// Whether an error goes to a message box: when dialogs are on, and also when
// they are off but standard error reaches no one (no handle, not a file, a
// pipe or a console, or a console that only this process uses and that
// closes with it), so that no error is lost.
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
// Ends the process after the end-of-run list (base/process_end.h) ran with
// the reason LauncherExit; its Report hooks see the code. Every end that
// the launcher decides itself comes through here.
[[noreturn]] void exitLauncher(int code);

// What the layers above need done before a message box is shown (the splash
// closes). A fixed number of slots, so registering never allocates.
using LauncherHook = void (*)();
constexpr int kMaxLauncherHooks = 4;
void addDialogHook(LauncherHook hook);

// A service has no desktop: with a reporter set, every error goes to it (the
// event log) and to standard error when that reaches someone, never to a
// dialog.
using ErrorReporter = void (*)(const std::wstring& text);
void setErrorReporter(ErrorReporter reporter);

// Replaces the first "{0}" of a message text, cut to the message buffer.
std::wstring substituteMessageArgument(const std::wstring& text, const wchar_t* argument);
// Replaces the first "{i}" of the text with arguments[i] for each i below
// count (a translation may order them differently); cut as above.
std::wstring substituteMessageArguments(const std::wstring& text, const std::wstring* arguments, size_t count);
