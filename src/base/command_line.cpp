#include "base/command_line.h"

TokenList launcherArguments;

namespace {

const wchar_t* const kLogOptions[] = {L"-create-twl-log", L"-create-plm-log", L"/create-twl-log",
                                      L"/create-plm-log"};

// A token that holds a quote: the text before the quote joined with the
// quoted text; continues behind the closing quote (and one blank after it).
size_t takeQuotedToken(const std::wstring& text, size_t quote, size_t start, wchar_t quoteChar,
                       TokenList& list) {
    size_t close = text.find(quoteChar, quote + 1);
    size_t end = close == std::wstring::npos ? text.size() : close;
    list.push_back(text.substr(start, quote - start) + text.substr(quote + 1, end - quote - 1));
    if (close == std::wstring::npos) return text.size();
    size_t next = close + 1;
    if (next < text.size() && text[next] == L' ') ++next;
    return next;
}

}  // namespace

void tokenizeCommandLine(const std::wstring& text, TokenList& list) {
    const size_t npos = std::wstring::npos;
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] == L' ') {
            ++p;
            continue;
        }
        size_t dq = text.find(L'"', p);
        size_t sq = text.find(L'\'', p);
        size_t blank = text.find(L' ', p);
        if (blank != npos && (dq == npos || blank < dq) && (sq == npos || blank < sq)) {
            list.push_back(text.substr(p, blank - p));
            p = blank + 1;
        } else if (dq != npos && (sq == npos || dq < sq)) {
            p = takeQuotedToken(text, dq, p, L'"', list);
        } else if (sq != npos) {
            p = takeQuotedToken(text, sq, p, L'\'', list);
        } else {
            list.push_back(text.substr(p));
            break;
        }
    }
}

bool takeLogOption(TokenList& list) {
    if (list.size() < 2) return false;
    for (const wchar_t* option : kLogOptions) {
        if (list[1] == option) {
            list.erase(list.begin() + 1);
            return true;
        }
    }
    return false;
}

std::wstring textAfterProgramName(const std::wstring& commandLine) {
    size_t p = 0;
    bool quoted = false;
    while (p < commandLine.size() && (commandLine[p] > L' ' || quoted)) {
        if (commandLine[p] == L'"') quoted = !quoted;
        ++p;
    }
    while (p < commandLine.size() && commandLine[p] <= L' ') ++p;
    return commandLine.substr(p);
}
