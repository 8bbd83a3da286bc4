// Whole files on the host: reading, writing through a temporary file, creating a new one.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "io/files.h"

namespace fs = std::filesystem;

namespace plmpack {

namespace detail {

std::string joinPath(const std::string& base, const std::string& relative) {
    const fs::path rel = fs::u8path(relative);
    if (rel.is_absolute() || base.empty()) return rel.u8string();
    return (fs::u8path(base) / rel).u8string();
}

}  // namespace detail

namespace {

bool readFileImpl(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    if (!fs::exists(status)) {
        error = "cannot open '" + path + "': no such file";
        return false;
    }
    if (fs::is_directory(status)) {
        error = "cannot open '" + path + "': it is a folder";
        return false;
    }
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    out.swap(data);
    return true;
}

bool replaceFile(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
#endif
}

// A new file at `path`: creation fails when anything, a link included,
// already has that name, so an output folder shared with others cannot
// redirect the write.
class NewFile {
public:
    explicit NewFile(const fs::path& path) {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
#else
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
    }
    ~NewFile() { close(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

#ifdef _WIN32
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) return false;
            data += written;
            size -= written;
        }
        return true;
    }
    bool close() {
        const bool ok = !isOpen() || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return ok;
    }
#else
    bool isOpen() const { return fd_ >= 0; }
    bool write(const uint8_t* data, size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }
    bool close() {
        const bool ok = !isOpen() || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }
#endif

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// Why the last file operation failed, in the system's words.
std::string lastErrorText() {
#ifdef _WIN32
    return std::system_category().message(static_cast<int>(GetLastError()));
#else
    return std::generic_category().message(errno);
#endif
}

}  // namespace

namespace detail {

bool writeNewFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const fs::path file = fs::u8path(path);
    NewFile out(file);
    if (!out.isOpen()) {
        error = "cannot create '" + path + "': " + lastErrorText();
        return false;
    }
    const bool written = out.write(data.data(), data.size());
    if (!out.close() || !written) {
        std::error_code ec;
        fs::remove(file, ec);
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace detail

namespace {

// Tries a few random names: one that exists already is never reused.
constexpr int tempNameAttempts = 16;

bool writeFileImpl(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    const fs::path target = fs::u8path(path);
    std::random_device random;
    fs::path temp;
    bool created = false;
    for (int attempt = 0; attempt < tempNameAttempts && !created; ++attempt) {
        temp = target;
        temp += ".tmp" + std::to_string(random() % 1000000);
        created = detail::writeNewFile(temp.u8string(), data, error);
        if (!created && error.rfind("cannot write", 0) == 0) return false;
    }
    if (!created) {
        // Named after the file asked for; the temporary name means nothing to the user.
        const size_t reason = error.find("': ");
        error = "cannot write '" + path + "'" + (reason == std::string::npos ? "" : error.substr(reason + 1));
        return false;
    }
    if (!replaceFile(temp, target)) {
        std::error_code ec;
        fs::remove(temp, ec);
        error = "cannot replace '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    try {
        return readFileImpl(path, out, error);
    } catch (const std::exception& e) {
        error = "cannot read '" + path + "': " + e.what();
    }
    return false;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    try {
        return writeFileImpl(path, data, error);
    } catch (const std::exception& e) {
        error = "cannot write '" + path + "': " + e.what();
    }
    return false;
}

}  // namespace plmpack
