#include "io/workbook/compound_file.h"

#include "io/workbook/workbook_reader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace io::wb {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// These four markers share the number space of sector ids. The constructor caps sectorCount_ at
// 0xFFFFFFF0, so a range check against it turns all of them away as well as ids past the end of
// the file.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
// The same value as kFreeSector, but it stands for an absent directory entry (sibling or child),
// not for a sector.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;

// Little endian, whatever the host. The casts to unsigned char matter: a signed 0xFE would widen
// to a negative number and overwrite the high byte. Neither this nor get32 checks bounds, so
// callers make sure that the bytes exist.
std::uint16_t get16(std::string_view s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at])
                                      | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(get16(s, at)) | static_cast<std::uint32_t>(get16(s, at + 2)) << 16;
}

// Stores the low 16 bits only and drops the rest; put32 masks and shifts before it calls this.
void put16(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8 & 0xFF);
}

void put32(char* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Being noreturn, it lets the checks below stand as plain guards: the code after one can rely on
// the condition having held.
[[noreturn]] void damaged(const char* what)
{
    throw FormatError(std::string("the file is damaged (") + what + ")");
}

char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Names match without regard to case, but only for a to z: "WORKBOOK" finds "Workbook", while
// accented letters must be identical.
bool sameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

}  // namespace

// Looks at the signature alone, so true does not mean that the file can be read; the constructor
// makes the further checks.
bool isCompoundFile(std::string_view bytes)
{
    return bytes.size() >= sizeof kSignature
        && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

CompoundFileReader::CompoundFileReader(std::string_view bytes)
    : bytes_(bytes)
{
    if (bytes.size() < 512 || !isCompoundFile(bytes))
        damaged("no compound file header");
    // The byte order mark (bytes 28 and 29) is not looked at: the file is
    // little endian whatever it says, and writers that put it the wrong way
    // round write little endian files all the same.
    sectorShift_ = get16(bytes, 30);
    miniShift_ = get16(bytes, 32);
    if ((sectorShift_ != 9 && sectorShift_ != 12) || miniShift_ != 6)
        damaged("bad sector size");
    const std::size_t sectorSize = std::size_t{1} << sectorShift_;
    if (bytes.size() <= sectorSize)
        damaged("no sectors");
    sectorCount_ = static_cast<std::uint32_t>(
        std::min<std::size_t>((bytes.size() - sectorSize + sectorSize - 1) >> sectorShift_, 0xFFFFFFF0u));
    miniCutoff_ = get32(bytes, 56);

    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of extension sectors.
    const std::uint32_t fatCount = get32(bytes, 44);
    if (fatCount == 0 || fatCount > sectorCount_)
        damaged("bad allocation table size");
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(bytes, 76 + 4 * i));
    std::uint32_t difat = get32(bytes, 68);
    const std::size_t perDifat = sectorSize / 4 - 1;
    std::uint32_t steps = 0;
    while (fatSectors.size() < fatCount) {
        if (difat >= sectorCount_ || ++steps > sectorCount_)
            damaged("broken allocation table chain");
        const std::string_view s = sector(difat);
        if (s.empty())
            damaged("truncated");
        for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(4 * i + 4 <= s.size() ? get32(s, 4 * i) : kFreeSector);
        difat = 4 * perDifat + 4 <= s.size() ? get32(s, 4 * perDifat) : kEndOfChain;
    }
    fat_.reserve(fatSectors.size() * (sectorSize / 4));
    for (std::uint32_t id : fatSectors) {
        if (id >= sectorCount_)
            damaged("allocation table outside the file");
        const std::string_view s = sector(id);
        if (s.empty())
            damaged("truncated");
        for (std::size_t i = 0; i < sectorSize / 4; ++i)
            fat_.push_back(4 * i + 4 <= s.size() ? get32(s, 4 * i) : kFreeSector);
    }

    // Every sector in use must be in the file: a cut-off file is damaged even
    // where the stream we want happens to survive. The last sector may be
    // cut short (other writers leave out the unused end of it): what a
    // stream needs of it is checked when the stream is read.
    // One writer marks the entries beyond the file's end as ends of chains:
    // such an entry that no chain leads to holds nothing.
    std::vector<bool> linkedBeyondEnd;
    for (std::size_t i = sectorCount_; i < fat_.size(); ++i) {
        if (fat_[i] == kFreeSector)
            continue;
        if (fat_[i] == kEndOfChain) {
            if (linkedBeyondEnd.empty()) {
                linkedBeyondEnd.resize(fat_.size() - sectorCount_);
                for (std::uint32_t next : fat_)
                    if (next >= sectorCount_ && next < fat_.size())
                        linkedBeyondEnd[next - sectorCount_] = true;
            }
            if (!linkedBeyondEnd[i - sectorCount_])
                continue;
        }
        damaged("truncated");
    }

    const std::string directory = readChain(get32(bytes, 48), 0, Chain::Whole, '\0');
    const bool version4 = sectorShift_ == 12;
    for (std::size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const std::string_view e(directory.data() + at, kEntrySize);
        Entry entry;
        const std::uint16_t nameBytes = get16(e, 64);
        if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0)
            for (std::size_t i = 0; i + 1 < nameBytes / 2u; ++i)
                entry.name.push_back(static_cast<char16_t>(get16(e, 2 * i)));
        entry.type = static_cast<std::uint8_t>(e[66]);
        entry.left = get32(e, 68);
        entry.right = get32(e, 72);
        entry.child = get32(e, 76);
        entry.start = get32(e, 116);
        entry.size = get32(e, 120);
        if (version4)
            entry.size |= static_cast<std::uint64_t>(get32(e, 124)) << 32;
        entries_.push_back(std::move(entry));
    }
    if (entries_.empty() || entries_.front().type != kRootEntry)
        damaged("no root entry");

    const Entry& root = entries_.front();
    if (root.size > 0 && root.start != kEndOfChain)
        miniStream_ = readChain(root.start, root.size, Chain::Present);
    const std::uint32_t miniFatStart = get32(bytes, 60);
    if (get32(bytes, 64) > 0 && miniFatStart != kEndOfChain) {
        const std::string miniFat = readChain(miniFatStart, 0, Chain::Whole, '\xFF');
        miniFat_.reserve(miniFat.size() / 4);
        for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
            miniFat_.push_back(get32(miniFat, i));
    }
}

