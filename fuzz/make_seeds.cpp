// Makes the seed corpus of the targets whose input is not a whole file: the
// workbook stream of .xls files, the XML parts of .xlsx and .ods files, and
// the columns of numeric text files as doubles for the smoothing target.
// Usage: make_seeds biff|xlsx_parts|ods_parts|smoothing OUTDIR FILE...
// Files that hold nothing of the kind are skipped.
#include "core/numbers.h"
#include "io/ioerror.h"
#include "io/textlines.h"
#include "io/workbook/compound_file.h"
#include "io/workbook/workbook_reader.h"
#include "io/workbook/zip_package.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error, and so ends up among the
// skipped ones.
std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the part's bytes, or an empty string when the package has no such part or it cannot be
// read. The entry is read under the name that find returned, not the one asked for.
std::string part(const io::wb::ZipPackage& zip, const char* name)
{
    std::vector<unsigned char> bytes;
    const std::string stored = zip.find(name);
    if (stored.empty() || !zip.read(stored, bytes))
        return {};
    return std::string(bytes.begin(), bytes.end());
}

// An empty result tells main to skip the file. An unknown kind ends the whole run, since it would
// fail for every file alike.
std::string seed(const std::string& kind, const char* path)
{
    const std::string bytes = readFile(path);
    if (kind == "biff") {
        if (!io::wb::isCompoundFile(bytes))
            return {};
        const io::wb::CompoundFileReader file(bytes);
        std::string storage;
        // Excel 97 and later call the stream Workbook, Excel 5 and 95 call it Book, so the older
        // name is tried second.
        auto stream = file.stream(u"Workbook", storage);
        if (!stream)
            stream = file.stream(u"Book", storage);
        return stream ? std::string(*stream) : std::string();
    }
    if (kind == "xlsx_parts" || kind == "ods_parts") {
        if (!io::wb::isZip(bytes))
            return {};
        const io::wb::ZipPackage zip(path);
        if (kind == "ods_parts") {
            const std::string content = part(zip, "content.xml");
            return content.empty() ? content : content + '\0' + part(zip, "META-INF/manifest.xml");
        }
        const std::string sheet = part(zip, "xl/worksheets/sheet1.xml");
        // The order and the NULs match what the .xlsx parts target splits. Both NULs are written
        // even when a part is missing, so the styles never slip into the place of the shared
        // strings.
        return sheet.empty() ? sheet
                             : sheet + '\0' + part(zip, "xl/sharedStrings.xml") + '\0' + part(zip, "xl/styles.xml");
    }
    if (kind == "smoothing") {
        const io::TextLines lines = io::TextLines::fromBytes(bytes);
        // The two leading bytes of the smoothing target: 7 gives degree 7 % 12 = 7 and lambda
        // 10^(7 - 4) = 1000, and mode 0 makes it take the rest as raw doubles.
        std::string out("\x07", 1);
        out.push_back('\0');
        // Stops at 4000 values, the most the target reads. Lines that are not numbers are left out
        // without a gap, so the values close up.
        for (std::size_t i = 0; i < lines.size() && out.size() < 2 + 8 * 4000; ++i)
            if (const auto v = core::parseNumber(lines[i]))
                out.append(reinterpret_cast<const char*>(&*v), sizeof(double));
        // Two bytes are the header alone: no number was found.
        return out.size() > 2 ? out : std::string();
    }
    std::fprintf(stderr, "make_seeds: unknown kind %s\n", kind.c_str());
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_seeds biff|xlsx_parts|ods_parts|smoothing OUTDIR FILE...\n");
        return 2;
    }
    const std::string kind = argv[1];
    int made = 0;
    for (int i = 3; i < argc; ++i) {
        std::string bytes;
        try {
            bytes = seed(kind, argv[i]);
        } catch (const std::exception&) {
            continue;  // a damaged file holds nothing to seed with
        }
        if (bytes.empty())
            continue;
        const char* base = std::strrchr(argv[i], '/');
        // The kind is added to the full base name: data/a.xls with biff becomes OUTDIR/a.xls.biff.
        const std::string out = std::string(argv[2]) + "/" + (base ? base + 1 : argv[i]) + "." + kind;
        std::ofstream(out, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ++made;
    }
    std::printf("make_seeds %s: %d seeds\n", kind.c_str(), made);
    return 0;
}
