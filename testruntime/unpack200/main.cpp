// Stand-in for a runtime's unpacker: "unpack200 -r PACK JAR" restores JAR
// from PACK, where a pack file is the jar's bytes behind the 4-byte header
// "PK2J". A pack file that does not start with the header leaves no jar, so
// tests can make an unpack fail. Each run appends its argument vector to
// unpack200.calls beside the executable.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring besideExe(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L'\\') + 1) + name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    FILE* calls = _wfopen(besideExe(L"unpack200.calls").c_str(), L"ab");
    if (calls) {
        for (int i = 0; i < argc; ++i) fwprintf(calls, L"%ls%ls", i > 0 ? L" " : L"", argv[i]);
        fwprintf(calls, L"\n");
        fclose(calls);
    }
    // Started with the argument text alone as its command line, the first
    // argument ("-r") is also what the runtime library takes for the program name.
    int first = (argc == 3 && std::wstring(argv[0]) == L"-r") ? 0 : 1;
    if (argc != first + 3 || std::wstring(argv[first]) != L"-r") return 2;
    const wchar_t* pack = argv[first + 1];
    const wchar_t* jar = argv[first + 2];
    FILE* in = _wfopen(pack, L"rb");
    if (!in) return 3;
    std::vector<char> bytes;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(in);
    if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) != "PK2J") return 4;
    FILE* out = _wfopen(jar, L"wb");
    if (!out) return 5;
    fwrite(bytes.data() + 4, 1, bytes.size() - 4, out);
    fclose(out);
    return 0;
}