// Sector 0 begins one sector into the file, after the header, hence id + 1. The result is empty
// past the end of the file and shorter than a sector where the file ends, so callers check its
// length.
std::string_view CompoundFileReader::sector(std::uint32_t id) const
{
    const std::size_t offset = (static_cast<std::size_t>(id) + 1) << sectorShift_;
    if (offset >= bytes_.size())
        return {};
    return bytes_.substr(offset, std::size_t{1} << sectorShift_);
}

// Whole ignores size and follows the chain to its end marker. Exact and Present stop at size
// bytes, and a size of 0 returns at once without looking at start. Where the file ends inside a
// sector, Exact fails, Present returns what it has, and Whole pads with fill and goes on.
std::string CompoundFileReader::readChain(std::uint32_t start, std::uint64_t size, Chain mode, char fill) const
{
    const bool wholeChain = mode == Chain::Whole;
    // Checked before the reserve, so that a damaged size cannot ask for more memory than the file
    // itself takes.
    if (!wholeChain && size > bytes_.size())
        damaged("stream larger than the file");
    const std::size_t sectorSize = std::size_t{1} << sectorShift_;
    std::string out;
    if (!wholeChain)
        out.reserve(static_cast<std::size_t>(size));
    // A chain passes each sector once: one that comes back to a sector loops
    // and would otherwise be followed until a count runs out.
    std::vector<bool> visited(std::min<std::size_t>(fat_.size(), sectorCount_));
    std::uint32_t id = start;
    while (wholeChain || out.size() < size) {
        if (id == kEndOfChain) {
            if (wholeChain)
                break;
            damaged("stream shorter than its size");
        }
        // visited is no longer than fat_ or the sector count, so this one check covers both the
        // table lookup and the read of the sector. It also stops at free and table markers.
        if (id >= visited.size())
            damaged("broken sector chain");
        if (visited[id])
            damaged("a sector chain loops");
        visited[id] = true;
        const std::string_view s = sector(id);
        // The last sector gives only what is still needed: 1000 bytes take 512 and then 488.
        const std::size_t want = wholeChain ? sectorSize : std::min<std::size_t>(sectorSize, static_cast<std::size_t>(size) - out.size());
        if (s.size() < want) {
            // The file ends inside this sector.
            if (mode == Chain::Exact)
                damaged("truncated");
            out.append(s.data(), s.size());
            if (mode == Chain::Present)
                break;
            out.append(want - s.size(), fill);
        } else {
            out.append(s.data(), want);
        }
        id = fat_[id];
    }
    return out;
}

