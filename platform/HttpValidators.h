#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The rules by which the cache's file server answers conditional and range requests, as pure
// functions of header texts and a file's size and modification second: the server reads the
// headers and the file's status, and sends what these decide. Needs no server and no file.

// Characters of an HTTP date as the server writes it: "Sun, 06 Nov 1994 08:49:37 GMT".
constexpr std::size_t HTTP_DATE_LENGTH = 29;

// A date in that form as seconds since 1970, or nothing when the text is not one. Only the
// digits and the month are read: a day of week that does not fit the date is not checked, and
// fields out of their range (31 Feb, hour 99) count on into the next month, day or hour.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);
// Writes `seconds` since 1970 as an HTTP date: HTTP_DATE_LENGTH characters and a NUL.
void FormatHttpDate(std::int64_t seconds, char* out);

// The validators of one file, as every reply about it carries them.
struct FileValidators {
    // The longest tag: two quotes, eight digits of the modification second, a dash and sixteen of the size.
    static constexpr std::size_t TAG_CAPACITY = 28;

    char tag[TAG_CAPACITY];  // the ETag, quotes included
    std::size_t tagLength;
    char lastModified[HTTP_DATE_LENGTH + 1];  // the Last-Modified date
    std::int64_t modified;                    // seconds since 1970

    std::string_view Tag() const { return std::string_view(tag, tagLength); }
    std::string_view LastModified() const { return std::string_view(lastModified, HTTP_DATE_LENGTH); }
};

// The validators of a file last modified at `modified` (seconds since 1970) holding `size`
// bytes. The tag names the modification second and the size: a file replaced in the cache gets a
// new tag, and the same file keeps its tag across runs of the client.
FileValidators ValidatorsOf(std::int64_t modified, std::uint64_t size);

// The request headers the answer depends on, each the value of the first header of its name;
// nothing for a header the request lacks.
struct ConditionalHeaders {
    std::optional<std::string_view> ifNoneMatch;
    std::optional<std::string_view> ifModifiedSince;
    std::optional<std::string_view> range;
    std::optional<std::string_view> ifRange;
};

// What a GET or HEAD of a file is answered with.
struct FileAnswer {
    enum class Kind {
        NOT_MODIFIED,   // 304: the client's copy is current
        WHOLE,          // 200 with the whole file
        PART,           // 206 with `length` bytes from `first`
        UNSATISFIABLE,  // 416: the range asks for no byte of the file
    };
    Kind kind { Kind::WHOLE };
    std::size_t first { 0 };   // the first byte sent
    std::size_t length { 0 };  // the bytes sent: the whole file for WHOLE, none for NOT_MODIFIED and UNSATISFIABLE
};

// Decides the answer for a file of `size` bytes with these validators.
// - 304 when If-None-Match names the file's tag (a weak tag by its opaque part, "*" any file) or,
//   without If-None-Match, If-Modified-Since is no older than the modification second: only whole
//   seconds count, as Last-Modified carries no more.
// - A Range is read only while If-Range, if any, names this file: its tag (compared strongly) or
//   its exact modification date. Otherwise the whole file goes, so a client resuming a file that
//   was replaced never joins pieces of two files.
// - One satisfiable byte range is a part; a list with none, or a malformed one, is unsatisfiable.
//   Several satisfiable ranges get the whole file: HTTP lets a server ignore a range request, the
//   cache's files are fetched whole or by one range, and a list of many ranges could ask for the
//   same bytes over and over. A unit other than bytes is ignored. Numbers too large for a count
//   read as past any file.
FileAnswer AnswerFileRequest(const ConditionalHeaders& headers, const FileValidators& validators, std::size_t size);

}  // namespace platform
