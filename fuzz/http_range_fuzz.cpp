// Fuzzes the file server's conditional and range rules (AnswerFileRequest) and its HTTP dates.
//
// Input: lines of text. The first is the file's size in decimal (too large reads as the largest
// count); the next four are If-None-Match, If-Modified-Since, Range and If-Range, each present
// only when its line starts with "+" (the rest of the line is its value). The file was last
// modified at 784111777, "Sun, 06 Nov 1994 08:49:37 GMT", and its tag is made from that and the size.
// Invariants: no failure on any bytes; a part lies within the file and holds at least one byte
// (first <= last byte < size); a whole answer is the whole file, a 304 or 416 sends nothing; a 304
// only when a validator names the file (If-None-Match holds "*" or the tag; without it,
// If-Modified-Since is a date no older than the file); a part or 416 only for a byte Range, and
// under If-Range only when it is the tag or the exact date; a date read and written again reads as
// the same second.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/HttpValidators.h"

namespace {

using platform::FileAnswer;

constexpr std::int64_t MODIFIED = 784111777;
// The seconds of years 0000 to 9999, the dates written with their year whole.
constexpr std::int64_t FIRST_FOUR_DIGIT_YEAR = -62167219200;
constexpr std::int64_t FIRST_FIVE_DIGIT_YEAR = 253402300800;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "http_range_fuzz: %s\n", what);
    std::abort();
}

// The next line of `input`, taken off it; nothing when no line is left.
std::optional<std::string_view> TakeLine(std::string_view& input) {
    if (input.empty()) return std::nullopt;
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

std::optional<std::string_view> TakeHeader(std::string_view& input) {
    auto line = TakeLine(input);
    if (!line || line->empty() || line->front() != '+') return std::nullopt;
    return line->substr(1);
}

std::size_t ReadSize(std::string_view digits) {
    std::size_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        std::size_t digit = static_cast<std::size_t>(c - '0');
        if (value > (SIZE_MAX - digit) / 10) return SIZE_MAX;
        value = value * 10 + digit;
    }
    return value;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A date, if `text` is one, written again must read as the same second.
void CheckDateRoundTrip(std::string_view text) {
    auto seconds = platform::ParseHttpDate(text);
    if (!seconds || *seconds < FIRST_FOUR_DIGIT_YEAR || *seconds >= FIRST_FIVE_DIGIT_YEAR) return;
    char written[platform::HTTP_DATE_LENGTH + 1];
    platform::FormatHttpDate(*seconds, written);
    auto again = platform::ParseHttpDate(std::string_view(written, platform::HTTP_DATE_LENGTH));
    if (!again || *again != *seconds) Fail("a date written again reads as another second");
}

bool IsByteRange(std::string_view range) { return range.size() >= 6 && strncasecmp(range.data(), "bytes=", 6) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t fileSize = ReadSize(TakeLine(input).value_or(""));
    platform::ConditionalHeaders headers;
    headers.ifNoneMatch = TakeHeader(input);
    headers.ifModifiedSince = TakeHeader(input);
    headers.range = TakeHeader(input);
    headers.ifRange = TakeHeader(input);

    const platform::FileValidators validators = platform::ValidatorsOf(MODIFIED, fileSize);
    if (validators.tagLength < 12 || validators.tagLength >= platform::FileValidators::TAG_CAPACITY)
        Fail("a tag of a wrong length");
    if (platform::ParseHttpDate(validators.LastModified()) != MODIFIED) Fail("Last-Modified reads as another second");

    const FileAnswer answer = platform::AnswerFileRequest(headers, validators, fileSize);
    switch (answer.kind) {
        case FileAnswer::Kind::PART:
            if (answer.length == 0) Fail("an empty part");
            if (answer.first >= fileSize || answer.length > fileSize - answer.first) Fail("a part beyond the file");
            break;
        case FileAnswer::Kind::WHOLE:
            if (answer.first != 0 || answer.length != fileSize) Fail("a whole answer that is not the whole file");
            break;
        case FileAnswer::Kind::NOT_MODIFIED:
        case FileAnswer::Kind::UNSATISFIABLE:
            if (answer.first != 0 || answer.length != 0) Fail("bytes for a 304 or 416");
            break;
    }

    if (answer.kind == FileAnswer::Kind::NOT_MODIFIED) {
        if (headers.ifNoneMatch) {
            if (headers.ifNoneMatch->find('*') == std::string_view::npos &&
                headers.ifNoneMatch->find(validators.Tag()) == std::string_view::npos)
                Fail("a 304 for a list that names neither * nor the tag");
        } else {
            auto since =
                headers.ifModifiedSince ? platform::ParseHttpDate(Trim(*headers.ifModifiedSince)) : std::nullopt;
            if (!since || *since < MODIFIED) Fail("a 304 without a date as new as the file");
        }
    }

    if (answer.kind == FileAnswer::Kind::PART || answer.kind == FileAnswer::Kind::UNSATISFIABLE) {
        if (!headers.range || !IsByteRange(*headers.range)) Fail("a part or 416 without a byte Range");
        if (headers.ifRange) {
            std::string_view condition = Trim(*headers.ifRange);
            if (condition != validators.Tag() && platform::ParseHttpDate(condition) != MODIFIED)
                Fail("a part or 416 under an If-Range that names another file");
        }
    }
    if (!headers.ifNoneMatch && !headers.ifModifiedSince && !headers.range && answer.kind != FileAnswer::Kind::WHOLE)
        Fail("a request without conditions or Range not answered whole");

    if (headers.ifModifiedSince) CheckDateRoundTrip(Trim(*headers.ifModifiedSince));
    if (headers.ifRange) CheckDateRoundTrip(Trim(*headers.ifRange));
    return 0;
}
