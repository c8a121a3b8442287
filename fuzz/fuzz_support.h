// Helpers the fuzz targets share: a check that stops the run, a temporary file
// for readers that take a file name, and a UTF-8 validity test of our own (so a
// target does not check the readers with the code it is checking).
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzz {

// A violated property is a finding: print it and abort, so libFuzzer saves the input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);  \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// A file in memory-backed storage (/dev/shm when present, else TMPDIR or /tmp),
// named after the process so that parallel workers do not share it, rewritten
// for every input and removed at exit.
class TempFile {
public:
    explicit TempFile(const char* extension)
    {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        if (!dir)
            dir = "/tmp";
        path_ = std::string(dir) + "/quorvex-fuzz-" + std::to_string(getpid()) + extension;
        name_ = QString::fromStdString(path_);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Writes the bytes as the whole file; a failure here is the machine's, not a finding.
    const QString& write(const void* data, std::size_t size)
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
            std::perror(path_.c_str());
            std::_Exit(2);
        }
        return name_;
    }
    const QString& name() const { return name_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    QString name_;
};

// True when text is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
inline bool isUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace fuzz
