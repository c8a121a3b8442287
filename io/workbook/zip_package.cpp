#include "io/workbook/zip_package.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io::wb {

namespace {

// Folds ASCII letters only and compares other bytes exactly, so the result does not depend on the
// locale.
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
    // The length test comes first because it guards text[i + 6]. It also makes a position at the
    // end of the text a plain "no escape", which decodeEscapes relies on when it looks for a
    // second unit.
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int h = hexValue(text[k]);
        if (h < 0)
            return -1;
        // The digits "005F" add up as 0, 0, 5, then 5 * 16 + 15 = 95, the code of "_".
        unit = unit * 16 + h;
    }
    return unit;
}

// Zip numbers are little-endian and may lie at odd addresses, so they are put together byte by
// byte: 50 4B 03 04 reads as 0x04034b50. The caller must have checked that enough bytes follow p.
std::uint32_t get16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
std::uint32_t get32(const unsigned char* p) { return get16(p) | get16(p + 2) << 16; }
std::uint64_t get64(const unsigned char* p) { return get32(p) | std::uint64_t{get32(p + 4)} << 32; }

constexpr std::uint32_t kMarker = 0xFFFFFFFFu;

[[noreturn]] void damaged(const std::string& what)
{
    throw FormatError("the file is damaged (" + what + ")");
}

std::string megabytes(std::uint64_t bytes)
{
    // Small sizes round up, so 1 byte shows as 1 KB and not 0; larger ones round to the nearest
    // megabyte.
    if (bytes < (1u << 20))
        return std::to_string((bytes + 1023) / 1024) + " KB";
    return std::to_string((bytes + (1u << 19)) >> 20) + " MB";
}

// What the system says when reading fails (a bad sector, a lost network
// share): said as such, never as damage of the file's content.
[[noreturn]] void cannotRead(int error)
{
    throw FormatError(std::string("cannot read it: ") + std::strerror(error));
}

// The archive's bytes, read at offsets: from its file, or from memory (a
// decrypted package). A read the system fails raises the read error; one
// that meets the end early is short.
class ArchiveInput {
public:
    virtual ~ArchiveInput() = default;
    virtual std::uint64_t size() const = 0;
    // Reads n bytes at offset into out; the count read.
    virtual std::size_t read(std::uint64_t offset, char* out, std::size_t n) const = 0;
};

class FileInput final : public ArchiveInput {
public:
    explicit FileInput(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw FormatError(std::string("cannot open it: ") + std::strerror(errno));
    }
    ~FileInput() override { ::close(fd_); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    std::uint64_t size() const override
    {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            cannotRead(errno);
        return static_cast<std::uint64_t>(st.st_size);
    }
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) const override
    {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                cannotRead(errno);
            }
            if (r == 0)
                break;
            got += static_cast<std::size_t>(r);
        }
        return got;
    }

private:
    int fd_;
};

// Keeps the bytes while a part read from them is open.
class MemoryInput final : public ArchiveInput {
public:
    explicit MemoryInput(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_->size(); }
    std::size_t read(std::uint64_t offset, char* out, std::size_t n) const override
    {
        if (n == 0 || offset >= bytes_->size())
            return 0;
        const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_->size() - offset));
        std::memcpy(out, bytes_->data() + offset, got);
        return got;
    }

private:
    std::shared_ptr<const std::string> bytes_;
};

// The archive's bytes: its file, or the bytes in memory when there are some.
std::unique_ptr<ArchiveInput> openInput(const std::string& path, const std::shared_ptr<const std::string>& bytes)
{
    if (bytes)
        return std::make_unique<MemoryInput>(bytes);
    return std::make_unique<FileInput>(path);
}

bool readAt(const ArchiveInput& file, std::uint64_t offset, std::size_t n, std::vector<unsigned char>& out)
{
    out.resize(n);
    return file.read(offset, reinterpret_cast<char*>(out.data()), n) == n;
}

