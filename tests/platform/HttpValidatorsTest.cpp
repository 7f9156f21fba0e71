/*
 * Checks AnswerFileRequest, which takes a request's conditional and Range headers and a file's
 * tag, date and size and picks a whole reply, a 304, one byte range or a 416. The table covers
 * their precedence: a matching If-None-Match answers 304 before If-Modified-Since or Range are
 * looked at, If-Range lets a range through only on an exact strong tag or date match, and a Range
 * header with another unit or no equals sign is ignored. Each case builds validators for its own
 * size from the same modification time.
 */
#include "platform/HttpValidators.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using platform::AnswerFileRequest;
using platform::ConditionalHeaders;
using platform::FileAnswer;
using Kind = FileAnswer::Kind;

// Where If-Range does not match, the range is dropped before it is judged, so even an
// unsatisfiable bytes=1000- gets the whole file rather than a 416.
TEST(HttpValidatorsTest, AnswersConditionalAndRangeRequestsByTheirHeaders) {
    // A file of 1000 bytes last modified at 784111777 (0x2ebc98a1). The cases hold views of the texts,
    // which are literals for that reason.
    constexpr std::string_view tag = "\"2ebc98a1-3e8\"";
    // 784111777 seconds after the epoch written as an HTTP date; the two dates that follow test
    // the one-second edges.
    constexpr std::string_view date = "Sun, 06 Nov 1994 08:49:37 GMT";
    constexpr std::string_view secondLater = "Sun, 06 Nov 1994 08:49:38 GMT";
    constexpr std::string_view secondEarlier = "Sun, 06 Nov 1994 08:49:36 GMT";
    const platform::FileValidators file = platform::ValidatorsOf(784111777, 1000);
    // The tag is the modification time and the size in hex, 0x3e8 being 1000; it is checked first
    // so the cases below test against known values.
    ASSERT_EQ(file.Tag(), tag);
    ASSERT_EQ(file.LastModified(), date);

    struct Case {
        const char* name;
        ConditionalHeaders headers;
        Kind kind;
        // The defaults fit a 1000-byte file; NOT_MODIFIED and UNSATISFIABLE cases leave first and
        // length at 0, and the answer must match that too.
        std::size_t first { 0 };
        std::size_t length { 0 };
        std::size_t size { 1000 };
    };
    // Ranges are inclusive and clamped: bytes=995-200000 gives 5 bytes from 995, and bytes=-5
    // gives the last 5, also from 995. A mismatching If-None-Match disables If-Modified-Since.
    // Dates are compared to the second, out-of-range days roll over (37 Oct is 6 Nov), and the
    // obsolete dashed form is not read. Of several ranges, one satisfiable is served, two or more
    // give the whole file, and none gives a 416. Numbers beyond 18446744073709551615 count as past
    // any file: a huge last byte is clamped, a huge first byte is unsatisfiable, and a huge suffix
    // covers the whole file.
    const Case cases[] = {
        { "a plain request", {}, Kind::WHOLE, 0, 1000 },
        { "an empty file", {}, Kind::WHOLE, 0, 0, 0 },

        // 304 by the tag, which wins over the date and a range.
        { "If-None-Match: the tag", { .ifNoneMatch = tag }, Kind::NOT_MODIFIED },
        { "If-None-Match: a list with the weak tag",
          { .ifNoneMatch = "\"x\" , W/\"2ebc98a1-3e8\"" },
          Kind::NOT_MODIFIED },
        { "If-None-Match: *", { .ifNoneMatch = "*" }, Kind::NOT_MODIFIED },
        { "If-None-Match: the tag unquoted", { .ifNoneMatch = "2ebc98a1-3e8" }, Kind::WHOLE, 0, 1000 },
        { "If-None-Match: another tag, the date current",
          { .ifNoneMatch = "\"other\"", .ifModifiedSince = date },
          Kind::WHOLE,
          0,
          1000 },
        { "If-None-Match: empty", { .ifNoneMatch = "" }, Kind::WHOLE, 0, 1000 },
        { "If-None-Match: the tag, with a range", { .ifNoneMatch = tag, .range = "bytes=0-9" }, Kind::NOT_MODIFIED },

        // 304 by the date, to the second.
        { "If-Modified-Since: the date", { .ifModifiedSince = date }, Kind::NOT_MODIFIED },
        { "If-Modified-Since: a second later", { .ifModifiedSince = secondLater }, Kind::NOT_MODIFIED },
        { "If-Modified-Since: a second earlier", { .ifModifiedSince = secondEarlier }, Kind::WHOLE, 0, 1000 },
        { "If-Modified-Since: spaced", { .ifModifiedSince = " \tSun, 06 Nov 1994 08:49:37 GMT " }, Kind::NOT_MODIFIED },
        { "If-Modified-Since: 37 October is 6 November, any weekday",
          { .ifModifiedSince = "Xxx, 37 Oct 1994 08:49:37 GMT" },
          Kind::NOT_MODIFIED },
        { "If-Modified-Since: not a date", { .ifModifiedSince = "yesterday" }, Kind::WHOLE, 0, 1000 },
        { "If-Modified-Since: no such month",
          { .ifModifiedSince = "Sun, 06 Nox 1994 08:49:37 GMT" },
          Kind::WHOLE,
          0,
          1000 },
        { "If-Modified-Since: a letter for a digit",
          { .ifModifiedSince = "Sun, 06 Nov 1994 08:4x:37 GMT" },
          Kind::WHOLE,
          0,
          1000 },
        { "If-Modified-Since: the obsolete form",
          { .ifModifiedSince = "Sunday, 06-Nov-94 08:49:37 GMT" },
          Kind::WHOLE,
          0,
          1000 },

        // One range.
        { "bytes=10-19", { .range = "bytes=10-19" }, Kind::PART, 10, 10 },
        { "BYTES=0-0", { .range = "BYTES=0-0" }, Kind::PART, 0, 1 },
        { "bytes= 0-0 (spaced)", { .range = "bytes= 0-0 " }, Kind::PART, 0, 1 },
        { "open: bytes=990-", { .range = "bytes=990-" }, Kind::PART, 990, 10 },
        { "open from the last byte", { .range = "bytes=999-" }, Kind::PART, 999, 1 },
        { "past the end: cut at the end", { .range = "bytes=995-200000" }, Kind::PART, 995, 5 },
        { "suffix: bytes=-5", { .range = "bytes=-5" }, Kind::PART, 995, 5 },
        { "suffix longer than the file", { .range = "bytes=-5000" }, Kind::PART, 0, 1000 },

        // Unsatisfiable: 416.
        { "from the end on", { .range = "bytes=1000-" }, Kind::UNSATISFIABLE },
        { "suffix of none", { .range = "bytes=-0" }, Kind::UNSATISFIABLE },
        { "backwards", { .range = "bytes=20-10" }, Kind::UNSATISFIABLE },
        { "any range of an empty file", { .range = "bytes=0-" }, Kind::UNSATISFIABLE, 0, 0, 0 },
        { "any suffix of an empty file", { .range = "bytes=-1" }, Kind::UNSATISFIABLE, 0, 0, 0 },

        // Malformed byte ranges: 416.
        { "no numbers", { .range = "bytes=abc" }, Kind::UNSATISFIABLE },
        { "an empty list", { .range = "bytes=" }, Kind::UNSATISFIABLE },
        { "only commas", { .range = "bytes=, ," }, Kind::UNSATISFIABLE },
        { "no dash", { .range = "bytes=5" }, Kind::UNSATISFIABLE },
        { "a lone dash", { .range = "bytes=-" }, Kind::UNSATISFIABLE },
        { "two dashes", { .range = "bytes=1-2-3" }, Kind::UNSATISFIABLE },
        { "a sign", { .range = "bytes=+1-2" }, Kind::UNSATISFIABLE },
        { "a space inside", { .range = "bytes=1 -2" }, Kind::UNSATISFIABLE },
        { "one good and one malformed", { .range = "bytes=0-1,abc" }, Kind::UNSATISFIABLE },

        // Several ranges: the one satisfiable is served, several get the whole file.
        { "one satisfiable of two", { .range = "bytes=5-9, 1000-" }, Kind::PART, 5, 5 },
        { "empty items skipped", { .range = "bytes=,5-9,," }, Kind::PART, 5, 5 },
        { "the same byte thrice", { .range = "bytes=0-0,0-0,0-0" }, Kind::WHOLE, 0, 1000 },
        { "two apart", { .range = "bytes=0-1,-1" }, Kind::WHOLE, 0, 1000 },
        { "none satisfiable", { .range = "bytes=1000-,2000-3000" }, Kind::UNSATISFIABLE },

        // Another unit, or none: ignored.
        { "items=0-5", { .range = "items=0-5" }, Kind::WHOLE, 0, 1000 },
        { "no equals sign", { .range = "bytes 0-5" }, Kind::WHOLE, 0, 1000 },
        { "empty", { .range = "" }, Kind::WHOLE, 0, 1000 },

        // Numbers too large for a count are past any file.
        { "huge last byte", { .range = "bytes=0-99999999999999999999999" }, Kind::PART, 0, 1000 },
        { "largest last byte", { .range = "bytes=10-18446744073709551615" }, Kind::PART, 10, 990 },
        { "huge first byte", { .range = "bytes=99999999999999999999999-" }, Kind::UNSATISFIABLE },
        { "huge suffix", { .range = "bytes=-99999999999999999999999" }, Kind::PART, 0, 1000 },
        { "the largest first byte, one past it last",
          { .range = "bytes=18446744073709551615-18446744073709551616" },
          Kind::UNSATISFIABLE },
        { "past the largest first byte, 1 last", { .range = "bytes=18446744073709551616-1" }, Kind::UNSATISFIABLE },

        // If-Range: the range only while the client's copy is this file.
        { "If-Range: the tag", { .range = "bytes=0-9", .ifRange = tag }, Kind::PART, 0, 10 },
        { "If-Range: the date", { .range = "bytes=0-9", .ifRange = date }, Kind::PART, 0, 10 },
        { "If-Range: the date, spaced",
          { .range = "bytes=0-9", .ifRange = " Sun, 06 Nov 1994 08:49:37 GMT" },
          Kind::PART,
          0,
          10 },
        { "If-Range: another tag", { .range = "bytes=0-9", .ifRange = "\"other\"" }, Kind::WHOLE, 0, 1000 },
        { "If-Range: the tag, weak", { .range = "bytes=0-9", .ifRange = "W/\"2ebc98a1-3e8\"" }, Kind::WHOLE, 0, 1000 },
        { "If-Range: a later date", { .range = "bytes=0-9", .ifRange = secondLater }, Kind::WHOLE, 0, 1000 },
        { "If-Range: not a date", { .range = "bytes=0-9", .ifRange = "garbage" }, Kind::WHOLE, 0, 1000 },
        { "If-Range: empty", { .range = "bytes=0-9", .ifRange = "" }, Kind::WHOLE, 0, 1000 },
        { "If-Range without a range", { .ifRange = tag }, Kind::WHOLE, 0, 1000 },
        { "If-Range: the tag, the range unsatisfiable",
          { .range = "bytes=1000-", .ifRange = tag },
          Kind::UNSATISFIABLE },
        { "If-Range: another tag, the range unsatisfiable",
          { .range = "bytes=1000-", .ifRange = "\"other\"" },
          Kind::WHOLE,
          0,
          1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case because the validators take the size, so the empty-file cases get
        // validators of their own.
        const platform::FileValidators validators = platform::ValidatorsOf(784111777, c.size);
        const FileAnswer answer = AnswerFileRequest(c.headers, validators, c.size);
        EXPECT_EQ(answer.kind, c.kind);
        // First and length are checked for every kind: for a whole reply they are 0 and the file's
        // size.
        EXPECT_EQ(answer.first, c.first);
        EXPECT_EQ(answer.length, c.length);
    }
}

}  // namespace
