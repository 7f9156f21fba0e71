/*
 * Wraps one OpenSSL digest context as an MD5 stream: the constructor creates and initializes it,
 * Update feeds bytes, FinishHex finalizes it, and the destructor frees it.
 */
#include "base/Md5Stream.h"

#include <openssl/evp.h>

#include "platform/HexText.h"

namespace {

EVP_MD_CTX* Context(void* context) { return static_cast<EVP_MD_CTX*>(context); }

}  // namespace

Md5Stream::Md5Stream() : m_context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(Context(m_context), EVP_md5(), nullptr); }

Md5Stream::~Md5Stream() { EVP_MD_CTX_free(Context(m_context)); }

void Md5Stream::Update(const void* data, std::size_t length) {
    if (length > 0) EVP_DigestUpdate(Context(m_context), data, length);
}

std::string Md5Stream::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(Context(m_context), digest, &length);
    // The context is started again right away, so the same object can hash the next input.
    EVP_DigestInit_ex(Context(m_context), EVP_md5(), nullptr);
    return platform::HexLower(digest, length);
}
