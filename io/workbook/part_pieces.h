// Reading a big XML part of a zip package (an .xlsx worksheet, the content of
// an .ods) on several threads. One thread unpacks the part and cuts it into
// pieces right after the end tag of a row, workers parse the pieces as if each
// began between two rows, recording what they read, and the reading thread
// puts the records into the sheet in the part's order, while each piece
// begins where the one before it ended (between two rows, inside the same
// elements). What a piece records and when it fits is the reader's
// (PieceParser); the cutting, the threads, the check of the nesting and of
// the part's check sum are here.
#pragma once

#include "io/workbook/zip_package.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace io::wb {

// A piece of the part and, once a worker parsed it, how its markup ended. A
// reader derives its own, which holds what the piece read.
struct PartPiece {
    virtual ~PartPiece() = default;
    std::string bytes;
    std::uint32_t crc = 0;  // of bytes
    std::size_t length = 0;  // of bytes
    xml::Fragment fragment;
    bool failed = false;  // parsing it raised
    bool done = false;  // parsed, or passed over (skipped)
    bool skipped = false;
};

// What the reader of one kind of part does with its pieces. parse runs on the
// workers, the others on the reading thread, in the part's order.
class PieceParser {
public:
    virtual ~PieceParser() = default;
    virtual std::unique_ptr<PartPiece> newPiece() const = 0;
    // Parses piece number (from 0; the first begins the part) into the
    // piece, its markup into piece.fragment; raises on damage.
    virtual void parse(PartPiece& piece, std::size_t number) const = 0;
    // The piece, parsed on a worker, begins where the one before it ended
    // and can be taken as it is (its nesting is checked besides).
    virtual bool fits(const PartPiece& piece, std::size_t number) const = 0;
    // Puts what the piece recorded into the sheet.
    virtual void apply(PartPiece& piece, std::size_t number) = 0;
    // From the first piece that does not fit: false gives up (the part must
    // be read again in one go); true has the reading thread parse that piece
    // and the ones after it itself, in order (readInOrder), going on from the
    // state the pieces before it left. A reader that says true gets each
    // piece with its bytes.
    virtual bool readsOnInOrder() const { return false; }
    virtual void readInOrder(std::string_view /*bytes*/, xml::Fragment& /*fragment*/) {}
};

// Where a row ends: its end tag's name with the ">" (any prefix before it),
// and how many bytes before what a growing piece adds are searched again.
struct RowEnd {
    std::string_view name;
    std::size_t overlap;
};

// Where a piece may end: right after the last end tag named name (any prefix)
// in bytes, or npos.
std::size_t afterLastEndTag(std::string_view bytes, std::string_view name);

// Reads the part that stream unpacks in pieces of about sheetPieceBytes() on
// workers threads besides the unpacking one. True when the whole part was
// read so (counted in sheetsReadInPieces()); false when it must be read again
// in one go, which gives its table or its error: no threads to be had, a cut
// inside markup, a piece that does not fit where the reader gives up, UTF-16,
// damage of any kind. Raises what the reader's apply or readInOrder raises,
// once the threads have ended. Memory: a few pieces per thread.
bool readPartInPieces(ZipPackage::Stream& stream, const char* part, RowEnd rowEnd, int workers,
                      PieceParser& parser);

}  // namespace io::wb
