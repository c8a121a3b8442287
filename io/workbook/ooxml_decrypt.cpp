#include "io/workbook/ooxml_decrypt.h"

#include "io/workbook/workbook_reader.h"
#include "io/workbook/xml_scanner.h"

#include <QByteArray>

#include <nettle/cbc.h>
#include <nettle/nettle-meta.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace io::wb {

namespace {

// The stream EncryptedPackage: the package's size in 8 bytes, then its bytes
// encrypted in blocks of 16 (agile encryption: in segments of 4096 bytes,
// each with its own initialisation vector).
constexpr std::size_t kSizeBytes = 8;
constexpr std::size_t kSegment = 4096;
constexpr std::size_t kAesBlock = 16;
// The format allows at most this many rounds of the password hash; more
// would only make a hostile file cost time.
constexpr long long kMaxSpinCount = 10000000;

[[noreturn]] void refused()
{
    throw FormatError("the workbook is password-protected (encrypted)");
}

[[noreturn]] void damaged(const char* what)
{
    throw FormatError(std::string("the file is damaged (") + what + ")");
}

std::uint32_t get32(std::string_view s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint64_t get64(std::string_view s, std::size_t at)
{
    return get32(s, at) | std::uint64_t{get32(s, at + 4)} << 32;
}

std::string le32(std::uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return out;
}

std::string utf16le(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A hash function of Nettle's, by the name agile encryption gives it.
class Hash {
public:
    explicit Hash(const nettle_hash& h)
        : h_(h), context_(h.context_size)
    {
    }
    static const nettle_hash* named(std::string_view name)
    {
        if (name == "SHA1" || name == "SHA-1")
            return &nettle_sha1;
        if (name == "SHA256")
            return &nettle_sha256;
        if (name == "SHA384")
            return &nettle_sha384;
        if (name == "SHA512")
            return &nettle_sha512;
        if (name == "MD5")
            return &nettle_md5;
        return nullptr;
    }

    std::size_t size() const { return h_.digest_size; }

    std::string operator()(std::string_view a, std::string_view b = {})
    {
        h_.init(context_.data());
        h_.update(context_.data(), a.size(), bytes(a));
        h_.update(context_.data(), b.size(), bytes(b));
        std::string out(h_.digest_size, '\0');
        h_.digest(context_.data(), out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
        return out;
    }

    // H(salt, password), then rounds times H(round number, hash).
    std::string iterated(std::string_view salt, std::string_view password, long long rounds)
    {
        std::string hash = (*this)(salt, password);
        std::string in(4 + hash.size(), '\0');
        for (long long i = 0; i < rounds; ++i) {
            for (int k = 0; k < 4; ++k)
                in[static_cast<std::size_t>(k)] = static_cast<char>(static_cast<std::uint32_t>(i) >> (8 * k));
            std::memcpy(in.data() + 4, hash.data(), hash.size());
            h_.init(context_.data());
            h_.update(context_.data(), in.size(), bytes(in));
            h_.digest(context_.data(), hash.size(), reinterpret_cast<std::uint8_t*>(hash.data()));
        }
        return hash;
    }

private:
    const nettle_hash& h_;
    std::vector<std::uint8_t> context_;
};

// AES with a key of 16, 24 or 32 bytes, decrypting in place.
class Aes {
public:
    explicit Aes(std::string_view key)
        : cipher_(key.size() == 16 ? &nettle_aes128 : key.size() == 24 ? &nettle_aes192 : &nettle_aes256),
          context_(cipher_->context_size)
    {
        if (key.size() != 16 && key.size() != 24 && key.size() != 32)
            refused();
        cipher_->set_decrypt_key(context_.data(), bytes(key));
    }
    void ecb(char* data, std::size_t n) const
    {
        auto* p = reinterpret_cast<std::uint8_t*>(data);
        cipher_->decrypt(context_.data(), n, p, p);
    }
    void cbc(char* data, std::size_t n, std::string iv) const
    {
        auto* p = reinterpret_cast<std::uint8_t*>(data);
        cbc_decrypt(context_.data(), cipher_->decrypt, kAesBlock, reinterpret_cast<std::uint8_t*>(iv.data()), n, p, p);
    }
    std::string cbc(std::string_view data, const std::string& iv) const
    {
        if (data.empty() || data.size() % kAesBlock != 0)
            refused();
        std::string out(data);
        cbc(out.data(), out.size(), iv);
        return out;
    }

private:
    const nettle_cipher* cipher_;
    std::vector<std::uint8_t> context_;
};

// A key or an initialisation vector of n bytes from a hash: cut, or padded
// with 0x36.
std::string fitted(std::string bytes, std::size_t n)
{
    bytes.resize(n, '\x36');
    return bytes;
}

// The package's size and its encrypted bytes, in whole blocks.
std::string_view encryptedBytes(std::string_view package, std::uint64_t& size)
{
    if (package.size() < kSizeBytes)
        damaged("the encrypted package is cut short");
    size = get64(package, 0);
    std::string_view data = package.substr(kSizeBytes);
    if (size > data.size())
        damaged("the encrypted package is cut short");
    const std::size_t blocks = (static_cast<std::size_t>(size) + kAesBlock - 1) / kAesBlock * kAesBlock;
    if (blocks > data.size())
        damaged("the encrypted package is cut short");
    return data;
}

// Standard encryption: a binary header naming AES and SHA-1, the key made by
// 50,000 rounds of SHA-1, the package in AES blocks on their own (ECB).
std::string decryptStandard(std::string_view info, std::string_view package, std::u16string_view password)
{
    if (info.size() < 12)
        refused();
    constexpr std::uint32_t kCryptoApi = 0x04, kExternal = 0x10, kAes = 0x20;
    const std::uint32_t flags = get32(info, 4);
    const std::uint32_t headerSize = get32(info, 8);
    const std::size_t header = 12;
    if (headerSize < 32 || headerSize > info.size() - header || !(flags & kCryptoApi) || !(flags & kAes)
        || (flags & kExternal))
        refused();
    const std::uint32_t algorithm = get32(info, header + 8);
    const std::uint32_t hash = get32(info, header + 12);
    const std::uint32_t keyBits = get32(info, header + 16);
    const std::uint32_t expectedBits = algorithm == 0x660F ? 192 : algorithm == 0x6610 ? 256 : 128;
    if ((algorithm != 0 && algorithm != 0x660E && algorithm != 0x660F && algorithm != 0x6610)
        || (hash != 0 && hash != 0x8004) || (keyBits != expectedBits && !(algorithm == 0 && keyBits == 0)))
        refused();
    // The verifier: salt size, salt, encrypted verifier, hash size, encrypted hash.
    const std::size_t at = header + headerSize;
    if (info.size() < at + 4 + 16 + 16 + 4 + 32 || get32(info, at) != 16 || get32(info, at + 36) != 20)
        refused();
    const std::string_view salt = info.substr(at + 4, 16);
    std::string verifier(info.substr(at + 20, 16));
    std::string verifierHash(info.substr(at + 40, 32));

    Hash sha1(nettle_sha1);
    const std::string pass = utf16le(password);
    const std::string h = sha1.iterated(salt, pass, 50000);
    const std::string final = sha1(h, le32(0));
    std::string inner(64, '\x36'), outer(64, '\x5c');
    for (std::size_t i = 0; i < final.size(); ++i) {
        inner[i] = static_cast<char>(inner[i] ^ final[i]);
        outer[i] = static_cast<char>(outer[i] ^ final[i]);
    }
    const std::string key = (sha1(inner) + sha1(outer)).substr(0, (keyBits ? keyBits : 128) / 8);

    const Aes aes(key);
    aes.ecb(verifier.data(), verifier.size());
    aes.ecb(verifierHash.data(), verifierHash.size());
    if (sha1(verifier) != verifierHash.substr(0, 20))
        refused();

    std::uint64_t size = 0;
    const std::string_view data = encryptedBytes(package, size);
    std::string out(data.substr(0, (static_cast<std::size_t>(size) + kAesBlock - 1) / kAesBlock * kAesBlock));
    aes.ecb(out.data(), out.size());
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// What agile encryption's XML says of the package's key (keyData) and of the
// password's key (the password key encryptor's encryptedKey).
struct AgileInfo {
    struct Params {
        long long spinCount = -1, saltSize = -1, blockSize = -1, keyBits = -1, hashSize = -1;
        std::string cipher, chaining, hash;
        QByteArray salt, verifierInput, verifierValue, keyValue;
        bool given = false;
    };
    Params keyData, password;

    // The scanner's handler.
    Params current;
    std::string uri;
    void end_declaration() {}
    void text(std::string_view) {}
    void end(std::string_view, std::string_view) {}
    void attribute(std::string_view, std::string_view name, std::string_view value)
    {
        auto base64 = [&] {
            const auto r = QByteArray::fromBase64Encoding(QByteArray(value.data(), static_cast<qsizetype>(value.size())),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!r)
                refused();
            return *r;
        };
        auto number = [&] {
            long long v = 0;
            for (char c : value) {
                if (c < '0' || c > '9')
                    refused();
                v = v * 10 + (c - '0');
                if (v > kMaxSpinCount)
                    refused();
            }
            return value.empty() ? -1 : v;
        };
        if (name == "uri")
            uri = value;
        else if (name == "spinCount")
            current.spinCount = number();
        else if (name == "saltSize")
            current.saltSize = number();
        else if (name == "blockSize")
            current.blockSize = number();
        else if (name == "keyBits")
            current.keyBits = number();
        else if (name == "hashSize")
            current.hashSize = number();
        else if (name == "cipherAlgorithm")
            current.cipher = value;
        else if (name == "cipherChaining")
            current.chaining = value;
        else if (name == "hashAlgorithm")
            current.hash = value;
        else if (name == "saltValue")
            current.salt = base64();
        else if (name == "encryptedVerifierHashInput")
            current.verifierInput = base64();
        else if (name == "encryptedVerifierHashValue")
            current.verifierValue = base64();
        else if (name == "encryptedKeyValue")
            current.keyValue = base64();
    }
    void start(std::string_view, std::string_view name)
    {
        current.given = true;
        if (name == "keyData" && !keyData.given)
            keyData = current;
        else if (name == "encryptedKey" && uri.ends_with("/keyEncryptor/password") && !password.given)
            password = current;
        current = Params();
    }
};

std::string_view view(const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); }

// Whether params name what is read here: AES in CBC mode, a known hash of
// the size given, a key of 128, 192 or 256 bits.
const nettle_hash* checked(const AgileInfo::Params& p)
{
    const nettle_hash* hash = Hash::named(p.hash);
    if (!p.given || p.cipher != "AES" || p.chaining != "ChainingModeCBC" || p.blockSize != 16 || !hash
        || p.hashSize != static_cast<long long>(hash->digest_size)
        || (p.keyBits != 128 && p.keyBits != 192 && p.keyBits != 256) || p.salt.size() != p.saltSize
        || p.saltSize < 1 || p.saltSize > 64)
        refused();
    return hash;
}

// Agile encryption: the password's key (spinCount rounds of the named hash)
// opens the package's key; the package is in segments of 4096 bytes, each
// in AES-CBC with the hash of the key's salt and the segment's number as
// its initialisation vector.
std::string decryptAgile(std::string_view info, std::string_view package, std::u16string_view password)
{
    AgileInfo agile;
    xml::MemorySource source{info.data() + 8, info.size() - 8};
    parseXml(source, agile, "EncryptionInfo");
    const AgileInfo::Params& p = agile.password;
    const AgileInfo::Params& k = agile.keyData;
    Hash passwordHash(*checked(p));
    Hash keyHash(*checked(k));
    if (p.spinCount < 0)
        refused();

    const std::string h = passwordHash.iterated(view(p.salt), utf16le(password), p.spinCount);
    auto keyFor = [&](const char* blockKey) {
        return fitted(passwordHash(h, std::string_view(blockKey, 8)), static_cast<std::size_t>(p.keyBits / 8));
    };
    const std::string iv = fitted(std::string(view(p.salt)), kAesBlock);
    const std::string input = Aes(keyFor("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79")).cbc(view(p.verifierInput), iv);
    const std::string value = Aes(keyFor("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e")).cbc(view(p.verifierValue), iv);
    if (input.size() < static_cast<std::size_t>(p.saltSize) || value.size() < passwordHash.size()
        || passwordHash(std::string_view(input).substr(0, static_cast<std::size_t>(p.saltSize)))
               != value.substr(0, passwordHash.size()))
        refused();
    std::string secret = Aes(keyFor("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6")).cbc(view(p.keyValue), iv);
    if (secret.size() < static_cast<std::size_t>(k.keyBits / 8))
        refused();
    secret.resize(static_cast<std::size_t>(k.keyBits / 8));

    std::uint64_t size = 0;
    const std::string_view data = encryptedBytes(package, size);
    const Aes aes(secret);
    std::string out(data.substr(0, (static_cast<std::size_t>(size) + kAesBlock - 1) / kAesBlock * kAesBlock));
    for (std::size_t at = 0, segment = 0; at < out.size(); at += kSegment, ++segment) {
        const std::size_t n = std::min(kSegment, out.size() - at);
        aes.cbc(out.data() + at, n, fitted(keyHash(view(k.salt), le32(static_cast<std::uint32_t>(segment))), kAesBlock));
    }
    out.resize(static_cast<std::size_t>(size));
    return out;
}

}  // namespace

std::string decryptOoxmlPackage(std::string_view encryptionInfo, std::string_view encryptedPackage,
                                std::u16string_view password)
{
    if (encryptionInfo.size() < 8)
        refused();
    const unsigned major = static_cast<unsigned char>(encryptionInfo[0]) | static_cast<unsigned char>(encryptionInfo[1]) << 8;
    const unsigned minor = static_cast<unsigned char>(encryptionInfo[2]) | static_cast<unsigned char>(encryptionInfo[3]) << 8;
    if ((major == 2 || major == 3 || major == 4) && minor == 2)
        return decryptStandard(encryptionInfo, encryptedPackage, password);
    if (major == 4 && minor == 4)
        return decryptAgile(encryptionInfo, encryptedPackage, password);
    refused();  // extensible encryption, or unknown
}

}  // namespace io::wb
