// Text lines and encodings: any bytes decode to valid UTF-8 (except after a
// UTF-8 byte-order mark, which is taken at its word), and the lines hold no
// line break and account for every byte of the decoded text.
#include "fuzz_support.h"

#include "io/textlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool utf8Bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    io::TextLines lines;
    try {
        lines = io::TextLines::fromBytes(bytes, QStringLiteral("fuzz.txt"));
    } catch (const io::IoError&) {
        return 0;  // a line over 16 MiB: refused with a message
    }
    const std::string text = io::decodeText(bytes);
    FUZZ_CHECK(lines.textBytes() == text.size());
    if (!utf8Bom)
        FUZZ_CHECK(fuzz::isUtf8(text));

    // Each line is the text between two line breaks (CR LF, CR or LF), in order.
    std::size_t at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
        FUZZ_CHECK(text.compare(at, line.size(), line) == 0);
        at += line.size();
        if (at < text.size()) {
            const bool crlf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
            FUZZ_CHECK(text[at] == '\r' || text[at] == '\n');
            at += crlf ? 2 : 1;
        }
    }
    FUZZ_CHECK(at == text.size());
    FUZZ_CHECK(text.empty() == lines.empty());
    return 0;
}
