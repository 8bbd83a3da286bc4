// A stand-in for the web browser: the shell's handler for http and https
// addresses in the download-page test. It appends each of its arguments as
// one UTF-8 line to the file named by PLUMA_TEST_URL_RECORD, after a line
// with their count, so that the test sees how the address arrived.
#include <windows.h>

#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"PLUMA_TEST_URL_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args) return 3;
    std::wstring text = std::to_wstring(count - 1) + L"\n";
    for (int i = 1; i < count; ++i) text += std::wstring(args[i]) + L"\n";
    LocalFree(args);
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &bytes[0], n, nullptr, nullptr);
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 4;
}
