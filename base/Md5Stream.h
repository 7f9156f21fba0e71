#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The MD5 of bytes that arrive in pieces, on the machine's fastest implementation (the crypto
// library's). For checking the cache's files, where gigabytes may pass through; CMD5 stays the
// digest of the reports' signatures.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void Update(const void* data, std::size_t length);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of everything given so far, as 32 lowercase hexadecimal digits; the stream then
    // starts again from nothing.
    std::string FinishHex();

private:
    void* m_context;
};
