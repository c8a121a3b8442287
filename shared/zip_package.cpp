/*
 * Opens a zip file and unpacks its entries by name, with small helpers for integers and escaped
 * characters in the text inside. The constructor loads the archive directory and copies the entry
 * names once; find resolves a requested name against that list, and read unpacks the entry under
 * its stored spelling. Failures while loading or unpacking leave as FormatError, whereas an absent
 * entry is an ordinary false.
 */
#include "zip_package.h"

#include <charconv>
#include <new>

namespace io::wb {

namespace {

// Folds only A to Z, so the locale plays no part and the bytes of non-ASCII letters must match
// exactly.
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
    // The length is tested first, which keeps the fixed offsets up to i + 6 inside the text.
    // "_x0041_" fills exactly 7 characters and gives 4 * 16 + 1 = 65.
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

}  // namespace

bool isZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
        && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

ZipPackage::ZipPackage(const std::string& path)
{
    try {
        stream_ = std::make_unique<orcus::zip_archive_stream_fd>(path.c_str());
        // The archive works through a raw pointer to the stream, so stream_ must live as long as
        // archive_ reads from it.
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

// An exact match anywhere in the list wins over one that differs in case; an empty result means no
// such entry.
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

long long parseInteger(std::string_view text, long long fallback)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole trimmed text: "12a", "+5", an empty text and a value beyond
    // long long all give the fallback.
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
            // An underscore that starts no complete escape is ordinary text and is copied as it
            // stands.
            out.push_back(text[i++]);
            continue;
        }
        i += 7;
        char16_t units[2] = {static_cast<char16_t>(unit), 0};
        std::size_t count = 1;
        // Two escapes can form one character: _xD83D__xDE00_ is passed on as a pair. Without a low
        // half next, the high unit goes alone and the following text is decoded separately.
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
