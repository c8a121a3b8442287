// The compound file container that .xls workbooks are stored in: a small file
// system of 512-byte (or 4096-byte) sectors holding named streams. The reader
// finds a stream by name; the writer stores a single stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;

namespace io::wb {

// True when bytes begin with the compound file signature.
bool isCompoundFile(std::string_view bytes);

// Reads the streams of a compound file held in memory. Every damage found
// (truncation, broken chains, loops) raises FormatError.
class CompoundFileReader {
public:
    explicit CompoundFileReader(std::string_view bytes);

    // The stream of that name (ASCII letters in any case) in the top storage
    // (streams inside storages below it are not looked at), or nothing when
    // there is none. The bytes stay in the
    // file's memory when the stream's sectors follow each other there, and are
    // gathered into storage otherwise.
    std::optional<std::string_view> stream(std::u16string_view name, std::string& storage) const;
    bool hasStream(std::u16string_view name) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0xFFFFFFFF;  // siblings and first member, by index
        std::uint32_t right = 0xFFFFFFFF;
        std::uint32_t child = 0xFFFFFFFF;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    const Entry* find(std::u16string_view name) const;
    bool isContiguous(std::uint32_t start, std::uint64_t size) const;
    // How much of a chain is read: Exact, size bytes, every one in the file;
    // Whole, every sector of the chain, the part of one beyond the file's
    // end given as fill; Present, at most size bytes, up to the file's end.
    enum class Chain { Exact, Whole, Present };
    std::string readChain(std::uint32_t start, std::uint64_t size, Chain mode, char fill = '\0') const;
    std::string readMiniChain(std::uint32_t start, std::uint64_t size) const;
    std::string_view sector(std::uint32_t id) const;

    std::string_view bytes_;
    unsigned sectorShift_ = 9;
    unsigned miniShift_ = 6;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t sectorCount_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};

// Writes a compound file (version 3, 512-byte sectors) whose only stream is
// data under name (at most 31 characters). Returns false when out fails.
bool writeCompoundFile(QIODevice& out, std::u16string_view name, std::string_view data);

}  // namespace io::wb
