#include "io/workbook/xls_decrypt.h"

#include "io/workbook/workbook_reader.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace io::wb {

namespace {

constexpr std::size_t kBlock = 1024;  // the key changes every 1024 bytes of the stream

[[noreturn]] void refused()
{
    throw FormatError("the workbook is password-protected (encrypted)");
}

std::uint16_t get16(std::string_view s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(get16(s, at)) | static_cast<std::uint32_t>(get16(s, at + 2)) << 16;
}

const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::string utf16le(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The two kinds of RC4 a BIFF8 FILEPASS record names, with what makes the
// key of each 1024-byte block.
class Rc4Key {
public:
    // Reads the FILEPASS data; refuses other kinds of encryption.
    Rc4Key(std::string_view filePass, std::u16string_view password)
    {
        if (filePass.size() < 6 || get16(filePass, 0) != 1)
            refused();  // unknown
        const std::uint16_t major = get16(filePass, 2);
        const std::uint16_t minor = get16(filePass, 4);
        const std::string pass = utf16le(password);
        if (major == 1 && minor == 1) {
            // RC4 with MD5 keys: salt, encrypted verifier, its encrypted MD5.
            if (filePass.size() < 6 + 48)
                refused();
            cryptoApi_ = false;
            const std::string_view salt = filePass.substr(6, 16);
            verifier_ = filePass.substr(22, 16);
            verifierHash_ = filePass.substr(38, 16);
            std::uint8_t h0[MD5_DIGEST_SIZE];
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, pass.size(), bytes(pass));
            md5_digest(&md5, sizeof h0, h0);
            md5_init(&md5);
            for (int i = 0; i < 16; ++i) {
                md5_update(&md5, 5, h0);
                md5_update(&md5, salt.size(), bytes(salt));
            }
            md5_digest(&md5, MD5_DIGEST_SIZE, base_.data());
            baseSize_ = 5;
            keySize_ = 16;
            return;
        }
        if ((major == 2 || major == 3 || major == 4) && minor == 2) {
            // RC4 CryptoAPI: flags, header size, header, then the verifier
            // (salt size, salt, encrypted verifier, hash size, its hash).
            if (filePass.size() < 14)
                refused();
            const std::uint32_t headerSize = get32(filePass, 10);
            const std::size_t header = 14;
            if (headerSize < 32 || headerSize > filePass.size() - header)
                refused();
            const std::uint32_t algorithm = get32(filePass, header + 8);
            const std::uint32_t hash = get32(filePass, header + 12);
            std::uint32_t keyBits = get32(filePass, header + 16);
            if (keyBits == 0)
                keyBits = 40;
            if ((algorithm != 0 && algorithm != 0x6801) || (hash != 0 && hash != 0x8004) || keyBits < 40
                || keyBits > 128 || keyBits % 8 != 0)
                refused();
            std::size_t at = header + headerSize;
            if (filePass.size() < at + 4 + 16 + 16 + 4 + 20 || get32(filePass, at) != 16)
                refused();
            const std::string_view salt = filePass.substr(at + 4, 16);
            verifier_ = filePass.substr(at + 20, 16);
            if (get32(filePass, at + 36) != SHA1_DIGEST_SIZE)
                refused();
            verifierHash_ = filePass.substr(at + 40, SHA1_DIGEST_SIZE);
            cryptoApi_ = true;
            sha1_ctx sha;
            sha1_init(&sha);
            sha1_update(&sha, salt.size(), bytes(salt));
            sha1_update(&sha, pass.size(), bytes(pass));
            sha1_digest(&sha, SHA1_DIGEST_SIZE, base_.data());
            baseSize_ = SHA1_DIGEST_SIZE;
            // A 40-bit key is used as 128 bits, the rest zeros.
            keySize_ = keyBits / 8;
            padTo16_ = keyBits == 40;
            return;
        }
        refused();
    }

    // The cipher for block number block, at its start.
    void start(arcfour_ctx& ctx, std::uint32_t block) const
    {
        std::array<std::uint8_t, 64> in{};
        std::memcpy(in.data(), base_.data(), baseSize_);
        put32(in.data() + baseSize_, block);
        std::array<std::uint8_t, 20> digest{};
        if (cryptoApi_) {
            sha1_ctx sha;
            sha1_init(&sha);
            sha1_update(&sha, baseSize_ + 4, in.data());
            sha1_digest(&sha, SHA1_DIGEST_SIZE, digest.data());
        } else {
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, baseSize_ + 4, in.data());
            md5_digest(&md5, MD5_DIGEST_SIZE, digest.data());
        }
        std::array<std::uint8_t, 20> key{};
        std::memcpy(key.data(), digest.data(), keySize_);
        arcfour_set_key(&ctx, padTo16_ ? 16 : keySize_, key.data());
    }

