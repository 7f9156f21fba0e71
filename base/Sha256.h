#pragma once

#include <optional>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) of `bytes` as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

// `text` as Sha256Hex writes a digest: 64 hexadecimal digits of either case, made lowercase.
// Nothing for any other text.
std::optional<std::string> NormalizeSha256Hex(std::string_view text);
