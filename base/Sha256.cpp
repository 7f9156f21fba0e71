/*
 * Hashes bytes with OpenSSL's one-shot SHA-256, and checks digest text so that it matches
 * Sha256Hex's lowercase output byte for byte.
 */
#include "base/Sha256.h"

#include <openssl/evp.h>

#include "platform/HexText.h"

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // When the digest fails, the result is an empty string rather than partial hex.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr)) return {};
    return platform::HexLower(digest, length);
}

std::optional<std::string> NormalizeSha256Hex(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    std::string digest;
    digest.reserve(64);
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digest += c;
        } else if (c >= 'a' && c <= 'f') {
            digest += c;
        } else if (c >= 'A' && c <= 'F') {
            // Uppercase hexadecimal letters are shifted to lowercase, so "C" becomes "c".
            digest += static_cast<char>(c - 'A' + 'a');
        } else {
            return std::nullopt;
        }
    }
    return digest;
}
