// Encrypted .xlsx workbooks: the package is kept, encrypted, in the stream
// EncryptedPackage of a compound file, with what opens it in the stream
// EncryptionInfo (ECMA-376 standard encryption: AES with a SHA-1 key, or agile
// encryption: AES with SHA-1 to SHA-512 keys, described in XML). As with .xls
// workbooks, spreadsheet applications write files "protected" with the
// built-in default password that open without asking; those are decrypted
// here. A file with a password of its own is refused.
#pragma once

#include "io/workbook/xls_decrypt.h"

#include <string>
#include <string_view>

namespace io::wb {

// The zip package of an encrypted workbook, when password opens it. Raises
// FormatError "the workbook is password-protected (encrypted)" when the
// password does not open it or the encryption is of a kind not read here
// (another cipher, a certificate instead of a password), and "the file is
// damaged (...)" when the streams are cut short.
std::string decryptOoxmlPackage(std::string_view encryptionInfo, std::string_view encryptedPackage,
                                std::u16string_view password = kDefaultXlsPassword);

}  // namespace io::wb
