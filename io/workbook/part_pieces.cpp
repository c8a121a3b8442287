#include "io/workbook/part_pieces.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace io::wb {

namespace {

std::atomic<std::size_t>& pieceBytesSetting()
{
    static std::atomic<std::size_t> bytes{std::size_t{1} << 20};
    return bytes;
}

std::atomic<std::size_t> readInPieces{0};

}  // namespace

std::size_t sheetsReadInPieces() { return readInPieces; }

void setSheetPieceBytes(std::size_t bytes)
{
    pieceBytesSetting() = bytes == 0 ? std::size_t{1} << 20 : bytes;
}

std::size_t sheetPieceBytes() { return pieceBytesSetting(); }

std::size_t afterLastEndTag(std::string_view bytes, std::string_view name)
{
    std::size_t at = bytes.size();
    while (at >= name.size() + 2) {
        const std::size_t found = bytes.rfind(name, at - name.size());
        if (found == std::string_view::npos || found < 2)
            return std::string_view::npos;
        std::size_t k = found;
        if (bytes[k - 1] == ':') {  // a prefix before the colon
            --k;
            while (k > 0 && bytes[k - 1] != '/' && bytes[k - 1] != '<' && bytes[k - 1] != '>'
                   && !xml::isSpace(bytes[k - 1]) && bytes[k - 1] != ':')
                --k;
            if (k == found - 1)
                k = 0;  // no prefix before the colon
        }
        if (k >= 2 && bytes[k - 1] == '/' && bytes[k - 2] == '<')
            return found + name.size();
        at = found + name.size() - 1;
        if (found == 0)
            break;
    }
    return std::string_view::npos;
}