// Works like readChain(), but with 64-byte pieces of miniStream_ linked by miniFat_. It stops by
// size alone: an end marker met too early is out of range and is reported as a broken chain.
std::string CompoundFileReader::readMiniChain(std::uint32_t start, std::uint64_t size) const
{
    if (size > miniStream_.size())
        damaged("stream larger than its container");
    const std::size_t miniSize = std::size_t{1} << miniShift_;
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    std::vector<bool> visited(miniFat_.size());
    std::uint32_t id = start;
    while (out.size() < size) {
        if (id >= miniFat_.size())
            damaged("broken small-sector chain");
        if (visited[id])
            damaged("a small-sector chain loops");
        visited[id] = true;
        const std::size_t offset = static_cast<std::size_t>(id) << miniShift_;
        if (offset >= miniStream_.size())
            damaged("small sector outside its container");
        const std::size_t want = std::min({miniSize, static_cast<std::size_t>(size) - out.size(),
                                           miniStream_.size() - offset});
        out.append(miniStream_, offset, want);
        // A short piece is right only at the end of the stream. If more is still due, the
        // container ended inside this small sector.
        if (want < miniSize && out.size() < size)
            damaged("truncated");
        id = miniFat_[id];
    }
    return out;
}

// Searches the whole tree without relying on the order of the names, so a file with badly sorted
// siblings still works. The pointer returned leads into entries_; null means that there is no such
// stream.
const CompoundFileReader::Entry* CompoundFileReader::find(std::u16string_view name) const
{
    // The members of a storage form a tree through their left and right
    // siblings, its root being the storage's child. Only the top storage's
    // members are looked at: an embedded object keeps streams of the same
    // names (its own workbook) in a storage of its own.
    std::vector<bool> visited(entries_.size());
    std::vector<std::uint32_t> pending{entries_.front().child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        // Absent siblings (kNoStream) drop out here as out of range, and visited keeps links that
        // form a ring from going round for ever.
        if (id >= entries_.size() || visited[id])
            continue;
        visited[id] = true;
        const Entry& e = entries_[id];
        if (e.type == kStreamEntry && sameName(e.name, name))
            return &e;
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return nullptr;
}

bool CompoundFileReader::hasStream(std::u16string_view name) const { return find(name) != nullptr; }

// Tells whether the stream lies in one piece in the file, so that stream() can return it without
// copying. False is no error: an empty, scattered or out-of-range stream goes to readChain(),
// which copies it or reports the damage.
bool CompoundFileReader::isContiguous(std::uint32_t start, std::uint64_t size) const
{
    const std::size_t sectorSize = std::size_t{1} << sectorShift_;
    const std::uint64_t count = (size + sectorSize - 1) / sectorSize;
    if (count == 0 || start >= sectorCount_ || start + count > sectorCount_ || start + count > fat_.size())
        return false;
    // Only the links between the stream's sectors are compared; what follows the last one is not
    // looked at.
    for (std::uint64_t i = 0; i + 1 < count; ++i)
        if (fat_[start + i] != start + i + 1)
            return false;
    const std::size_t offset = (static_cast<std::size_t>(start) + 1) << sectorShift_;
    return offset + size <= bytes_.size();
}

// The view returned leads either into storage or into the file's bytes, so both must outlive it
// and storage must not be changed meanwhile. An absent stream gives nullopt, an empty one an empty
// view.
std::optional<std::string_view> CompoundFileReader::stream(std::u16string_view name, std::string& storage) const
{
    const Entry* e = find(name);
    if (!e)
        return std::nullopt;
    // The size alone decides where a stream lives, and start counts small sectors here but
    // ordinary sectors below.
    if (e->size < miniCutoff_) {
        storage = readMiniChain(e->start, e->size);
        return std::string_view(storage);
    }
    if (isContiguous(e->start, e->size))
        return bytes_.substr((static_cast<std::size_t>(e->start) + 1) << sectorShift_, static_cast<std::size_t>(e->size));
    storage = readChain(e->start, e->size, Chain::Exact);
    return std::string_view(storage);
}

// ---------------------------------------------------------------------------

bool writeCompoundFile(QIODevice& out, std::u16string_view name, std::string_view data)
{
    constexpr std::size_t kSector = 512;
    constexpr std::size_t kMini = 64;
    constexpr std::uint32_t kCutoff = 4096;
    constexpr std::size_t kPerSector = kSector / 4;

    auto sectorsFor = [](std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; };

    // Small streams live in the mini stream (64-byte sectors), whose container
    // is a chain of ordinary sectors owned by the root entry.
    const bool small = data.size() < kCutoff;
    const std::size_t dataSectors = small ? 0 : sectorsFor(data.size(), kSector);
    const std::size_t miniSectors = small ? sectorsFor(data.size(), kMini) : 0;
    const std::size_t containerSectors = sectorsFor(miniSectors * kMini, kSector);
    const std::size_t miniFatSectors = sectorsFor(miniSectors * 4, kSector);
    const std::size_t dirSectors = 1;
    std::size_t fatSectors = 1;
    std::size_t difatSectors = 0;
    // The allocation table also covers its own sectors and the extension sectors, so its size is
    // repeated until it settles. With 127 data sectors, the directory and one table sector make
    // 129, more than 128 entries cover; a second table sector makes 130, which fits. The counts
    // only grow from their smallest values, so the loop ends.
    for (;;) {
        const std::size_t total = dataSectors + containerSectors + miniFatSectors + dirSectors
                                + fatSectors + difatSectors;
        const std::size_t needFat = sectorsFor(total, kPerSector);
        const std::size_t needDifat = needFat > kHeaderDifat ? sectorsFor(needFat - kHeaderDifat, kPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const std::uint32_t firstContainer = static_cast<std::uint32_t>(dataSectors);
    const std::uint32_t firstMiniFat = firstContainer + static_cast<std::uint32_t>(containerSectors);
    const std::uint32_t firstDir = firstMiniFat + static_cast<std::uint32_t>(miniFatSectors);
    const std::uint32_t firstFat = firstDir + static_cast<std::uint32_t>(dirSectors);
    const std::uint32_t firstDifat = firstFat + static_cast<std::uint32_t>(fatSectors);

    std::string header(kSector, '\0');
    std::memcpy(header.data(), kSignature, sizeof kSignature);
    put16(&header[24], 0x003E);
    put16(&header[26], 3);
    put16(&header[28], 0xFFFE);
    // The shifts that the reader checks: 1 << 9 is kSector, and 1 << 6 below is kMini.
    put16(&header[30], 9);
    put16(&header[32], 6);
    put32(&header[44], static_cast<std::uint32_t>(fatSectors));
    put32(&header[48], firstDir);
    put32(&header[56], kCutoff);
    put32(&header[60], miniFatSectors ? firstMiniFat : kEndOfChain);
    put32(&header[64], static_cast<std::uint32_t>(miniFatSectors));
    put32(&header[68], difatSectors ? firstDifat : kEndOfChain);
    put32(&header[72], static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < kHeaderDifat; ++i)
        put32(&header[76 + 4 * i], i < fatSectors ? firstFat + static_cast<std::uint32_t>(i) : kFreeSector);

    auto write = [&out](const char* p, std::size_t n) {
        return out.write(p, static_cast<qint64>(n)) == static_cast<qint64>(n);
    };
    // Adds zeros up to the next multiple of unit, none when already there: 700 bytes in units of
    // 512 get 324.
    auto pad = [&](std::size_t written, std::size_t unit) {
        const std::size_t rest = (unit - written % unit) % unit;
        const std::string zeros(rest, '\0');
        return write(zeros.data(), rest);
    };

    if (!write(header.data(), header.size()))
        return false;
    if (!small && (!write(data.data(), data.size()) || !pad(data.size(), kSector)))
        return false;
    if (small) {
        // The mini stream container, then the small-sector allocation table.
        if (!write(data.data(), data.size()) || !pad(data.size(), kSector))
            return false;
        // One chain through all the small sectors, then free entries: for 100 bytes, entry 0 holds
        // 1, entry 1 the end marker, and the other 126 are free.
        std::string miniFat(miniFatSectors * kSector, '\0');
        for (std::size_t i = 0; i < miniFatSectors * kPerSector; ++i)
            put32(&miniFat[4 * i], i + 1 < miniSectors ? static_cast<std::uint32_t>(i + 1)
                                   : i + 1 == miniSectors ? kEndOfChain : kFreeSector);
        if (!write(miniFat.data(), miniFat.size()))
            return false;
    }

    std::string dir(dirSectors * kSector, '\0');
    auto entry = [&dir](std::size_t index, std::u16string_view entryName, std::uint8_t type,
                        std::uint32_t child, std::uint32_t start, std::uint64_t size) {
        char* e = &dir[index * kEntrySize];
        // The name field has 64 bytes, so 31 units and the terminating zero fill it. The zero
        // comes from the buffer's initial fill and is counted in the length.
        const std::size_t n = std::min<std::size_t>(entryName.size(), 31);
        for (std::size_t i = 0; i < n; ++i)
            put16(e + 2 * i, entryName[i]);
        put16(e + 64, static_cast<std::uint32_t>(n ? 2 * (n + 1) : 0));
        e[66] = static_cast<char>(type);
        e[67] = type ? 1 : 0;  // black
        put32(e + 68, kNoStream);
        put32(e + 72, kNoStream);
        put32(e + 76, child);
        put32(e + 116, start);
        put32(e + 120, static_cast<std::uint32_t>(size));
    };
    // The root's child is entry 1, which has no siblings, so the tree is that single entry. The
    // root's start and size describe the small-stream container.
    entry(0, u"Root Entry", kRootEntry, 1, miniSectors ? firstContainer : kEndOfChain,
          miniSectors * kMini);
    // Start 0 suits both cases: the data begins at ordinary sector 0 or at small sector 0. An
    // empty stream has no sector and starts at the end marker.
    entry(1, name, kStreamEntry, kNoStream, data.empty() ? kEndOfChain : 0, data.size());
    // The directory sector has room for four entries; the unused ones still need kNoStream links,
    // since zero would refer to entry 0.
    for (std::size_t i = 2; i < dirSectors * kSector / kEntrySize; ++i)
        entry(i, u"", 0, kNoStream, 0, 0);
    if (!write(dir.data(), dir.size()))
        return false;

    // The allocation table: each chain runs through consecutive sectors.
    std::string fat(fatSectors * kSector, '\0');
    // The next entry to fill, shared by chain and mark. The calls below must therefore follow the
    // order of the sectors in the file; a count of 0 adds nothing.
    std::size_t at = 0;
    auto chain = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++at)
            put32(&fat[4 * at], i + 1 < count ? static_cast<std::uint32_t>(at + 1) : kEndOfChain);
    };
    auto mark = [&](std::size_t count, std::uint32_t value) {
        for (std::size_t i = 0; i < count; ++i, ++at)
            put32(&fat[4 * at], value);
    };
    chain(dataSectors);
    chain(containerSectors);
    chain(miniFatSectors);
    chain(dirSectors);
    mark(fatSectors, kFatSector);
    mark(difatSectors, kDifatSector);
    // Fills the rest of the last table sector. The subtraction cannot go below zero, because the
    // sizing loop made room for every sector.
    mark(fatSectors * kPerSector - at, kFreeSector);
    if (!write(fat.data(), fat.size()))
        return false;

    if (difatSectors) {
        std::string difat(difatSectors * kSector, '\0');
        // The header already lists the first 109 table sectors, and next runs on across the
        // extension sectors: of 240 table sectors, 127 go into the first extension and 4 into the
        // second.
        std::size_t next = kHeaderDifat;
        for (std::size_t s = 0; s < difatSectors; ++s) {
            char* p = &difat[s * kSector];
            for (std::size_t i = 0; i < kPerSector - 1; ++i, ++next)
                put32(p + 4 * i, next < fatSectors ? firstFat + static_cast<std::uint32_t>(next) : kFreeSector);
            put32(p + 4 * (kPerSector - 1),
                  s + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(s + 1) : kEndOfChain);
        }
        if (!write(difat.data(), difat.size()))
            return false;
    }
    return true;
}

}  // namespace io::wb
