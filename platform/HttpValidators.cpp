/*
 * Supplies the HTTP validators of a served file. Dates use the fixed-length IMF format, read and
 * written through day counts from 1970. The entity tag is built from the modification time and
 * size. From If-None-Match, If-Modified-Since, If-Range and Range it decides how a GET is
 * answered. AnswerFileRequest checks the conditional headers first, so a client whose copy is
 * current gets NOT_MODIFIED before any range is read. A Range applies only when If-Range is absent
 * or holds, and only a single satisfiable range yields PART.
 */
#include "platform/HttpValidators.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
// Names are packed three letters each, so entry i starts at offset 3 * i, with Sunday and January
// at 0.
constexpr char MONTHS[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr char WEEKDAYS[] = "SunMonTueWedThuFriSat";

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, `month` 1 to 12. A day of
// month past the month's end counts on into the next.
std::int64_t DaysFromCivil(std::int64_t year, int month, std::int64_t day) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    year -= month <= 2;
    // An era is 400 years (146097 days); subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 counts the days before month m from March: m = 1 (April) gives 31, and m =
    // 11 (February) gives 337.
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080;
    // 584388 + 135080 = 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

CivilDate CivilFromDays(std::int64_t days) {
    // This inverts DaysFromCivil: it shifts to the count from 0000-03-01, then peels off eras,
    // years, months and days.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The corrections remove the era's leap days: one per 1460 days, less one per 36524, plus one
    // at 146096. This keeps an era's last day in year 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    // Months 10 and 11 from March are January and February of the next calendar year, hence the +
    // (month <= 2) on the year.
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return { yearOfEra + era * 400 + (month <= 2), month, day };
}

// The last `count` decimal digits of `value`, written from the back: a year past 9999 keeps its
// last four, so the date keeps its length.
char* WriteDigits(char* out, int value, int count) {
    char* end = out + count;
    // Missing high digits become zeros, so 7 with count 2 gives "07".
    for (char* p = end; p != out; value /= 10) *--p = static_cast<char>('0' + value % 10);
    return end;
}

// `count` digits at `at`, or nothing when one of them is no digit.
std::optional<int> ReadDigits(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must ensure that the text holds at + count characters; ParseHttpDate checks the
    // length first.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether `text` begins with `prefix` (lower case), letters compared in any case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        // Only the text is folded, so the prefix must already be lower case, as "bytes=" is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Whether an If-None-Match list names this file: "*" names any file, and a weak tag compares by
// its opaque part.
bool NamesTheTag(std::string_view list, std::string_view tag) {
    while (true) {
        std::size_t comma = list.find(',');
        // Entries are compared with their quotes. With modification time 10 and size 16, both
        // "0000000a-10" and W/"0000000a-10" name the tag. An empty list gives false.
        std::string_view entry = TrimSpaces(list.substr(0, comma));
        if (entry == "*") return true;
        if (entry.substr(0, 2) == "W/") entry.remove_prefix(2);
        if (entry == tag) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

bool IsUnchangedForClient(const ConditionalHeaders& headers, const FileValidators& validators) {
    // If-None-Match, when present, decides alone, and If-Modified-Since is then not read.
    if (headers.ifNoneMatch) return NamesTheTag(*headers.ifNoneMatch, validators.Tag());
    if (headers.ifModifiedSince) {
        auto date = ParseHttpDate(TrimSpaces(*headers.ifModifiedSince));
        // The file counts as unchanged when the client's date is at or after its modification
        // second. An unreadable date counts as changed, so the whole file is sent.
        return date && *date >= validators.modified;
    }
    return false;
}

bool IfRangeHolds(const ConditionalHeaders& headers, const FileValidators& validators) {
    if (!headers.ifRange) return true;
    std::string_view condition = TrimSpaces(*headers.ifRange);
    // A value starting with a quote or W/ is an entity tag and must equal the tag byte for byte.
    if (!condition.empty() && (condition.front() == '"' || condition.substr(0, 2) == "W/"))
        return condition == validators.Tag();
    // Otherwise the value is a date that must equal the modification second; an unreadable one
    // sends the whole file instead of the range.
    auto date = ParseHttpDate(condition);
    return date && *date == validators.modified;
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number; one too large for the counter reads as the largest, which is past any file.
std::size_t ReadCount(std::string_view digits) {
    std::size_t value = 0;
    for (char c : digits) {
        std::size_t digit = static_cast<std::size_t>(c - '0');
        // The loop stops before value * 10 + digit could pass SIZE_MAX, and returns SIZE_MAX
        // instead.
        if (value > (SIZE_MAX - digit) / 10) return SIZE_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// Reads a Range header against a file of `size` bytes: WHOLE, PART with its bytes, or UNSATISFIABLE.
FileAnswer ReadRange(std::string_view value, std::size_t size) {
    constexpr std::string_view UNIT = "bytes=";
    FileAnswer whole { FileAnswer::Kind::WHOLE, 0, size };
    // A header with any unit other than "bytes=" is ignored, and the whole file is sent.
    if (!StartsWithIgnoringCase(value, UNIT)) return whole;
    const FileAnswer unsatisfiable { FileAnswer::Kind::UNSATISFIABLE, 0, 0 };
    FileAnswer part { FileAnswer::Kind::PART, 0, 0 };
    std::string_view list = value.substr(UNIT.size());
    // `part` keeps the last satisfiable range seen, and is used only when it is the sole one.
    int satisfiable = 0;
    bool any = false;
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view item = TrimSpaces(list.substr(0, comma));
        if (!item.empty()) {
            any = true;
            std::size_t dash = item.find('-');
            // A malformed item makes the whole header unsatisfiable, rather than ignored.
            if (dash == std::string_view::npos) return unsatisfiable;
            std::string_view from = item.substr(0, dash);
            std::string_view to = item.substr(dash + 1);
            if (!AllDigits(from) || !AllDigits(to) || (from.empty() && to.empty())) return unsatisfiable;
            if (from.empty()) {
                // The last bytes of the file.
                std::size_t count = std::min(ReadCount(to), size);
                if (count > 0) {
                    ++satisfiable;
                    part.first = size - count;
                    part.length = count;
                }
            } else {
                std::size_t start = ReadCount(from);
                // An open end runs to the end of the file: "bytes=100-" on 1000 bytes gives first
                // 100 and length 900.
                std::size_t last = to.empty() ? SIZE_MAX : ReadCount(to);
                if (last < start) return unsatisfiable;
                // A start at or past the end is skipped without failing, since another item may
                // still be satisfiable.
                if (start < size) {
                    ++satisfiable;
                    part.first = start;
                    part.length = std::min(last, size - 1) - start + 1;
                }
            }
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // Several satisfiable ranges are answered with the whole file. A list of only commas and
    // spaces is unsatisfiable.
    if (!any || satisfiable == 0) return unsatisfiable;
    return satisfiable == 1 ? part : whole;
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
    // 0         1         2
    // 01234567890123456789012345678
    // Sun, 06 Nov 1994 08:49:37 GMT
    if (text.size() != HTTP_DATE_LENGTH) return std::nullopt;
    auto year = ReadDigits(text, 12, 4);
    auto day = ReadDigits(text, 5, 2);
    auto hour = ReadDigits(text, 17, 2);
    auto minute = ReadDigits(text, 20, 2);
    auto second = ReadDigits(text, 23, 2);
    // Only the digits and the month name are checked; the weekday and the separators are not.
    if (!year || !day || !hour || !minute || !second) return std::nullopt;
    const std::string_view month = text.substr(8, 3);
    int monthIndex = 0;
    while (monthIndex < 12 && month != std::string_view(MONTHS + 3 * monthIndex, 3)) ++monthIndex;
    if (monthIndex == 12) return std::nullopt;
    // "Thu, 01 Jan 1970 00:00:10 GMT" gives 10.
    return DaysFromCivil(*year, monthIndex + 1, *day) * SECONDS_PER_DAY + *hour * 3600 + *minute * 60 + *second;
}

void FormatHttpDate(std::int64_t seconds, char* out) {
    // Division truncates toward zero, so a negative time borrows a day: -1 gives days -1 and inDay
    // 86399, which is 23:59:59 of the day before.
    std::int64_t days = seconds / SECONDS_PER_DAY;
    std::int64_t inDay = seconds % SECONDS_PER_DAY;
    if (inDay < 0) {
        inDay += SECONDS_PER_DAY;
        --days;
    }
    const CivilDate date = CivilFromDays(days);
    // Days -4 (a Sunday) gives 0. Below -4, (days + 5) % 7 lies in -6..0 and + 6 brings it into
    // 0..6, so days -5 gives 6 (Saturday).
    const int weekday =
        static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);  // 1970-01-01 was a Thursday
    char* p = out;
    std::memcpy(p, WEEKDAYS + 3 * weekday, 3);
    p += 3;
    *p++ = ',';
    *p++ = ' ';
    p = WriteDigits(p, date.day, 2);
    *p++ = ' ';
    std::memcpy(p, MONTHS + 3 * (date.month - 1), 3);
    p += 3;
    *p++ = ' ';
    p = WriteDigits(p, static_cast<int>(date.year), 4);
    *p++ = ' ';
    p = WriteDigits(p, static_cast<int>(inDay / 3600), 2);
    *p++ = ':';
    p = WriteDigits(p, static_cast<int>(inDay / 60 % 60), 2);
    *p++ = ':';
    p = WriteDigits(p, static_cast<int>(inDay % 60), 2);
    // The terminating NUL is copied too, so `out` needs 30 bytes: 29 characters and the NUL.
    std::memcpy(p, " GMT", 5);
}

FileValidators ValidatorsOf(std::int64_t modified, std::uint64_t size) {
    FileValidators validators {};
    // The tag holds the low 32 bits of the time as eight hex digits, a dash and the size in hex.
    // Time 10 and size 16 give "0000000a-10", quotes included.
    int length = std::snprintf(validators.tag, sizeof validators.tag, "\"%08x-%llx\"", static_cast<unsigned>(modified),
                               static_cast<unsigned long long>(size));
    // snprintf returns the length it would have written. Clamping keeps tagLength inside the
    // buffer when the text was cut, and at 0 on an error.
    validators.tagLength = static_cast<std::size_t>(std::clamp(length, 0, int { sizeof validators.tag } - 1));
    FormatHttpDate(modified, validators.lastModified);
    validators.modified = modified;
    return validators;
}

FileAnswer AnswerFileRequest(const ConditionalHeaders& headers, const FileValidators& validators, std::size_t size) {
    // NOT_MODIFIED takes precedence over any Range header.
    if (IsUnchangedForClient(headers, validators)) return { FileAnswer::Kind::NOT_MODIFIED, 0, 0 };
    if (headers.range && IfRangeHolds(headers, validators)) return ReadRange(*headers.range, size);
    return { FileAnswer::Kind::WHOLE, 0, size };
}

}  // namespace platform
