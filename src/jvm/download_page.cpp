#include "jvm/download_page.h"

#include <windows.h>

#include <objbase.h>

#include <string>

#include "base/config_store.h"
#include "base/elevation.h"
#include "base/errors.h"
#include "base/limits.h"
#include "base/log.h"
#include "format/config_keys.h"
#include "format/message_ids.h"
#include "jvm/download_address.h"

namespace {

// The shell, loaded only here: no other start-up needs it. The address is
// the one file argument, never part of a command line.
void openDownloadPage(const std::wstring& address) {
    HMODULE ole = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
    using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, const wchar_t*, const wchar_t*, const wchar_t*,
                                               const wchar_t*, INT);
    auto coInitialize = ole ? reinterpret_cast<CoInitializeExFn>(
                                  reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")))
                            : nullptr;
    auto shellExecute = shell ? reinterpret_cast<ShellExecuteWFn>(
                                    reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteW")))
                              : nullptr;
    if (shellExecute == nullptr) {
        logError(L"cannot open the download page: no shell (error %d)", int(GetLastError()));
        return;
    }
    // The shell may hand the address to a handler that needs COM.
    if (coInitialize) coInitialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INT_PTR result = reinterpret_cast<INT_PTR>(shellExecute(nullptr, L"open", address.c_str(), nullptr, nullptr,
                                                            SW_SHOWNORMAL));
    logLine(L"open download page %s: %d", address.c_str(), int(result));
}

}  // namespace

void reportNoJvmFound() {
    std::wstring text = substituteMessageArgument(getMessage(MessageId::no_jvm_bitness), L"64");
    // An administrator should learn why a runtime the user set up was not taken.
    const std::wstring skipped = skippedRuntimeSources();
    const std::wstring note = getMessage(MessageId::elevated_sources_skipped);
    if (processElevated() && !skipped.empty() && !note.empty()) {
        text += L"\n\n" + substituteMessageArgument(note, skipped.c_str());
    }
    std::wstring address = getConfigStringW(ConfigKey::download_url, kPathChars);
    if (!address.empty() && !isDownloadAddress(address)) {
        logError(L"download page ignored, not an http or https address: %s", address.c_str());
        address.clear();
    }
    if (address.empty() || !errorsShownInDialog()) {
        showError(text);
        return;
    }
    // An elevated launcher does not hand the address to the user's http
    // handler, which the user's unelevated programs can change: it shows it.
    if (skipPerUserSource("the user's http handler")) {
        showError(text + L"\n\n" + address);
        return;
    }
    if (askError(text + L"\n\n" + getMessage(MessageId::download_question))) openDownloadPage(address);
}