    // Whether the password is the one the file was encrypted with: the
    // decrypted verifier's hash is the decrypted hash.
    bool opens() const
    {
        arcfour_ctx ctx;
        start(ctx, 0);
        std::uint8_t verifier[16];
        std::uint8_t expected[20];
        arcfour_crypt(&ctx, sizeof verifier, verifier, bytes(verifier_));
        arcfour_crypt(&ctx, verifierHash_.size(), expected, bytes(verifierHash_));
        std::uint8_t actual[20];
        if (cryptoApi_) {
            sha1_ctx sha;
            sha1_init(&sha);
            sha1_update(&sha, sizeof verifier, verifier);
            sha1_digest(&sha, SHA1_DIGEST_SIZE, actual);
        } else {
            md5_ctx md5;
            md5_init(&md5);
            md5_update(&md5, sizeof verifier, verifier);
            md5_digest(&md5, MD5_DIGEST_SIZE, actual);
        }
        return std::memcmp(actual, expected, verifierHash_.size()) == 0;
    }

private:
    bool cryptoApi_ = false;
    std::array<std::uint8_t, 20> base_{};  // MD5: the first 5 bytes count
    std::size_t baseSize_ = 0;
    std::size_t keySize_ = 16;
    bool padTo16_ = false;
    std::string_view verifier_;
    std::string_view verifierHash_;
};

// Records whose data is never encrypted: BOF, FILEPASS, USREXCL, FILELOCK,
// INTERFACEHDR, RRDINFO, RRDHEAD.
bool inClear(std::uint16_t type)
{
    switch (type) {
    case 0x0809: case 0x002F: case 0x0194: case 0x0195: case 0x00E1: case 0x0196: case 0x0138:
        return true;
    default:
        return false;
    }
}

// Which bytes are encrypted: the data of the records after FILEPASS, but
// those of the kinds kept in clear and the sheet offsets of BOUNDSHEET. Each
// run is its begin and end, and the record's data size.
struct Run {
    std::size_t begin, end, recordSize;
};

std::vector<Run> encryptedRuns(std::string_view stream, std::size_t filePassEnd)
{
    std::vector<Run> runs;
    for (std::size_t pos = filePassEnd; pos + 4 <= stream.size();) {
        const std::uint16_t type = get16(stream, pos);
        const std::size_t length = get16(stream, pos + 2);
        const std::size_t begin = pos + 4 + (type == 0x0085 ? 4 : 0);
        const std::size_t end = std::min(pos + 4 + length, stream.size());
        if (!inClear(type) && begin < end)
            runs.push_back({begin, end, length});
        pos += 4 + length;
    }
    return runs;
}

// The XOR obfuscation of the first versions with encryption (BIFF5, and
// BIFF8 files written so): a 16-bit key and a 16-bit verifier made from the
// password's 8-bit characters (at most 15); each byte of a record's data is
// XORed with one of 16 bytes made from the password and the key, then
// rotated by 5 bits. The byte used is the byte's stream offset plus its
// record's size, modulo 16.
class XorObfuscation {
public:
    XorObfuscation(std::uint16_t key, std::uint16_t verifier, std::u16string_view password)
    {
        for (char16_t c : password.substr(0, 15))
            password_.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (password_.empty() || keyOf(password_) != key || verifierOf(password_) != verifier)
            refused();
        static constexpr std::uint8_t kPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                                  0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            const std::uint8_t p = i < password_.size() ? password_[i] : kPad[i - password_.size()];
            bytes_[i] = ror(static_cast<std::uint8_t>(p ^ ((i & 1) ? key >> 8 : key & 0xFF)), 1);
        }
    }

    void decode(char* data, std::size_t n, std::size_t index) const
    {
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(data[i]) ^ bytes_[(index + i) % 16]);
            data[i] = static_cast<char>(ror(b, 5));
        }
    }

