// A minimal zip archive writer (entries stored, not deflated) for the targets
// that fuzz the XML parts of a package: the parts are packed as they are, so
// every mutation reaches the XML readers.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

class ZipWriter {
public:
    void add(std::string_view name, std::string_view data)
    {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out_.size());
        put32(0x04034b50);
        header(name, data, crc);
        out_.append(name);
        out_.append(data);

        std::string& c = central_;
        std::swap(c, out_);
        put32(0x02014b50);
        put16(20);  // made by
        header(name, data, crc);
        put16(0);   // comment length
        put16(0);   // disk
        put16(0);   // internal attributes
        put32(0);   // external attributes
        put32(offset);
        out_.append(name);
        std::swap(c, out_);
        ++count_;
    }

    // The whole archive: the entries, the central directory and its end record.
    std::string finish()
    {
        const auto at = static_cast<std::uint32_t>(out_.size());
        out_.append(central_);
        put32(0x06054b50);
        put16(0);
        put16(0);
        put16(count_);
        put16(count_);
        put32(static_cast<std::uint32_t>(central_.size()));
        put32(at);
        put16(0);
        return std::move(out_);
    }

private:
    void header(std::string_view name, std::string_view data, std::uint32_t crc)
    {
        put16(20);  // version needed
        put16(0);   // flags
        put16(0);   // stored
        put16(0);   // time
        put16(0x21);  // date 1980-01-01
        put32(crc);
        put32(static_cast<std::uint32_t>(data.size()));
        put32(static_cast<std::uint32_t>(data.size()));
        put16(static_cast<std::uint16_t>(name.size()));
        put16(0);  // extra length
    }
    void put16(std::uint16_t v)
    {
        out_.push_back(static_cast<char>(v & 0xFF));
        out_.push_back(static_cast<char>(v >> 8));
    }
    void put32(std::uint32_t v)
    {
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    }

    std::string out_;
    std::string central_;
    std::uint16_t count_ = 0;
};

// Splits the input at NUL bytes into at most `parts` pieces (XML holds no NUL,
// so a corpus file is its parts joined by NULs); missing pieces are empty.
inline std::vector<std::string_view> splitParts(std::string_view input, std::size_t parts)
{
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < parts) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos)
            break;
        pieces.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    pieces.push_back(input);
    pieces.resize(parts);
    return pieces;
}

}  // namespace fuzz
