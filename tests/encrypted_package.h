// Encrypted .xlsx workbooks made from a zip package, as the published format
// describes them (ECMA-376 standard and agile encryption), for the tests and
// the fuzz target of the encrypted packages: a compound file holding the
// streams EncryptionInfo and EncryptedPackage. Made with Nettle, like the
// reader, but written from the format's description step by step.
#pragma once

#include <QByteArray>

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/nettle-meta.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace encrypted {

inline void put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
}

inline void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

inline std::string utf16le(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        put16(out, c);
    return out;
}

inline std::string hash(const nettle_hash& h, std::string_view a, std::string_view b = {})
{
    std::vector<std::uint8_t> ctx(h.context_size);
    h.init(ctx.data());
    h.update(ctx.data(), a.size(), reinterpret_cast<const std::uint8_t*>(a.data()));
    h.update(ctx.data(), b.size(), reinterpret_cast<const std::uint8_t*>(b.data()));
    std::string out(h.digest_size, '\0');
    h.digest(ctx.data(), out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

// H(salt + password), then for i from 0 to rounds - 1: H(i + hash).
inline std::string spun(const nettle_hash& h, std::string_view salt, std::string_view password, unsigned rounds)
{
    std::string x = hash(h, salt, password);
    for (unsigned i = 0; i < rounds; ++i) {
        std::string n;
        put32(n, i);
        x = hash(h, n, x);
    }
    return x;
}

inline const nettle_cipher& aes(std::size_t keyBytes)
{
    return keyBytes == 16 ? nettle_aes128 : keyBytes == 24 ? nettle_aes192 : nettle_aes256;
}

// Pads data with zeros to whole blocks and encrypts it, in CBC mode with iv,
// or each block on its own (ECB) when iv is empty.
inline std::string aesEncrypt(const std::string& key, std::string data, std::string iv = {})
{
    data.resize((data.size() + 15) / 16 * 16, '\0');
    const nettle_cipher& c = aes(key.size());
    std::vector<std::uint8_t> ctx(c.context_size);
    c.set_encrypt_key(ctx.data(), reinterpret_cast<const std::uint8_t*>(key.data()));
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    if (iv.empty())
        c.encrypt(ctx.data(), data.size(), p, p);
    else
        cbc_encrypt(ctx.data(), c.encrypt, 16, reinterpret_cast<std::uint8_t*>(iv.data()), data.size(), p, p);
    return data;
}

inline std::string fit(std::string bytes, std::size_t n)
{
    bytes.resize(n, '\x36');
    return bytes;
}

// A compound file (version 3, 512-byte sectors, every stream in ordinary
// sectors: the header sets no size below which streams go to small sectors)
// holding the streams given, in the root storage.
inline std::string compoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams)
{
    constexpr std::size_t kSector = 512;
    std::string body;
    std::vector<std::uint32_t> fat;
    std::vector<std::pair<std::uint32_t, std::size_t>> placed;  // first sector, size
    auto chain = [&](const std::string& bytes) {
        const std::uint32_t first = static_cast<std::uint32_t>(fat.size());
        const std::size_t sectors = (bytes.size() + kSector - 1) / kSector;
        for (std::size_t i = 0; i < sectors; ++i)
            fat.push_back(i + 1 < sectors ? first + static_cast<std::uint32_t>(i) + 1 : 0xFFFFFFFEu);
        body += bytes;
        body.resize(fat.size() * kSector, '\0');
        return sectors ? first : 0xFFFFFFFEu;
    };
    for (const auto& s : streams)
        placed.emplace_back(chain(s.second), s.second.size());
    std::string dir;
    auto entry = [&](std::u16string_view name, unsigned type, std::uint32_t left, std::uint32_t right,
                     std::uint32_t child, std::uint32_t start, std::size_t size) {
        std::string e = utf16le(name);
        e.resize(64, '\0');
        put16(e, name.empty() ? 0 : static_cast<unsigned>(2 * (name.size() + 1)));
        e.push_back(static_cast<char>(type));
        e.push_back(1);
        put32(e, left);
        put32(e, right);
        put32(e, child);
        e.resize(116, '\0');
        put32(e, start);
        put32(e, static_cast<std::uint32_t>(size));
        put32(e, 0);
        dir += e;
    };
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The members form a chain of right siblings below the root.
    entry(u"Root Entry", 5, kNone, kNone, streams.empty() ? kNone : 1, 0xFFFFFFFEu, 0);
    for (std::size_t i = 0; i < streams.size(); ++i)
        entry(streams[i].first, 2, kNone, i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kNone, kNone,
              placed[i].first, placed[i].second);
    while (dir.size() % kSector)
        entry(u"", 0, kNone, kNone, kNone, 0, 0);
    const std::uint32_t dirStart = chain(dir);
    // The allocation table's own sectors, at the end (at most 109 of them).
    std::size_t fatSectors = 1;
    while ((fat.size() + fatSectors) > fatSectors * (kSector / 4))
        ++fatSectors;
    const std::uint32_t fatStart = static_cast<std::uint32_t>(fat.size());
    for (std::size_t i = 0; i < fatSectors; ++i)
        fat.push_back(0xFFFFFFFDu);
    fat.resize(fatSectors * (kSector / 4), 0xFFFFFFFFu);
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.resize(24, '\0');
    for (unsigned v : {0x3Eu, 3u, 0xFFFEu, 9u, 6u})
        put16(header, v);
    header.resize(44, '\0');
    for (std::uint32_t v : {static_cast<std::uint32_t>(fatSectors), dirStart, 0u, 0u, 0xFFFFFFFEu, 0u, 0xFFFFFFFEu, 0u})
        put32(header, v);
    for (std::size_t i = 0; i < 109; ++i)
        put32(header, i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : kNone);
    std::string out = header + body;
    for (std::uint32_t v : fat)
        put32(out, v);
    return out;
}

// The package's size in 8 bytes, then its encrypted bytes.
inline std::string sizePrefix(std::size_t size)
{
    std::string s;
    put32(s, static_cast<std::uint32_t>(size));
    put32(s, 0);
    return s;
}

struct Streams {
    std::string info;     // EncryptionInfo
    std::string package;  // EncryptedPackage
    std::string file() const { return compoundFile({{u"EncryptionInfo", info}, {u"EncryptedPackage", package}}); }
};

// Agile encryption: hashName ("SHA1", "SHA256", "SHA384", "SHA512") for the
// keys and the initialisation vectors, AES with keyBits, spinCount rounds.
inline Streams agileStreams(const std::string& package, std::u16string_view password, const char* hashName,
                            const nettle_hash& h, unsigned keyBits, unsigned spinCount)
{
    const std::size_t keyBytes = keyBits / 8;
    const std::string keySalt = "0123456789abcdef";
    const std::string passwordSalt = "fedcba9876543210";
    const std::string secret = fit(hash(h, "the package's key"), keyBytes);
    const std::string verifierInput = "a verifier input";

    const std::string x = spun(h, passwordSalt, utf16le(password), spinCount);
    auto keyFor = [&](const char* block) { return fit(hash(h, x, std::string_view(block, 8)), keyBytes); };
    const std::string iv = fit(passwordSalt, 16);
    const std::string encryptedInput = aesEncrypt(keyFor("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79"), verifierInput, iv);
    const std::string encryptedValue =
        aesEncrypt(keyFor("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e"), hash(h, verifierInput), iv);
    const std::string encryptedKey = aesEncrypt(keyFor("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6"), secret, iv);

    std::string data = sizePrefix(package.size());
    for (std::size_t at = 0, segment = 0; at < package.size(); at += 4096, ++segment) {
        std::string n;
        put32(n, static_cast<std::uint32_t>(segment));
        data += aesEncrypt(secret, package.substr(at, 4096), fit(hash(h, keySalt, n), 16));
    }

    auto b64 = [](const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())).toBase64().toStdString(); };
    const std::string params = " blockSize=\"16\" keyBits=\"" + std::to_string(keyBits) + "\" hashSize=\""
                             + std::to_string(h.digest_size) + "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\""
                             + " hashAlgorithm=\"" + hashName + "\" saltSize=\"16\"";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<keyData" + params + " saltValue=\"" + b64(keySalt) + "\"/>"
        "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"" + std::to_string(spinCount) + "\"" + params + " saltValue=\"" + b64(passwordSalt)
        + "\" encryptedVerifierHashInput=\"" + b64(encryptedInput) + "\" encryptedVerifierHashValue=\""
        + b64(encryptedValue) + "\" encryptedKeyValue=\"" + b64(encryptedKey)
        + "\"/></keyEncryptor></keyEncryptors></encryption>";
    std::string info;
    put16(info, 4);
    put16(info, 4);
    put32(info, 0x40);
    info += xml;
    return {info, data};
}

