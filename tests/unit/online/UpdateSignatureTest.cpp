// The update signature, on both builds: each build's cryptography library
// (OpenSSL on Linux, libgcrypt on Windows) must accept exactly the signatures
// the other makes and refuse every altered one.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "online/UpdateSignature.hpp"
#include "platform/Crypto.hpp"
#include "tests/support/TestSupport.hpp"

namespace lumivox::online {
namespace {

ByteData fromHex(std::string_view hex) {
    ByteData bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

TEST(Base64, RoundTripsAndRefusesAnythingElse) {
    const ByteData bytes = {0, 1, 2, 250, 251, 252, 253};
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const ByteView part(bytes.data(), n);
        const std::string text = encodeBase64(part);
        EXPECT_EQ(decodeBase64(text), ByteData(part.begin(), part.end())) << text;
    }
    EXPECT_EQ(encodeBase64(ByteView(reinterpret_cast<const std::uint8_t*>("foobar"), 6)),
              "Zm9vYmFy");
    for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm 9v", "Zm9v\n", "Zm9-", "Zm9=", "Zh=="}) {
        EXPECT_FALSE(decodeBase64(bad)) << bad;
    }
}

// RFC 8032's Ed25519 test vectors 1 to 3: the same signatures from either library.
TEST(Ed25519, MakesAndChecksTheStandardVectors) {
    struct Vector {
        const char* seed;
        const char* publicKey;
        const char* message;
        const char* signature;
    };
    const Vector vectors[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
         "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
         "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
         "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.publicKey);
        const ByteData seed = fromHex(v.seed), key = fromHex(v.publicKey);
        const ByteData message = fromHex(v.message), expected = fromHex(v.signature);
        const auto made = platform::signEd25519(seed, message);
        ASSERT_TRUE(made);
        EXPECT_EQ(ByteData(made->begin(), made->end()), expected);
        EXPECT_TRUE(platform::verifyEd25519(key, expected, message));
    }
    // SHA-256 of "abc" (FIPS 180-2).
    platform::Sha256Hasher hasher;
    ASSERT_TRUE(hasher.add(ByteView(reinterpret_cast<const std::uint8_t*>("ab"), 2)));
    ASSERT_TRUE(hasher.add(ByteView(reinterpret_cast<const std::uint8_t*>("c"), 1)));
    const auto digest = hasher.finish();
    ASSERT_TRUE(digest);
    EXPECT_EQ(ByteData(digest->begin(), digest->end()),
              fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

class Signature : public ::testing::Test {
  protected:
    Signature() {
        std::ifstream in(LUMIVOX_DEVELOPMENT_KEY_FILE, std::ios::binary);
        pem.assign(std::istreambuf_iterator<char>(in), {});
        std::ofstream(dir / "build", std::ios::binary) << "the new build\n";
        digest = *fileSha256((dir / "build").string());
    }
    testing::TempDir dir;
    std::string pem;
    Sha256 digest{};
};

TEST_F(Signature, BindsTheBytesTheNameAndBothVersions) {
    const auto made = signUpdate(pem, digest, "New", "1", "2");
    ASSERT_TRUE(made);
    const ByteData key = builtInUpdateKey();  // the development key in this build
    ASSERT_EQ(key.size(), 32u);
    const ByteData raw = *decodeBase64(*made);

    // One altered part each: the signature's bytes, the key, or what was signed.
    const auto flipped = [&](std::size_t at) {
        ByteData bytes = raw;
        bytes[at] ^= 0x01;
        return encodeBase64(bytes);
    };
    // S + L, the group order added to the signature's second half: the same
    // point on the curve, but no canonical signature (RFC 8032 refuses S >= L).
    const auto plusOrder = [&] {
        static constexpr std::uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                    0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                    0,    0,    0,    0,    0,    0,    0,    0,
                                                    0,    0,    0,    0,    0,    0,    0,    0x10};
        ByteData bytes = raw;
        unsigned carry = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            const unsigned sum = bytes[32 + i] + kOrder[i] + carry;
            bytes[32 + i] = static_cast<std::uint8_t>(sum);
            carry = sum >> 8;
        }
        return encodeBase64(bytes);
    };
    ByteData otherKey = key;
    otherKey[0] ^= 1;
    Sha256 otherBytes = digest;
    otherBytes[31] ^= 0x80;
    ByteData longer = raw;
    longer.push_back(0);

    struct Case {
        const char* what;
        std::string signature;
        ByteData key;
        Sha256 digest;
        std::string name, version;
        bool good;
        std::string newVersion = "2";
    };
    const Case cases[] = {
        {"as signed", *made, key, digest, "New", "1", true},
        {"with a trailing line break", *made + "\r\n", key, digest, "New", "1", true},
        {"first byte of R flipped", flipped(0), key, digest, "New", "1", false},
        {"last byte of S flipped", flipped(63), key, digest, "New", "1", false},
        {"S plus the group order", plusOrder(), key, digest, "New", "1", false},
        {"another key", *made, otherKey, digest, "New", "1", false},
        {"a key cut short", *made, ByteData(key.begin(), key.end() - 1), digest, "New", "1", false},
        {"other bytes", *made, key, otherBytes, "New", "1", false},
        {"another name", *made, key, digest, "Other", "1", false},
        {"another version", *made, key, digest, "New", "2", false},
        {"another new version", *made, key, digest, "New", "1", false, "3"},
        {"cut to 63 bytes", encodeBase64(ByteView(raw.data(), 63)), key, digest, "New", "1", false},
        {"cut inside the text", made->substr(0, 44), key, digest, "New", "1", false},
        {"a byte too many", encodeBase64(longer), key, digest, "New", "1", false},
        {"empty", "", key, digest, "New", "1", false},
        {"not base64", "not base64!", key, digest, "New", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verifyUpdate(c.key, c.signature, c.digest, c.name, c.version, c.newVersion), c.good) << c.what;
    }
}

TEST_F(Signature, OnlyAnEd25519PrivateKeySigns) {
    std::string crlf;  // the same key with Windows line ends
    for (char c : pem) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    EXPECT_EQ(signUpdate(crlf, digest, "New", "1", "2"), signUpdate(pem, digest, "New", "1", "2"));
    const std::string rsaStart =
        "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n"
        "-----END PRIVATE KEY-----\n";
    std::string cut = pem;
    cut.erase(cut.find("-----END"));
    for (const std::string& bad : {std::string("no key"), std::string(), rsaStart, cut}) {
        EXPECT_FALSE(signUpdate(bad, digest, "New", "1", "2")) << bad;
    }
    EXPECT_FALSE(fileSha256((dir / "missing").string()));
}

}  // namespace
}  // namespace lumivox::online
