// The compound file container on any bytes: it opens or raises FormatError,
// and any stream it finds has the same bytes however it is looked up.
#include "fuzz_support.h"

#include "io/workbook/compound_file.h"
#include "io/workbook/workbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!io::wb::isCompoundFile(bytes))
        return 0;
    try {
        const io::wb::CompoundFileReader file(bytes);
        for (const std::u16string_view name : {u"Workbook", u"Book", u"EncryptedPackage", u"\u0005SummaryInformation"}) {
            std::string storage;
            const std::optional<std::string_view> stream = file.stream(name, storage);
            FUZZ_CHECK(stream.has_value() == file.hasStream(name));
            if (!stream)
                continue;
            const std::string first(*stream);
            std::u16string upper(name);
            for (char16_t& c : upper)
                if (c >= u'a' && c <= u'z')
                    c = static_cast<char16_t>(c - u'a' + u'A');
            std::string storage2;
            const std::optional<std::string_view> again = file.stream(upper, storage2);
            FUZZ_CHECK(again && *again == first);
        }
    } catch (const io::wb::FormatError&) {
    }
    return 0;
}