// Unpacks one part: stored bytes as they are, deflated ones through zlib.
// The packed bytes are read in pieces; the unpacked size and check sum are
// compared with the directory's at the end. A deflated part may unpack to
// more than the directory says (writers that put a wrong size there): it
// ends where its deflate stream ends, up to limit bytes.
class PartStream final : public ZipPackage::Stream {
public:
    PartStream(std::unique_ptr<ArchiveInput> input, const ZipPackage::Entry& e, std::uint64_t dataOffset,
               std::uint64_t limit)
        : entry_(e), source_(std::move(input)), at_(dataOffset), packedLeft_(e.packed), limit_(limit)
    {
        if (e.method == 8) {
            zs_ = std::make_unique<z_stream>();
            *zs_ = z_stream{};
            if (inflateInit2(zs_.get(), -MAX_WBITS) != Z_OK) {
                zs_.reset();
                throw std::bad_alloc();
            }
        }
    }
    ~PartStream() override
    {
        if (zs_)
            inflateEnd(zs_.get());
    }

    std::size_t read(char* out, std::size_t n) override
    {
        if (finished_ || n == 0)
            return 0;
        std::size_t got = entry_.method == 8 ? inflateInto(out, n) : copyInto(out, n);
        produced_ += got;
        if (produced_ > entry_.size && (entry_.method != 8 || produced_ > limit_))
            damaged(entry_.name + " unpacks to more than its zip directory says"
                    + (entry_.method == 8 ? " and more than " + megabytes(limit_) + " from " + megabytes(entry_.packed)
                                          : std::string()));
        if (checkSum_)
            crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got));
        if (got == 0 || finished_) {
            finished_ = true;
            if (produced_ < entry_.size)
                damaged(entry_.name + " unpacks to less than its zip directory says");
            if (checkSum_ && crc_ != entry_.crc)
                damaged(entry_.name + " fails its check sum");
        }
        return got;
    }

    std::uint32_t leaveCheckSum() override
    {
        // Must be called before the part's end is reached, since the sum is compared there.
        checkSum_ = false;
        return entry_.crc;
    }

private:
    bool fill()
    {
        if (packedLeft_ == 0)
            return false;
        input_.resize(std::size_t{1} << 16);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(packedLeft_, input_.size()));
        if (source_->read(at_, reinterpret_cast<char*>(input_.data()), want) != want)
            damaged(entry_.name + " is cut short");
        at_ += want;
        packedLeft_ -= want;
        zs_->next_in = input_.data();
        zs_->avail_in = static_cast<uInt>(want);
        return true;
    }

    std::size_t inflateInto(char* out, std::size_t n)
    {
        // zlib counts output in a 32-bit uInt. A larger request simply gets a shorter answer, so
        // callers must go by the returned count.
        n = std::min<std::size_t>(n, 1u << 30);
        zs_->next_out = reinterpret_cast<Bytef*>(out);
        zs_->avail_out = static_cast<uInt>(n);
        while (zs_->avail_out > 0) {
            if (zs_->avail_in == 0 && !fill())
                damaged(entry_.name + " ends too early");
            const int r = inflate(zs_.get(), Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                finished_ = true;
                break;
            }
            // Lack of memory says nothing about the file, so it is kept apart from damage.
            if (r == Z_MEM_ERROR)
                throw std::bad_alloc();
            if (r != Z_OK)
                damaged(entry_.name + " cannot be unpacked");
        }
        return n - zs_->avail_out;
    }

    std::size_t copyInto(char* out, std::size_t n)
    {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(packedLeft_, n));
        if (source_->read(at_, out, want) != want)
            damaged(entry_.name + " is cut short");
        at_ += want;
        packedLeft_ -= want;
        if (packedLeft_ == 0)
            finished_ = true;
        return want;
    }

    const ZipPackage::Entry entry_;
    const std::unique_ptr<ArchiveInput> source_;
    std::uint64_t at_;  // the next packed byte's offset in the archive
    std::uint64_t packedLeft_;
    const std::uint64_t limit_;
    std::unique_ptr<z_stream> zs_;
    std::vector<unsigned char> input_;
    std::uint64_t produced_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
    bool checkSum_ = true;
    bool finished_ = false;
};

}  // namespace

// Accepts a local file header, or the end record with which an archive without entries begins.
bool isZip(std::string_view bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K'
        && ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6));
}

