// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace vendlore::test {

namespace {

// Makes a uniquely named folder under the system's temporary directory, reads and writes files in
// it, and deletes it at the end. TempBase picks the parent, MakeTempFolder fills in the random
// suffix and creates the folder, and TempDir keeps the resulting path. Paths are held as UTF-8
// strings joined with '/', and Utf8Path converts them where std::filesystem or a stream needs one.
std::string TempBase() {
#ifdef _WIN32
    const std::u8string temp = std::filesystem::temp_directory_path().generic_u8string();
    std::string base(temp.begin(), temp.end());
    // The constructor adds its own slash, so "C:/Temp/" becomes "C:/Temp". A lone "/" is kept.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base;
#else
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would land in the root directory.
    return base != nullptr && base[0] != '\0' ? std::string(base) : std::string("/tmp");
#endif
}

// mkdtemp's work: the pattern's trailing "XXXXXX" made unique, the folder made private.
char* MakeTempFolder(char* pattern) {
#ifdef _WIN32
    static std::random_device seed;
    const size_t length = std::char_traits<char>::length(pattern);
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The pattern must hold at least six characters, or length - 6 wraps around.
        for (size_t k = length - 6; k < length; ++k) {
            pattern[k] = kLetters[seed() % (sizeof kLetters - 1)];
        }
        std::error_code error;
        // A name already taken returns false with no error, which leads to another attempt. A real
        // error ends the loop at once and reaches the caller through errno.
        if (std::filesystem::create_directory(Utf8Path(pattern), error)) {
            return pattern;
        }
        if (error) {
            errno = error.value();
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
#else
    return ::mkdtemp(pattern);
#endif
}

}  // namespace

std::filesystem::path Utf8Path(const std::string& path) {
    // char8_t marks the bytes as UTF-8, so the path does not read them in the platform's narrow
    // encoding.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

TempDir::TempDir(std::string_view prefix) {
    std::string pattern = TempBase() + "/" + std::string(prefix) + "-XXXXXX";
    // The suffix is written in place, so this needs a writable, NUL-terminated copy. `pattern`
    // stays intact for the error message.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (MakeTempFolder(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(Utf8Path(path_), ignored);
}

std::string TempDir::Path(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    const std::filesystem::path file = Utf8Path(path);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now. The check after it also
    // catches a failed open or write.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string TempDir::Read(std::string_view name) const {
    const std::string file = Path(name);
    std::ifstream in(Utf8Path(file), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vendlore::test
