// Zip packages (.xlsx, .ods), read through orcus's zip archive reader, and
// helpers for their XML parts (parsed by xml_scanner.h into small handlers of
// our own in xlsx_reader.cpp and ods_reader.cpp).
#pragma once

#include "io/workbook/workbook_reader.h"
#include "io/workbook/xml_scanner.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace io::wb {

// True when bytes begin like a zip archive.
bool isZip(std::string_view bytes);

class ZipPackage {
public:
    // Opens the archive; FormatError when it is no readable zip archive.
    explicit ZipPackage(const std::string& path);
    ~ZipPackage();

    // The part's name as stored (OPC part names ignore case), or empty.
    std::string find(std::string_view name) const;
    // Reads a whole part; false when there is no such part.
    bool read(std::string_view name, std::vector<unsigned char>& out) const;

private:
    std::unique_ptr<orcus::zip_archive_stream_fd> stream_;
    std::unique_ptr<orcus::zip_archive> archive_;
    std::vector<std::string> names_;
};

// Gives the memory of bytes[from, to) back to the system (whole pages inside
// it); those bytes read as zeros afterwards. The readers use it on the part of
// a big XML part already parsed, so that the table grows where the XML was.
void releaseBytes(std::vector<unsigned char>& bytes, std::size_t from, std::size_t to);

// Parses a decimal attribute value; fallback when it is none.
long long parseInteger(std::string_view text, long long fallback);
// Replaces the escapes _xHHHH_ that spreadsheet XML uses for characters XML
// cannot hold (control characters); "_x005F_" stands for "_".
void decodeEscapes(std::string& text);

}  // namespace io::wb
