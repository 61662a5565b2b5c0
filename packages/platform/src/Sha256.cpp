/*
 * Hashes bytes through OpenSSL and can spell the digest as 64 lowercase hex characters; sha256Hex
 * builds on sha256 and throws when it does.
 */
#include "korvane/platform/Sha256.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace korvane::platform {

Sha256Digest sha256(std::string_view bytes)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    Sha256Digest digest{};
    unsigned int length = 0;
    // The steps must run in this order, and the first failure skips the rest.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("SHA-256 could not be computed");
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (auto byte : sha256(bytes)) {
        // High half first: the byte 0x3f becomes "3f".
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

} // namespace korvane::platform
