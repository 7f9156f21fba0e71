#include "game/NoticeBoard.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>

#include "game/AddressText.h"

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 character at the start of `text`, or 0 when it does not start
// with one (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t Utf8CharLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    return length;
}

// `text` as valid UTF-8 of at most `maxBytes` bytes: each byte that begins no valid character
// becomes U+FFFD, and the text ends before the first character that would pass the bound.
std::string BoundedUtf8(std::string_view text, std::size_t maxBytes) {
    std::string result;
    while (!text.empty()) {
        const std::size_t length = Utf8CharLength(text);
        const std::string_view piece = length ? text.substr(0, length) : REPLACEMENT;
        if (result.size() + piece.size() > maxBytes) break;
        result += piece;
        text.remove_prefix(length ? length : 1);
    }
    return result;
}

std::optional<std::int32_t> ReadMid(const Json::Value& value) {
    if (value.isInt()) return value.asInt();
    // A whole number written with a fraction or exponent ("3.0", "3e0") counts as well.
    if (value.isDouble()) {
        const double number = value.asDouble();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    }
    return std::nullopt;
}

// A number of any form as a 64-bit integer: fractions cut off, values past the range held at
// its ends. Anything else is 0.
std::int64_t ReadCtime(const Json::Value& value) {
    if (value.isInt64()) return value.asInt64();
    if (value.isUInt64()) return std::numeric_limits<std::int64_t>::max();
    if (value.isDouble()) {
        const double number = value.asDouble();
        // 2^63 is exact as a double; every double below it converts.
        if (number >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (number <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(number);
    }
    return 0;
}

std::optional<PushNotice> ReadNotice(const Json::Value& element) {
    if (!element.isObject()) return std::nullopt;
    std::optional<std::int32_t> mid = ReadMid(element["mid"]);
    if (!mid) return std::nullopt;
    PushNotice notice;
    notice.mid = *mid;
    const Json::Value& message = element["msg"];
    if (message.isString()) notice.message = BoundedUtf8(message.asString(), NoticeBoard::MAX_MESSAGE_BYTES);
    const Json::Value& link = element["murl"];
    if (link.isString()) {
        std::string text = link.asString();
        if (text.size() <= NoticeBoard::MAX_LINK_BYTES && IsWebAddress(text) && BoundedUtf8(text, text.size()) == text)
            notice.link = std::move(text);
    }
    const Json::Value& color = element["color"];
    if (color.isString()) notice.color = ParseNoticeColor(color.asString());
    notice.ctime = ReadCtime(element["ctime"]);
    return notice;
}

}  // namespace

std::string NoticeBoard::RequestUrl(const std::string& serviceUrl) const {
    // The service has always been sent the time as a 32-bit number: its low 32 bits, signed.
    const std::int64_t ctime = m_notices.empty() ? 0 : m_notices.begin()->second.ctime;
    const auto timeline = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ctime)));
    return serviceUrl + "?timeline=" + std::to_string(timeline);
}

bool NoticeBoard::OnNoticeData(const Json::Value& reply) {
    if (!reply.isArray() || reply.empty()) return false;
    std::map<std::int32_t, PushNotice> notices;
    const Json::ArrayIndex count = std::min<Json::ArrayIndex>(reply.size(), MAX_NOTICES);
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        std::optional<PushNotice> notice = ReadNotice(reply[i]);
        if (notice) notices[notice->mid] = std::move(*notice);
    }
    if (notices.empty()) return false;
    m_notices = std::move(notices);
    m_current.reset();
    return true;
}

bool NoticeBoard::OnNoticeText(std::string_view json) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    try {
        // Nesting past the stack limit is thrown, not reported.
        if (!reader->parse(json.data(), json.data() + json.size(), &value, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;
    }
    return OnNoticeData(value);
}

std::optional<PushNotice> NoticeBoard::ShowNextNotice() {
    if (m_notices.empty()) return std::nullopt;
    auto shown = m_current ? m_notices.find(*m_current) : m_notices.end();
    if (shown == m_notices.end()) shown = m_notices.begin();
    auto next = std::next(shown);
    if (next == m_notices.end()) next = m_notices.begin();
    m_current = next->first;
    return shown->second;
}

std::uint32_t ParseNoticeColor(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    std::uint64_t value = 0;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}