private:
    static std::uint8_t ror(std::uint8_t b, int n) { return static_cast<std::uint8_t>(b >> n | b << (8 - n)); }

    // The key: the characters' 7 low bits select steps of a 16-bit
    // feedback shift register (polynomial 0x1021) run from the last character.
    static std::uint16_t keyOf(const std::vector<std::uint8_t>& password)
    {
        auto step = [](std::uint16_t v) {
            return static_cast<std::uint16_t>((v & 0x8000) ? (v << 1 ^ 0x1021) : v << 1);
        };
        std::uint16_t key = 0, base = 0x8000, end = 0xFFFF;
        for (auto c = password.rbegin(); c != password.rend(); ++c) {
            std::uint8_t bits = *c & 0x7F;
            for (int bit = 0; bit < 8; ++bit, bits >>= 1) {
                base = step(base);
                if (bits & 1)
                    key ^= base;
                end = step(end);
            }
        }
        return key ^ end;
    }

    static std::uint16_t verifierOf(const std::vector<std::uint8_t>& password)
    {
        std::uint16_t v = 0;
        auto fold = [&v](std::uint8_t b) {
            v = static_cast<std::uint16_t>(((v >> 14) & 1) | ((v << 1) & 0x7FFF));
            v ^= b;
        };
        for (auto c = password.rbegin(); c != password.rend(); ++c)
            fold(*c);
        fold(static_cast<std::uint8_t>(password.size()));
        return v ^ 0xCE4B;
    }

    std::vector<std::uint8_t> password_;
    std::array<std::uint8_t, 16> bytes_{};
};

std::string decodeXor(std::string_view stream, std::string_view keyAndVerifier, std::size_t filePassEnd,
                      std::u16string_view password)
{
    if (keyAndVerifier.size() < 4)
        refused();
    const XorObfuscation xorBytes(get16(keyAndVerifier, 0), get16(keyAndVerifier, 2), password);
    std::string out(stream);
    for (const Run& run : encryptedRuns(stream, filePassEnd))
        xorBytes.decode(out.data() + run.begin, run.end - run.begin, run.begin + run.recordSize);
    return out;
}

}  // namespace

std::string decryptXlsStream(std::string_view stream, std::string_view filePass, std::size_t filePassEnd,
                             bool biff8, std::u16string_view password)
{
    if (!biff8)
        return decodeXor(stream, filePass, filePassEnd, password);
    if (filePass.size() >= 2 && get16(filePass, 0) == 0)
        return decodeXor(stream, filePass.substr(2), filePassEnd, password);
    const Rc4Key key(filePass, password);
    if (!key.opens())
        refused();

    std::vector<std::pair<std::size_t, std::size_t>> runs;  // begin, end
    for (const Run& run : encryptedRuns(stream, filePassEnd))
        runs.emplace_back(run.begin, run.end);

    std::string out(stream);
    arcfour_ctx ctx;
    std::uint8_t pad[kBlock] = {};
    std::size_t block = static_cast<std::size_t>(-1);
    std::size_t at = 0;  // where the cipher of the current block stands
    for (const auto& [begin, end] : runs) {
        for (std::size_t pos = begin; pos < end;) {
            const std::size_t b = pos / kBlock;
            if (b != block) {
                block = b;
                key.start(ctx, static_cast<std::uint32_t>(b));
                at = b * kBlock;
            }
            if (pos > at) {  // the key stream runs over the bytes in clear too
                const std::size_t skip = pos - at;
                arcfour_crypt(&ctx, skip, pad, pad);
                at = pos;
            }
            const std::size_t n = std::min(end, (b + 1) * kBlock) - pos;
            auto* p = reinterpret_cast<std::uint8_t*>(out.data() + pos);
            arcfour_crypt(&ctx, n, p, p);
            pos += n;
            at = pos;
        }
    }
    return out;
}

}  // namespace io::wb