// Reads the central directory. Sizes and offsets that do not fit 32 bits
// (the marker 0xFFFFFFFF) come from the entry's 64-bit extra field; an entry
// with the marker and no such field is refused, as its size is unknown.
ZipPackage::ZipPackage(const std::string& path)
    : path_(path)
{
    readDirectory();
}

ZipPackage::ZipPackage(std::string bytes, const std::string& name)
    : path_(name), bytes_(std::make_shared<const std::string>(std::move(bytes)))
{
    readDirectory();
}

void ZipPackage::readDirectory()
{
    const std::unique_ptr<ArchiveInput> input = openInput(path_, bytes_);
    const ArchiveInput& file = *input;
    fileSize_ = file.size();
    if (fileSize_ < 22)
        damaged("it is too short for a zip archive");
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize_, 65557));
    std::vector<unsigned char> buf;
    if (!readAt(file, fileSize_ - tail, tail, buf))
        damaged("cannot read its zip directory");
    std::size_t eocd = std::string::npos;
    for (std::size_t i = tail - 22 + 1; i-- > 0;)
        if (get32(&buf[i]) == 0x06054b50) {
            eocd = i;
            break;
        }
    if (eocd == std::string::npos)
        damaged("it has no zip directory");
    std::uint64_t entries = get16(&buf[eocd + 10]);
    std::uint64_t dirSize = get32(&buf[eocd + 12]);
    std::uint64_t dirOffset = get32(&buf[eocd + 16]);
    if ((entries == 0xFFFF || dirSize == kMarker || dirOffset == kMarker) && eocd >= 20
        && get32(&buf[eocd - 20]) == 0x07064b50) {
        // A 64-bit archive: its own end record, found through the locator.
        const std::uint64_t at = get64(&buf[eocd - 20 + 8]);
        std::vector<unsigned char> record;
        if (at > fileSize_ || !readAt(file, at, 56, record) || get32(record.data()) != 0x06064b50)
            damaged("its 64-bit zip directory is broken");
        entries = get64(&record[32]);
        dirSize = get64(&record[40]);
        dirOffset = get64(&record[48]);
    }
    if (dirOffset > fileSize_ || dirSize > fileSize_ - dirOffset)
        damaged("its zip directory lies outside the file");
    std::vector<unsigned char> dir;
    if (!readAt(file, dirOffset, static_cast<std::size_t>(dirSize), dir))
        damaged("cannot read its zip directory");
    if (entries > dir.size() / 46)
        damaged("its zip directory is broken");
    entries_.reserve(static_cast<std::size_t>(entries));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
        if (at + 46 > dir.size() || get32(&dir[at]) != 0x02014b50)
            damaged("its zip directory is broken");
        const unsigned char* e = &dir[at];
        const std::size_t nameLength = get16(e + 28), extraLength = get16(e + 30), commentLength = get16(e + 32);
        if (at + 46 + nameLength + extraLength + commentLength > dir.size())
            damaged("its zip directory is broken");
        Entry entry;
        entry.flags = get16(e + 8);
        entry.method = get16(e + 10);
        entry.crc = get32(e + 16);
        entry.packed = get32(e + 20);
        entry.size = get32(e + 24);
        entry.offset = get32(e + 42);
        entry.name.assign(reinterpret_cast<const char*>(e + 46), nameLength);
        // Some writers separate folders with backslashes (xl\workbook.xml).
        std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
        const bool wide[3] = {entry.size == kMarker, entry.packed == kMarker, entry.offset == kMarker};
        if (wide[0] || wide[1] || wide[2]) {
            bool found = false;
            const unsigned char* x = e + 46 + nameLength;
            const unsigned char* const xEnd = x + extraLength;
            while (!found && x + 4 <= xEnd) {
                const std::size_t id = get16(x), length = get16(x + 2);
                if (x + 4 + length > xEnd)
                    break;
                if (id == 0x0001) {
                    const unsigned char* v = x + 4;
                    std::uint64_t* fields[3] = {&entry.size, &entry.packed, &entry.offset};
                    found = true;
                    for (int k = 0; k < 3; ++k) {
                        if (!wide[k])
                            continue;
                        if (v + 8 > x + 4 + length) {
                            found = false;
                            break;
                        }
                        *fields[k] = get64(v);
                        v += 8;
                    }
                }
                x += 4 + length;
            }
            if (!found)
                damaged("the zip directory marks a 64-bit size for " + entry.name + " but gives none");
        }
        at += 46 + nameLength + extraLength + commentLength;
        // A deflated part is at most about 1032 times its packed size; a
        // stored part is its packed size; both lie inside the file.
        const bool plausible = entry.packed <= fileSize_ && entry.offset <= fileSize_ - entry.packed
            && (entry.method == 0 ? entry.size == entry.packed
                                  : entry.method != 8 || entry.size / 1040 <= entry.packed + 1);
        if (!plausible)
            damaged("the size of " + entry.name + " in its zip directory is wrong");
        entries_.push_back(std::move(entry));
    }
}