bool readPartInPieces(ZipPackage::Stream& stream, const char* part, RowEnd rowEnd, int workers,
                      PieceParser& parser)
{
    const std::size_t pieceBytes = pieceBytesSetting();
    const std::size_t maxPieceBytes = std::max<std::size_t>(pieceBytes * 16, std::size_t{64} << 20);
    const std::size_t inFlight = static_cast<std::size_t>(workers) + 2;
    // A reader that may parse the pieces itself needs their bytes there; the
    // others' go back to the unpacking thread as soon as they are parsed.
    const bool keepBytes = parser.readsOnInOrder();

    // The workers sum the pieces' bytes; this thread puts the sums together.
    const std::uint32_t expectedCrc = stream.leaveCheckSum();

    std::mutex mutex;
    // Each waits on its own: the workers for pieces, this thread for the
    // next piece parsed, the unpacking thread for room.
    std::condition_variable work, parsed, room;
    std::deque<std::unique_ptr<PartPiece>> pieces;  // pieces[0] is piece number `applied`
    std::size_t applied = 0, produced = 0, nextToParse = 0;
    bool allProduced = false, giveUp = false, stop = false, passOver = false;
    // The storage of pieces done with, for the next ones (fresh pages cost
    // the unpacking thread their faults).
    std::vector<std::string> spare;

    auto producer = [&] {
        try {
            std::string carry;
            bool first = true;
            bool atEnd = false;
            while (!atEnd) {
                std::string bytes;
                {
                    std::lock_guard lock(mutex);
                    if (!spare.empty()) {
                        bytes = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                bytes.assign(carry);
                carry.clear();
                auto readMore = [&](std::size_t want) {
                    while (bytes.size() < want && !atEnd) {
                        const std::size_t at = bytes.size();
                        bytes.resize(want);
                        const std::size_t got = stream.read(bytes.data() + at, want - at);
                        bytes.resize(at + got);
                        if (got == 0)
                            atEnd = true;
                    }
                };
                readMore(pieceBytes);
                if (first) {
                    const auto b0 = bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
                    const auto b1 = bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : 0;
                    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || (b0 == '<' && b1 == 0)
                        || (b0 == 0 && b1 == '<'))
                        throw FormatError("UTF-16");
                    first = false;
                }
                std::size_t cut = atEnd ? bytes.size() : afterLastEndTag(bytes, rowEnd.name);
                while (cut == std::string::npos) {
                    // No row ends in the piece yet: it grows to twice its
                    // size, and only what is new is searched.
                    if (bytes.size() >= maxPieceBytes)
                        throw FormatError("no row ends");
                    const std::size_t searched = bytes.size() > rowEnd.overlap ? bytes.size() - rowEnd.overlap : 0;
                    readMore(std::max(bytes.size() * 2, pieceBytes));
                    if (atEnd) {
                        cut = bytes.size();
                    } else {
                        const std::size_t found =
                            afterLastEndTag(std::string_view(bytes).substr(searched), rowEnd.name);
                        cut = found == std::string::npos ? found : searched + found;
                    }
                }
                carry.assign(bytes, cut, std::string::npos);
                bytes.resize(cut);
                std::unique_ptr<PartPiece> piece = parser.newPiece();
                piece->bytes = std::move(bytes);
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return stop || produced - applied < inFlight; });
                if (stop)
                    return;
                pieces.push_back(std::move(piece));
                ++produced;
                work.notify_one();
            }
            std::lock_guard lock(mutex);
            allProduced = true;
            work.notify_all();
            parsed.notify_all();
        } catch (...) {
            std::lock_guard lock(mutex);
            giveUp = true;
            work.notify_all();
            parsed.notify_all();
        }
    };

    auto worker = [&] {
        for (;;) {
            PartPiece* piece = nullptr;
            std::size_t number = 0;
            bool pass = false;
            {
                std::unique_lock lock(mutex);
                work.wait(lock, [&] { return stop || giveUp || nextToParse < produced || allProduced; });
                if (stop || giveUp || nextToParse >= produced)
                    return;
                number = nextToParse++;
                piece = pieces[number - applied].get();
                pass = passOver;
            }
            if (!pass) {
                try {
                    piece->fragment.atDocumentStart = number == 0;
                    piece->length = piece->bytes.size();
                    piece->crc = static_cast<std::uint32_t>(crc32(
                        0, reinterpret_cast<const Bytef*>(piece->bytes.data()), static_cast<uInt>(piece->bytes.size())));
                    parser.parse(*piece, number);
                } catch (...) {
                    piece->failed = true;
                }
            }
            std::lock_guard lock(mutex);
            if (!keepBytes) {
                if (spare.size() < inFlight)
                    spare.push_back(std::move(piece->bytes));
                std::string().swap(piece->bytes);
            }
            piece->done = true;
            piece->skipped = pass;
            if (number == applied)
                parsed.notify_one();
        }
    };

    std::vector<std::thread> threads;
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            work.notify_all();
            parsed.notify_all();
            room.notify_all();
        }
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    };

    try {
        threads.emplace_back(producer);
        for (int w = 0; w < workers; ++w)
            threads.emplace_back(worker);
    } catch (const std::system_error&) {
        finish();
        return false;  // no threads to be had: read in one go
    }
    auto recycle = [&](PartPiece& piece) {
        if (!keepBytes)
            return;
        std::lock_guard lock(mutex);
        if (spare.size() < inFlight)
            spare.push_back(std::move(piece.bytes));
    };
    bool whole = true;
    try {
        bool inOrder = false;  // this thread parses the pieces itself from here on
        std::vector<std::string> open;  // the elements open where the next piece begins
        std::size_t elements = 0;
        uLong crc = crc32(0, nullptr, 0);
        // The elements a piece closed and left open, checked against those
        // open before it.
        auto nests = [&](const xml::Fragment& f) {
            bool fits = f.complete && f.closedBefore.size() <= open.size()
                && static_cast<long long>(open.size()) + f.deepest < static_cast<long long>(kMaxXmlDepth);
            for (std::size_t k = 0; fits && k < f.closedBefore.size(); ++k)
                fits = f.closedBefore[k] == open[open.size() - 1 - k];
            if (!fits)
                return false;
            open.resize(open.size() - f.closedBefore.size());
            open.insert(open.end(), f.open.begin(), f.open.end());
            elements += f.elements;
            return true;
        };
        for (std::size_t number = 0;; ++number) {
            std::unique_ptr<PartPiece> piece;
            {
                std::unique_lock lock(mutex);
                parsed.wait(lock, [&] {
                    return giveUp || (!pieces.empty() && pieces.front()->done) || (allProduced && applied == produced);
                });
                if (giveUp) {
                    whole = false;
                    break;
                }
                if (pieces.empty())
                    break;  // every piece applied
                piece = std::move(pieces.front());
                pieces.pop_front();
                ++applied;
                room.notify_one();
            }
            if (!inOrder && !piece->skipped && !piece->failed && parser.fits(*piece, number)
                && nests(piece->fragment)) {
                parser.apply(*piece, number);
                crc = crc32_combine(crc, piece->crc, static_cast<z_off_t>(piece->length));
                recycle(*piece);
                continue;
            }
            if (!parser.readsOnInOrder()) {
                whole = false;
                break;
            }
            if (!inOrder) {
                inOrder = true;
                std::lock_guard lock(mutex);
                passOver = true;  // the pieces still to come are parsed here
            }
            xml::Fragment f;
            f.atDocumentStart = number == 0;
            parser.readInOrder(piece->bytes, f);
            if (!nests(f)) {
                whole = false;
                break;
            }
            crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(piece->bytes.data()),
                                           static_cast<uInt>(piece->bytes.size())),
                                static_cast<z_off_t>(piece->bytes.size()));
            recycle(*piece);
        }
        // An incomplete document, or bytes that fail the check sum: reading
        // the part in one go says so.
        if (whole && (!open.empty() || elements == 0 || crc != expectedCrc))
            whole = false;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (whole)
        ++readInPieces;
    return whole;
}

}  // namespace io::wb
