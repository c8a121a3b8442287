// Encrypted .xls workbooks: a workbook stream whose globals hold a FILEPASS
// record is encrypted with RC4, its key made from a password, or (in older
// files) obfuscated with XOR. Spreadsheet applications write files
// "protected" with the built-in default password (only the sheets are
// locked, the file opens without asking); those are decrypted here. A file
// with a password of its own is refused.
#pragma once

#include <string>
#include <string_view>

namespace io::wb {

// The password spreadsheet applications encrypt with when a workbook is
// protected without a password of its own.
inline constexpr std::u16string_view kDefaultXlsPassword = u"VelvetSweatshop";

// Decrypts a workbook stream whose FILEPASS record (filePass, its data;
// filePassEnd, the stream offset just past it) says RC4 with MD5 keys, RC4
// CryptoAPI (BIFF8) or XOR obfuscation (BIFF5, or BIFF8 so marked), when
// password opens it: returns the stream with every encrypted record's data
// in clear (record headers, BOF, FILEPASS and the sheet offsets of
// BOUNDSHEET are never encrypted). Raises FormatError "the workbook is
// password-protected (encrypted)" when the password does not open it or the
// encryption is of another kind.
std::string decryptXlsStream(std::string_view stream, std::string_view filePass, std::size_t filePassEnd,
                             bool biff8, std::u16string_view password = kDefaultXlsPassword);

}  // namespace io::wb
