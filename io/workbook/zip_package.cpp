#include "io/workbook/zip_package.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace io::wb {

namespace {

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an escape _xHHHH_ at text[i], or -1.
int escapeAt(const std::string& text, std::size_t i)
{
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

std::uint32_t get16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }

// Checks the sizes the zip directory declares before anything is unpacked:
// a damaged size would otherwise make the archive reader allocate gigabytes
// for a part. A deflated part is at most about 1032 times its packed size; a
// stored part is its packed size; both lie inside the file, and its local
// header agrees.
void checkDeclaredSizes(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return;  // the archive reader reports it
    auto readAt = [&](std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out) {
        out.resize(n);
        return std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) == 0
            && std::fread(out.data(), 1, n, file.get()) == n;
    };
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(file.get());
    if (end < 22)
        return;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(end);
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 65557));
    std::vector<unsigned char> buf;
    if (!readAt(fileSize - tail, tail, buf))
        return;
    std::size_t eocd = std::string::npos;
    for (std::size_t i = tail - 22 + 1; i-- > 0;)
        if (get32(&buf[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        return;  // no directory: the archive reader reports it
    const std::uint32_t entries = get16(&buf[eocd + 10]);
    const std::uint64_t dirSize = get32(&buf[eocd + 12]);
    const std::uint64_t dirOffset = get32(&buf[eocd + 16]);
    if (dirOffset == 0xFFFFFFFFu || dirSize == 0xFFFFFFFFu)
        return;  // 64-bit archive
    if (dirOffset + dirSize > fileSize)
        throw FormatError("the file is damaged (its zip directory lies outside the file)");
    std::vector<unsigned char> dir;
    if (!readAt(dirOffset, static_cast<std::size_t>(dirSize), dir))
        throw FormatError("the file is damaged (cannot read its zip directory)");
    std::size_t at = 0;
    std::vector<unsigned char> local;
    for (std::uint32_t i = 0; i < entries && at + 46 <= dir.size(); ++i) {
        const unsigned char* e = &dir[at];
        if (get32(e) != 0x02014b50)
            throw FormatError("the file is damaged (its zip directory is broken)");
        const std::uint32_t method = get16(e + 10);
        const std::uint64_t packed = get32(e + 20);
        const std::uint64_t size = get32(e + 24);
        const std::uint64_t offset = get32(e + 42);
        at += 46 + get16(e + 28) + get16(e + 30) + get16(e + 32);
        if (packed == 0xFFFFFFFFu || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu)
            continue;  // sizes in a 64-bit extra field
        const bool plausible = packed <= fileSize && offset + packed <= fileSize
            && (method == 0 ? size == packed : method != 8 || size <= packed * 1040 + 1024);
        bool agrees = readAt(offset, 30, local) && get32(local.data()) == 0x04034b50;
        if (agrees && !(get16(local.data() + 6) & 0x08))  // sizes in the local header too
            agrees = (get32(local.data() + 18) == packed || get32(local.data() + 18) == 0)
                  && (get32(local.data() + 22) == size || get32(local.data() + 22) == 0);
        if (!plausible || !agrees)
            throw FormatError("the file is damaged (a part's size in its zip directory is wrong)");
    }
}

}  // namespace

bool isZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
        && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

ZipPackage::ZipPackage(const std::string& path)
{
    checkDeclaredSizes(path);
    try {
        stream_ = std::make_unique<orcus::zip_archive_stream_fd>(path.c_str());
        archive_ = std::make_unique<orcus::zip_archive>(stream_.get());
        archive_->load();
        const std::size_t count = archive_->get_file_entry_count();
        names_.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            names_.emplace_back(archive_->get_file_entry_name(i));
    } catch (const std::bad_alloc&) {
        throw FormatError("the file is damaged (its zip directory is too large)");
    } catch (const std::exception& e) {
        throw FormatError(std::string("the file is damaged (") + e.what() + ")");
    }
}

ZipPackage::~ZipPackage() = default;

std::string ZipPackage::find(std::string_view name) const
{
    for (const std::string& n : names_)
        if (n == name)
            return n;
    for (const std::string& n : names_)
        if (sameNameIgnoringCase(n, name))
            return n;
    return {};
}

bool ZipPackage::read(std::string_view name, std::vector<unsigned char>& out) const
{
    const std::string stored = find(name);
    if (stored.empty())
        return false;
    out.clear();
    try {
        if (!archive_->read_file_entry(stored, out))
            throw FormatError("the file is damaged (cannot unpack " + stored + ")");
    } catch (const FormatError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw FormatError("the file is damaged or too large (cannot unpack " + stored + ")");
    } catch (const std::exception& e) {
        throw FormatError("the file is damaged (" + stored + ": " + e.what() + ")");
    }
    return true;
}

void releaseBytes(std::vector<unsigned char>& bytes, std::size_t from, std::size_t to)
{
#ifdef __linux__
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    to = std::min(to, bytes.size());
    if (from >= to || page == 0)
        return;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (base + from + page - 1) / page * page;
    const std::uintptr_t last = (base + to) / page * page;
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)bytes;
    (void)from;
    (void)to;
#endif
}

long long parseInteger(std::string_view text, long long fallback)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return fallback;
    return v;
}

void decodeEscapes(std::string& text)
{
    std::size_t i = text.find("_x");
    if (i == std::string::npos)
        return;
    std::string out(text, 0, i);
    while (i < text.size()) {
        int unit = escapeAt(text, i);
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        i += 7;
        char16_t units[2] = {static_cast<char16_t>(unit), 0};
        std::size_t count = 1;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapeAt(text, i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                units[1] = static_cast<char16_t>(low);
                count = 2;
                i += 7;
            }
        }
        appendUtf16(units, count, out);
    }
    text.swap(out);
}

}  // namespace io::wb