inline std::string agileWorkbook(const std::string& package, std::u16string_view password, const char* hashName,
                                 const nettle_hash& h, unsigned keyBits, unsigned spinCount)
{
    return agileStreams(package, password, hashName, h, keyBits, spinCount).file();
}

// Standard encryption: AES with keyBits, the key from 50,000 rounds of SHA-1.
inline std::string standardWorkbook(const std::string& package, std::u16string_view password, unsigned keyBits)
{
    const std::string salt = "0123456789abcdef";
    const std::string x = hash(nettle_sha1, spun(nettle_sha1, salt, utf16le(password), 50000), std::string(4, '\0'));
    std::string inner(64, '\x36'), outer(64, '\x5c');
    for (std::size_t i = 0; i < x.size(); ++i) {
        inner[i] = static_cast<char>(inner[i] ^ x[i]);
        outer[i] = static_cast<char>(outer[i] ^ x[i]);
    }
    const std::string key = (hash(nettle_sha1, inner) + hash(nettle_sha1, outer)).substr(0, keyBits / 8);
    const std::string verifier = "a verifier 16 by";

    std::string header;
    const std::uint32_t algorithm = keyBits == 128 ? 0x660E : keyBits == 192 ? 0x660F : 0x6610;
    for (std::uint32_t v : {0x24u, 0u, algorithm, 0x8004u, keyBits, 0x18u, 0u, 0u})
        put32(header, v);
    header += utf16le(u"a provider");
    put16(header, 0);
    std::string info;
    put16(info, 3);
    put16(info, 2);
    put32(info, 0x24);
    put32(info, static_cast<std::uint32_t>(header.size()));
    info += header;
    put32(info, 16);
    info += salt;
    info += aesEncrypt(key, verifier);
    put32(info, 20);
    info += aesEncrypt(key, hash(nettle_sha1, verifier));
    const std::string data = sizePrefix(package.size()) + aesEncrypt(key, package);
    return compoundFile({{u"EncryptionInfo", info}, {u"EncryptedPackage", data}});
}

}  // namespace encrypted
