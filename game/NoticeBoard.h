#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// One pushed notice as the ticker shows it.
struct PushNotice {
    std::string message;        // UTF-8
    std::string link;           // an http or https address, or empty (no link)
    std::uint32_t color { 0 };  // a platform colour value (red in the low byte); 0: the default
    std::int64_t ctime { 0 };
    std::int32_t mid { 0 };
};

// The game window's pushed notices: the table the notice service fills, keyed and ordered by
// `mid`, and the ticker's place in it. No window: the game window owns one, sends the request it
// names, hands it the replies and asks it for the next notice on its ticker timer.
//
// The service's reply is a JSON array of objects with "mid" (integer), "msg" (text), "murl"
// (link), "color" (hexadecimal digits, "ff0000") and "ctime" (number). It is outside input: at
// most MAX_NOTICES elements are read, texts are bounded and made valid UTF-8, and a link that is
// no http or https address is dropped, since a click hands it to the desktop's opener.
class NoticeBoard {
public:
    // The colour of a notice whose colour is 0 (absent or unreadable).
    static constexpr std::uint32_t DEFAULT_COLOR = 0x6E6E6E;
    static constexpr std::size_t MAX_NOTICES = 1000;
    static constexpr std::size_t MAX_MESSAGE_BYTES = 4096;
    static constexpr std::size_t MAX_LINK_BYTES = 4096;

    // The notice request: `serviceUrl` ([URLS] flashtip) + "?timeline=" + the ctime of the first
    // notice (smallest mid) as a signed 32-bit number, 0 while there is none.
    std::string RequestUrl(const std::string& serviceUrl) const;

    // A reply. An array holding at least one notice object replaces the whole table and starts
    // the ticker again from the smallest mid; within it a later element with the same mid wins.
    // An empty array, an object (the service's {"ERROR": ...}) or any other value keeps the table
    // and the ticker's place. True when the table was replaced.
    bool OnNoticeData(const Json::Value& reply);
    // The same for a reply still in text (a page's call); text that is no JSON changes nothing.
    bool OnNoticeText(std::string_view json);

    // The ticker's step: the notice to show now, the ticker then moving to the next one in mid
    // order, back to the first after the last. Nothing while the table is empty.
    std::optional<PushNotice> ShowNextNotice();

    const std::map<std::int32_t, PushNotice>& Notices() const { return m_notices; }

private:
    std::map<std::int32_t, PushNotice> m_notices;
    // The notice the ticker shows next; none: the first.
    std::optional<std::int32_t> m_current;
};

// The colour text of a notice read as a hexadecimal number, as the service writes it: leading
// blanks and a "0x" are allowed, reading stops at the first character that is no hexadecimal
// digit, and text without any gives 0. A value past 32 bits reads as 0xFFFFFFFF.
std::uint32_t ParseNoticeColor(std::string_view text);

// The colour a notice link is drawn in: its own, or DEFAULT_COLOR for 0.
constexpr std::uint32_t NoticeLinkColor(std::uint32_t color) { return color ? color : NoticeBoard::DEFAULT_COLOR; }