ZipPackage::~ZipPackage() = default;

// An exact match wins over one that differs in case, and the first of equal names wins. The
// pointer leads into entries_ and must not outlive the package.
const ZipPackage::Entry* ZipPackage::entry(std::string_view name) const
{
    for (const Entry& e : entries_)
        if (e.name == name)
            return &e;
    for (const Entry& e : entries_)
        if (sameNameIgnoringCase(e.name, name))
            return &e;
    return nullptr;
}

std::string ZipPackage::find(std::string_view name) const
{
    const Entry* e = entry(name);
    return e ? e->name : std::string();
}

std::uint64_t ZipPackage::partSize(std::string_view name) const
{
    const Entry* e = entry(name);
    // An empty part gives 0 as well; find() tells the two cases apart.
    return e ? e->size : 0;
}

std::unique_ptr<ZipPackage::Stream> ZipPackage::open(std::string_view name) const
{
    const Entry* e = entry(name);
    if (!e)
        return nullptr;
    if (e->flags & 0x01)
        throw FormatError("the workbook is password-protected (" + e->name + " is encrypted)");
    if (e->method != 0 && e->method != 8)
        throw FormatError("it is packed in a way this reader does not know (" + e->name + ", method "
                          + std::to_string(e->method) + ")");
    const std::uint64_t limit = std::min(kMaxPartBytes, std::max(kPartFloor, e->packed * kMaxPartRatio));
    if (e->size > limit)
        throw FormatError(e->name + " is too large (it unpacks to " + megabytes(e->size) + " from "
                          + megabytes(e->packed) + ")");
    std::unique_ptr<ArchiveInput> file = openInput(path_, bytes_);
    std::vector<unsigned char> local;
    if (!readAt(*file, e->offset, 30, local) || get32(local.data()) != 0x04034b50)
        damaged("the local header of " + e->name + " is broken");
    const std::uint64_t data = e->offset + 30 + get16(&local[26]) + get16(&local[28]);
    if (data > fileSize_ || e->packed > fileSize_ - data)
        damaged(e->name + " lies outside the file");
    return std::make_unique<PartStream>(std::move(file), *e, data, limit);
}

bool ZipPackage::read(std::string_view name, std::vector<unsigned char>& out) const
{
    const std::unique_ptr<Stream> stream = open(name);
    if (!stream)
        return false;
    // Cleared only once the part is found, so out keeps its content when the result is false. If
    // the stream throws later, out holds a partial, unchecked part.
    out.clear();
    const std::size_t step = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = out.size();
        out.resize(at + step);
        const std::size_t got = stream->read(reinterpret_cast<char*>(out.data() + at), step);
        // Trims the step to what arrived. The loop ends only on 0, as a short read need not be the
        // last.
        out.resize(at + got);
        if (got == 0)
            break;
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
    // The whole text must be a number that fits: " 42 " gives 42, while "12abc", "+5", an empty
    // text and an overflowing value give the fallback.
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
        // Copies one character and tries again at the next. Decoded output is not scanned again,
        // so "_x005F_x000D_" becomes the literal text "_x000D_".
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        i += 7;
        char16_t units[2] = {static_cast<char16_t>(unit), 0};
        std::size_t count = 1;
        // Characters beyond U+FFFF are written as two escapes, such as D83D and DE00, and must be
        // converted together to give one UTF-8 sequence. If no low half follows, i stays put and
        // the next escape is handled on its own.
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
