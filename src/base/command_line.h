// The launcher's own command-line tokenizer and the token list it fills.
// Plain text rules: blanks separate, a double- or single-quoted piece joins
// the text before it, backslashes have no special meaning.
#pragma once
#include <string>
#include <vector>

using TokenList = std::vector<std::wstring>;

// The process command line as tokens; index 0 is the program path token.
extern TokenList launcherArguments;

void tokenizeCommandLine(const std::wstring& text, TokenList& list);

// Removes a log option at token 1 and reports whether there was one.
bool takeLogOption(TokenList& list);

// The command line after the program name, as the start-up code hands it to
// WinMain in narrow form: the name ends at the first blank or control
// character outside double quotes, and the blanks after it are skipped.
// The special first arguments are matched on this wide text, because the
// narrow one is a best-fit conversion (a fullwidth "－ｑ" reads as "-q").
std::wstring textAfterProgramName(const std::wstring& commandLine);
