// Zip packages (.xlsx, .ods): the archive's directory is read here and each
// part is unpacked through zlib as a stream, so that a big part is parsed
// (xml_scanner.h) while it is being unpacked and never held whole.
//
// What a part may cost is bounded before anything is unpacked: a part unpacks
// to at most kMaxPartRatio times its packed size (the first kPartFloor bytes
// always allowed), and never to more than kMaxPartBytes. A part that claims
// more is refused as too large. A deflated part ends where its deflate stream
// ends, even beyond the size it claims (some writers give a wrong one), but
// never beyond that bound; one that unpacks to less than it claims, or whose
// check sum differs, is refused as damaged. A read the system fails (EIO) is
// said as "cannot read it: REASON", never as damage.
#pragma once

#include "io/workbook/workbook_reader.h"
#include "io/workbook/xml_scanner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace io::wb {

// True when bytes begin like a zip archive.
bool isZip(std::string_view bytes);

class ZipPackage {
public:
    static constexpr std::uint64_t kPartFloor = std::uint64_t{64} << 20;
    static constexpr std::uint64_t kMaxPartRatio = 256;
    static constexpr std::uint64_t kMaxPartBytes = std::uint64_t{4} << 30;

    // One part being unpacked; read() gives the next bytes, 0 at its end.
    class Stream {
    public:
        virtual ~Stream() = default;
        virtual std::size_t read(char* out, std::size_t n) = 0;
        // Leaves the check sum of the bytes to the caller, who reads the part
        // in pieces and sums them elsewhere (crc32_combine); returns the sum
        // the directory gives. The unpacked size is still checked here.
        virtual std::uint32_t leaveCheckSum() = 0;
    };

    // Opens the archive and reads its directory; FormatError when it is no
    // readable zip archive.
    explicit ZipPackage(const std::string& path);
    // The same for an archive held in memory (a decrypted package); name
    // stands for its path.
    ZipPackage(std::string bytes, const std::string& name);
    ~ZipPackage();

    // The part's name as stored (OPC part names ignore case), or empty.
    std::string find(std::string_view name) const;
    // Opens a part for reading; null when there is no such part. FormatError
    // when the part is too large, damaged or packed in an unknown way.
    std::unique_ptr<Stream> open(std::string_view name) const;
    // The unpacked size the directory gives for a part, 0 when there is no such part.
    std::uint64_t partSize(std::string_view name) const;
    // Reads a whole (small) part; false when there is no such part.
    bool read(std::string_view name, std::vector<unsigned char>& out) const;

    struct Entry {
        std::string name;
        std::uint32_t method = 0;
        std::uint32_t flags = 0;
        std::uint32_t crc = 0;
        std::uint64_t packed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;  // of the local header
    };

private:
    const Entry* entry(std::string_view name) const;
    void readDirectory();

    std::string path_;
    std::shared_ptr<const std::string> bytes_;  // the archive when it is held in memory
    std::uint64_t fileSize_ = 0;
    std::vector<Entry> entries_;
};

// Parses a whole part as XML (see parseXml); false when there is no such part.
template <class Handler>
bool parsePart(const ZipPackage& zip, const std::string& name, Handler& handler)
{
    const std::unique_ptr<ZipPackage::Stream> stream = zip.open(name);
    if (!stream)
        return false;
    parseXml(*stream, handler, name.c_str());
    return true;
}

// Parses a decimal attribute value; fallback when it is none.
long long parseInteger(std::string_view text, long long fallback);
// Replaces the escapes _xHHHH_ that spreadsheet XML uses for characters XML
// cannot hold (control characters); "_x005F_" stands for "_".
void decodeEscapes(std::string& text);

}  // namespace io::wb
