#include "online/UpdateSignature.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/Crypto.hpp"
#include "platform/Files.hpp"

#ifndef LUMIVOX_UPDATE_PUBLIC_KEY
#error "the build names the update signing key (LUMIVOX_UPDATE_PUBLIC_KEY)"
#endif

namespace lumivox::online {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string_view trimBlanks(std::string_view text) {
    const std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

ByteView bytesOf(std::string_view text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The 32-byte seed of an Ed25519 private key in the PEM form that OpenSSL and
// the signing tool write: PKCS#8 (RFC 8410) with no attributes or public key.
std::optional<ByteData> ed25519Seed(std::string_view pem) {
    constexpr std::string_view kBegin = "-----BEGIN PRIVATE KEY-----";
    constexpr std::string_view kEnd = "-----END PRIVATE KEY-----";
    const std::size_t begin = pem.find(kBegin);
    const std::size_t end = pem.find(kEnd);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        return std::nullopt;
    std::string body;
    for (char c : pem.substr(begin + kBegin.size(), end - begin - kBegin.size())) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            body += c;
    }
    // SEQUENCE { INTEGER 0, SEQUENCE { OID 1.3.101.112 }, OCTET STRING { OCTET STRING (32) } }
    static constexpr std::uint8_t kPrefix[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                               0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
    std::optional<ByteData> der = decodeBase64(body);
    if (!der || der->size() != sizeof kPrefix + 32 ||
        !std::equal(std::begin(kPrefix), std::end(kPrefix), der->begin()))
        return std::nullopt;
    return ByteData(der->begin() + sizeof kPrefix, der->end());
}

}  // namespace

std::optional<ByteData> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    ByteData bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int s[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            if (c == '=' && last && k >= 2) {
                s[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0 || (s[k] = sextet(c)) < 0)
                return std::nullopt;  // a character after "=", or outside the alphabet
        }
        // Bits that the padding drops must be zero: one spelling for one value.
        if ((padding == 1 && (s[2] & 3) != 0) || (padding == 2 && (s[1] & 15) != 0))
            return std::nullopt;
        const std::uint32_t group =
            (static_cast<std::uint32_t>(s[0]) << 18) | (static_cast<std::uint32_t>(s[1]) << 12) |
            (static_cast<std::uint32_t>(s[2]) << 6) | static_cast<std::uint32_t>(s[3]);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

std::string encodeBase64(ByteView bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (count > 2)
            group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k) {
            text += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

std::optional<Sha256> fileSha256(const std::string& utf8Path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFileForReading(utf8Path),
                                                         std::fclose);
    if (!file)
        return std::nullopt;
    platform::Sha256Hasher hasher;
    std::array<std::uint8_t, 65536> chunk;
    std::size_t read;
    while ((read = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0) {
        if (!hasher.add(ByteView(chunk.data(), read)))
            return std::nullopt;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return hasher.finish();
}

std::string updateMessage(const Sha256& digest, std::string_view baseName,
                          std::string_view version, std::string_view newVersion) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string message = "Lumivox update 2\n";
    for (std::uint8_t byte : digest) {
        message += kHex[byte >> 4];
        message += kHex[byte & 15];
    }
    message += '\n';
    message += baseName;
    message += '\n';
    message += version;
    message += '\n';
    message += newVersion;
    return message;
}

bool verifyUpdate(ByteView publicKey, std::string_view signatureText, const Sha256& digest,
                  std::string_view baseName, std::string_view version,
                  std::string_view newVersion) {
    const std::optional<ByteData> signature = decodeBase64(trimBlanks(signatureText));
    return signature &&
           platform::verifyEd25519(publicKey, *signature,
                                   bytesOf(updateMessage(digest, baseName, version, newVersion)));
}

std::optional<std::string> signUpdate(std::string_view privateKeyPem, const Sha256& digest,
                                      std::string_view baseName, std::string_view version,
                                      std::string_view newVersion) {
    const std::optional<ByteData> seed = ed25519Seed(privateKeyPem);
    const auto signature =
        seed ? platform::signEd25519(
                   *seed, bytesOf(updateMessage(digest, baseName, version, newVersion)))
             : std::nullopt;
    if (!signature)
        return std::nullopt;
    return encodeBase64(*signature);
}

ByteData builtInUpdateKey() {
    return decodeBase64(LUMIVOX_UPDATE_PUBLIC_KEY).value_or(ByteData());
}

}  // namespace lumivox::online
