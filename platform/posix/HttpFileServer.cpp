#include "platform/HttpFileServer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#define H2O_USE_LIBUV 0
#include <h2o.h>

namespace platform {
namespace {

// Request bodies are never used; a larger one is refused before it is buffered.
constexpr std::size_t MAX_REQUEST_BODY = 1024;
// Sockets accepted per readiness of the listener before other work gets a turn. One at a time
// interleaves new connections with the requests already read, which keeps the slowest answers
// quicker when every request comes on a new connection (the listener stays ready meanwhile).
constexpr int MAX_ACCEPTS_PER_ROUND = 1;
// How long CloseConnections lets the aborted connections wind down.
constexpr auto CLOSE_GRACE = std::chrono::milliseconds(1000);
// A large file goes out in pieces of this size.
constexpr std::size_t READ_PIECE = 256 * 1024;

std::atomic<bool> failBindForTesting { false };
std::atomic<bool> noOpenat2ForTesting { false };

// A write to a connection whose peer has gone raises SIGPIPE, which would end the process; the
// polling thread keeps it blocked and gets EPIPE instead.
void BlockBrokenPipeSignal() {
    thread_local bool blocked = false;
    if (blocked) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    blocked = true;
}

// Only a path of plain names can name a stored file: no empty name (a doubled or trailing "/"),
// no "." or "..", no backslash and no NUL (both can only come from percent-decoding).
bool IsPlainFilePath(std::string_view path) {
    if (path.size() < 2 || path[0] != '/') return false;
    std::size_t start = 1;
    while (true) {
        std::size_t end = path.find('/', start);
        std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty() || name == "." || name == "..") return false;
        if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The names of a relative path, without empty ones and ".".
void PushNamesFront(std::string_view path, std::deque<std::string>* names) {
    std::vector<std::string> found;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") found.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    names->insert(names->begin(), found.begin(), found.end());
}

// Kernels before 5.6 have no openat2; the walk is then made here, by the same rules. Name by
// name from the root, each name is opened relative to the directory before it without following
// a link, so a link swapped in meanwhile is met as a link and never passed through. A link's
// target is walked in place of its name; ".." returns to the directory the walk came from and
// never rises above the root, even on the way back in; an absolute target, or more than
// MAX_LINKS links, ends the walk. -1 with errno set when the walk fails.
int OpenBeneathByWalk(int rootFd, const char* relative) {
    constexpr int MAX_LINKS = 40;
    std::vector<int> directories;  // the directories walked into below the root, innermost last
    auto fail = [&directories](int error) {
        for (int fd : directories) close(fd);
        errno = error;
        return -1;
    };
    std::deque<std::string> names;
    PushNamesFront(relative, &names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == "..") {
            if (directories.empty()) return fail(EXDEV);
            close(directories.back());
            directories.pop_back();
            continue;
        }
        const int at = directories.empty() ? rootFd : directories.back();
        const bool last = names.empty();
        const int flags = (last ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
        int fd = openat(at, name.c_str(), flags);
        if (fd >= 0 && last) {
            for (int directory : directories) close(directory);
            return fd;
        }
        if (fd >= 0) {
            directories.push_back(fd);
            continue;
        }
        // A link is refused as ELOOP (the last name) or ENOTDIR (a directory on the way).
        const int error = errno;
        if (error != ELOOP && error != ENOTDIR) return fail(error);
        char target[PATH_MAX];
        ssize_t length = readlinkat(at, name.c_str(), target, sizeof target);
        if (length < 0) return fail(error);
        if (static_cast<std::size_t>(length) == sizeof target || ++links > MAX_LINKS) return fail(ELOOP);
        if (length == 0 || target[0] == '/') return fail(EXDEV);
        PushNamesFront(std::string_view(target, static_cast<std::size_t>(length)), &names);
    }
    // The path ends in a directory (a link to one, or "..").
    return fail(EISDIR);
}

// Opens `relative` below the directory `rootFd` names, following symbolic links only as
// long as they stay inside it, and only when it is a regular file: a link planted in the cache
// never reaches a file elsewhere, and a FIFO or device never stalls the loop. -1 with errno set
// otherwise (ENOENT for anything that is no regular file inside).
int OpenCachedFile(int rootFd, const char* relative, struct stat* status) {
    static std::atomic<bool> haveOpenat2 { true };
    int fd = -1;
    if (haveOpenat2.load(std::memory_order_relaxed) && !noOpenat2ForTesting) {
        struct open_how how = {};
        how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        fd = static_cast<int>(syscall(SYS_openat2, rootFd, relative, &how, sizeof how));
        // Old kernels lack the call, and some sandboxes refuse it as not permitted; the walk here
        // keeps the same rules, so it takes over for good.
        if (fd < 0 && (errno == ENOSYS || errno == EPERM)) haveOpenat2.store(false, std::memory_order_relaxed);
    }
    if (!haveOpenat2.load(std::memory_order_relaxed) || noOpenat2ForTesting) fd = OpenBeneathByWalk(rootFd, relative);
    if (fd < 0) return -1;
    if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

struct Connection {
    HttpFileServer::State* state;
    h2o_socket_t* socket;
};

// Serves the cache's files. Every answer, ranges and conditional ones included, comes from the
// one descriptor that the request opened beneath the cache: a name looked up a second time could
// meanwhile be a link to a file outside.
struct CacheHandler {
    h2o_handler_t super;
    HttpFileServer::State* state;
};

// Streams one opened file; lives in the request's memory pool.
struct FileSender {
    h2o_generator_t super;
    int fd;
    off_t offset;
    std::size_t left;
    char* buffer;
    std::size_t bufferSize;
};

// The validators of one opened file, as every reply about it carries them.
struct Validators {
    char tag[H2O_FILECACHE_ETAG_MAXLEN + 1];
    std::size_t tagLength;
    struct tm modified;
    char lastModified[H2O_TIMESTR_RFC1123_LEN + 1];
};

// The bytes a Range header asks for.
enum class RangeAnswer { WHOLE, PART, UNSATISFIABLE };

}  // namespace

struct HttpFileServer::State {
    h2o_globalconf_t config {};
    h2o_context_t context {};
    h2o_accept_ctx_t acceptContext {};
    h2o_pathconf_t* pathconf { nullptr };
    h2o_evloop_t* loop { nullptr };
    bool configured { false };
    bool contextReady { false };
    bool serving { false };

    int listenFd { -1 };
    h2o_socket_t* listener { nullptr };
    int wakeFd { -1 };
    h2o_socket_t* wakeSocket { nullptr };
    std::uint16_t port { 0 };
    std::string documentRoot;  // without a trailing "/"
    int rootFd { -1 };
    h2o_mimemap_t* types { nullptr };
    std::function<void(const std::string&)> onMiss;

    std::unordered_set<Connection*> connections;
};

namespace {

void OnConnectionClosed(void* data) {
    auto* connection = static_cast<Connection*>(data);
    connection->state->connections.erase(connection);
    delete connection;
}

void OnAccept(h2o_socket_t* listener, const char* error) {
    if (error) return;
    auto* state = static_cast<HttpFileServer::State*>(listener->data);
    for (int i = 0; i < MAX_ACCEPTS_PER_ROUND; ++i) {
        h2o_socket_t* socket = h2o_evloop_socket_accept(listener);
        if (!socket) break;
        auto* connection = new Connection { state, socket };
        state->connections.insert(connection);
        socket->on_close.cb = OnConnectionClosed;
        socket->on_close.data = connection;
        h2o_accept(&state->acceptContext, socket);
    }
}

void OnWake(h2o_socket_t* socket, const char* error) {
    std::uint64_t count;
    while (read(h2o_socket_get_fd(socket), &count, sizeof count) > 0) {
    }
}

void CloseFile(FileSender* sender) {
    if (sender->fd >= 0) close(sender->fd);
    sender->fd = -1;
}

// Reads the next piece and hands it on; the last piece closes the file first, because the
// request (and the sender with it) may be gone once the last piece is handed on.
void SendNextPiece(FileSender* sender, h2o_req_t* request) {
    std::size_t want = std::min(sender->left, sender->bufferSize);
    ssize_t got;
    do {
        got = pread(sender->fd, sender->buffer, want, sender->offset);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // The file shrank under us or cannot be read: the length promised cannot be kept, so the
        // response ends in an error and takes the connection with it.
        CloseFile(sender);
        h2o_send(request, nullptr, 0, H2O_SEND_STATE_ERROR);
        return;
    }
    sender->offset += got;
    sender->left -= static_cast<std::size_t>(got);
    bool last = sender->left == 0;
    if (last) CloseFile(sender);
    h2o_iovec_t piece = h2o_iovec_init(sender->buffer, static_cast<std::size_t>(got));
    h2o_send(request, &piece, 1, last ? H2O_SEND_STATE_FINAL : H2O_SEND_STATE_IN_PROGRESS);
}

void OnProceed(h2o_generator_t* generator, h2o_req_t* request) {
    SendNextPiece(reinterpret_cast<FileSender*>(generator), request);
}

void OnStop(h2o_generator_t* generator, h2o_req_t*) { CloseFile(reinterpret_cast<FileSender*>(generator)); }

// The value of the request's first header of this name, or nothing.
std::optional<std::string_view> FindHeader(h2o_req_t* request, const h2o_token_t* token) {
    ssize_t at = h2o_find_header(&request->headers, token, -1);
    if (at == -1) return std::nullopt;
    const h2o_iovec_t& value = request->headers.entries[at].value;
    return std::string_view(value.base, value.len);
}

void AddHeader(h2o_req_t* request, const h2o_token_t* token, const char* value, std::size_t length) {
    h2o_add_header(&request->pool, &request->res.headers, token, nullptr, value, length);
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The tag names the file's modification second and size: a file replaced in the cache gets a new
// tag, and the same file keeps its tag across runs of the client.
void ReadValidators(const struct stat& status, Validators* validators) {
    int length = snprintf(validators->tag, sizeof validators->tag, "\"%08x-%zx\"",
                          static_cast<unsigned>(status.st_mtime), static_cast<std::size_t>(status.st_size));
    validators->tagLength = static_cast<std::size_t>(std::max(length, 0));
    gmtime_r(&status.st_mtime, &validators->modified);
    h2o_time2str_rfc1123(validators->lastModified, &validators->modified);
}

// Whether an If-None-Match list names this file: "*" names any file, and a weak tag compares by
// its opaque part.
bool NamesTheTag(std::string_view list, const Validators& validators) {
    const std::string_view tag(validators.tag, validators.tagLength);
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view entry = TrimSpaces(list.substr(0, comma));
        if (entry == "*") return true;
        if (entry.substr(0, 2) == "W/") entry.remove_prefix(2);
        if (entry == tag) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

// An HTTP date as seconds since 1970, or nothing when it is no date.
std::optional<time_t> ParseHttpDate(std::string_view text) {
    struct tm date {};
    if (h2o_time_parse_rfc1123(text.data(), text.size(), &date) != 0) return std::nullopt;
    return timegm(&date);
}

// A tag names the file; without one, a date no older than the file's modification second means
// the client's copy is current. Only whole seconds count, as Last-Modified carries no more.
bool IsUnchangedForClient(h2o_req_t* request, const Validators& validators, time_t modified) {
    if (auto tags = FindHeader(request, H2O_TOKEN_IF_NONE_MATCH)) return NamesTheTag(*tags, validators);
    if (auto since = FindHeader(request, H2O_TOKEN_IF_MODIFIED_SINCE)) {
        auto date = ParseHttpDate(TrimSpaces(*since));
        return date && *date >= modified;
    }
    return false;
}

// A range under If-Range is served only while the file is the one the client has part of: its
// tag (strong comparison) or its exact modification date. Otherwise the whole file goes out, so
// a client resuming a file that was replaced never joins pieces of two files.
bool IfRangeHolds(h2o_req_t* request, const Validators& validators, time_t modified) {
    auto value = FindHeader(request, H2O_TOKEN_IF_RANGE);
    if (!value) return true;
    std::string_view condition = TrimSpaces(*value);
    if (!condition.empty() && (condition.front() == '"' || condition.substr(0, 2) == "W/"))
        return condition == std::string_view(validators.tag, validators.tagLength);
    auto date = ParseHttpDate(condition);
    return date && *date == modified;
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number; one too large for the counter reads as the largest, which is past any file.
std::size_t ReadCount(std::string_view digits) {
    std::size_t value = 0;
    for (char c : digits) {
        std::size_t digit = static_cast<std::size_t>(c - '0');
        if (value > (SIZE_MAX - digit) / 10) return SIZE_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// Reads a Range header against a file of `size` bytes. One satisfiable range is sent as a part
// (its first byte and length set); a list with none, or a malformed one, is unsatisfiable. Several
// satisfiable ranges get the whole file: HTTP lets a server ignore a range request, the cache's
// files are fetched whole or by one range, and a list of many ranges could ask for the same bytes
// over and over. A unit other than bytes is ignored.
RangeAnswer ReadRange(std::string_view value, std::size_t size, std::size_t* first, std::size_t* length) {
    constexpr std::string_view UNIT = "bytes=";
    if (value.size() < UNIT.size() || !h2o_lcstris(value.data(), UNIT.size(), UNIT.data(), UNIT.size()))
        return RangeAnswer::WHOLE;
    std::string_view list = value.substr(UNIT.size());
    int satisfiable = 0;
    bool any = false;
    while (true) {
        std::size_t comma = list.find(',');
        std::string_view item = TrimSpaces(list.substr(0, comma));
        if (!item.empty()) {
            any = true;
            std::size_t dash = item.find('-');
            if (dash == std::string_view::npos) return RangeAnswer::UNSATISFIABLE;
            std::string_view from = item.substr(0, dash);
            std::string_view to = item.substr(dash + 1);
            if (!AllDigits(from) || !AllDigits(to) || (from.empty() && to.empty())) return RangeAnswer::UNSATISFIABLE;
            if (from.empty()) {
                // The last bytes of the file.
                std::size_t count = std::min(ReadCount(to), size);
                if (count > 0) {
                    ++satisfiable;
                    *first = size - count;
                    *length = count;
                }
            } else {
                std::size_t start = ReadCount(from);
                std::size_t last = to.empty() ? SIZE_MAX : ReadCount(to);
                if (last < start) return RangeAnswer::UNSATISFIABLE;
                if (start < size) {
                    ++satisfiable;
                    *first = start;
                    *length = std::min(last, size - 1) - start + 1;
                }
            }
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (!any || satisfiable == 0) return RangeAnswer::UNSATISFIABLE;
    return satisfiable == 1 ? RangeAnswer::PART : RangeAnswer::WHOLE;
}

// Answers with `length` bytes of the file from `first` (headers only for HEAD) and the file's
// type and validators; takes over `fd`.
void SendFile(HttpFileServer::State& s, h2o_req_t* request, int fd, const Validators& validators, bool part,
              std::size_t first, std::size_t length, bool withBody) {
    h2o_iovec_t path = request->path_normalized;
    h2o_mimemap_type_t* type = h2o_mimemap_get_type_by_extension(s.types, h2o_get_filext(path.base, path.len));
    request->res.status = part ? 206 : 200;
    request->res.reason = part ? "Partial Content" : "OK";
    request->res.content_length = length;
    request->res.mime_attr = part ? &h2o_mime_attributes_as_is : &type->data.attr;
    AddHeader(request, H2O_TOKEN_CONTENT_TYPE, type->data.mimetype.base, type->data.mimetype.len);
    AddHeader(request, H2O_TOKEN_LAST_MODIFIED, validators.lastModified, H2O_TIMESTR_RFC1123_LEN);
    AddHeader(request, H2O_TOKEN_ETAG, validators.tag, validators.tagLength);
    if (!part) AddHeader(request, H2O_TOKEN_ACCEPT_RANGES, H2O_STRLIT("bytes"));

    if (!withBody || length == 0) {
        close(fd);
        static h2o_generator_t nothing = { nullptr, nullptr };
        h2o_start_response(request, &nothing);
        h2o_send(request, nullptr, 0, H2O_SEND_STATE_FINAL);
        return;
    }
    auto* sender = static_cast<FileSender*>(h2o_mem_alloc_pool(&request->pool, sizeof(FileSender)));
    sender->super = { OnProceed, OnStop };
    sender->fd = fd;
    sender->offset = static_cast<off_t>(first);
    sender->left = length;
    sender->bufferSize = std::min(sender->left, READ_PIECE);
    sender->buffer = static_cast<char*>(h2o_mem_alloc_pool(&request->pool, sender->bufferSize));
    h2o_start_response(request, &sender->super);
    SendNextPiece(sender, request);
}

// Answers a GET or HEAD from the file opened as `fd` (taken over): 304 when the client's copy is
// current, 206 or 416 for a range, 200 with the whole file otherwise.
void AnswerFromFile(HttpFileServer::State& s, h2o_req_t* request, int fd, const struct stat& status, bool get) {
    auto* validators = static_cast<Validators*>(h2o_mem_alloc_pool(&request->pool, sizeof(Validators)));
    ReadValidators(status, validators);
    if (IsUnchangedForClient(request, *validators, status.st_mtime)) {
        close(fd);
        request->res.status = 304;
        request->res.reason = "Not Modified";
        AddHeader(request, H2O_TOKEN_ETAG, validators->tag, validators->tagLength);
        h2o_send_inline(request, nullptr, 0);
        return;
    }

    const std::size_t size = static_cast<std::size_t>(status.st_size);
    auto range = FindHeader(request, H2O_TOKEN_RANGE);
    if (range && IfRangeHolds(request, *validators, status.st_mtime)) {
        std::size_t first = 0;
        std::size_t length = size;
        switch (ReadRange(*range, size, &first, &length)) {
            case RangeAnswer::UNSATISFIABLE: {
                close(fd);
                char* text = static_cast<char*>(h2o_mem_alloc_pool(&request->pool, 32));
                int textLength = snprintf(text, 32, "bytes */%zu", size);
                AddHeader(request, H2O_TOKEN_CONTENT_RANGE, text, static_cast<std::size_t>(std::max(textLength, 0)));
                h2o_send_error_416(request, "Request Range Not Satisfiable", "requested range not satisfiable",
                                   H2O_SEND_ERROR_KEEP_HEADERS);
                return;
            }
            case RangeAnswer::PART: {
                char* text = static_cast<char*>(h2o_mem_alloc_pool(&request->pool, 80));
                int textLength = snprintf(text, 80, "bytes %zu-%zu/%zu", first, first + length - 1, size);
                AddHeader(request, H2O_TOKEN_CONTENT_RANGE, text, static_cast<std::size_t>(std::max(textLength, 0)));
                SendFile(s, request, fd, *validators, true, first, length, get);
                return;
            }
            case RangeAnswer::WHOLE: break;
        }
    }
    SendFile(s, request, fd, *validators, false, 0, size, get);
}

int OnCacheRequest(h2o_handler_t* self, h2o_req_t* request) {
    HttpFileServer::State& s = *reinterpret_cast<CacheHandler*>(self)->state;
    std::string_view path(request->path_normalized.base, request->path_normalized.len);
    if (!IsPlainFilePath(path)) {
        h2o_send_error_404(request, "Not Found", "not found", 0);
        return 0;
    }
    if (s.rootFd < 0) s.rootFd = open(s.documentRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    h2o_iovec_t relative = h2o_strdup(&request->pool, path.data() + 1, path.size() - 1);
    struct stat status;
    int fd = s.rootFd < 0 ? -1 : OpenCachedFile(s.rootFd, relative.base, &status);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) {
            h2o_send_error_503(request, "Service Unavailable", "please try again later", 0);
            return 0;
        }
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        h2o_send_error_404(request, "Not Found", "not found", 0);
        if (missing && s.onMiss) s.onMiss(std::string(relative.base, relative.len));
        return 0;
    }

    bool get = h2o_memis(request->method.base, request->method.len, H2O_STRLIT("GET"));
    bool head = !get && h2o_memis(request->method.base, request->method.len, H2O_STRLIT("HEAD"));
    if (!get && !head) {
        close(fd);
        AddHeader(request, H2O_TOKEN_ALLOW, H2O_STRLIT("GET, HEAD"));
        h2o_send_error_405(request, "Method Not Allowed", "method not allowed", H2O_SEND_ERROR_KEEP_HEADERS);
        return 0;
    }
    AnswerFromFile(s, request, fd, status, get);
    return 0;
}

}  // namespace

HttpFileServer::HttpFileServer() : m_state(std::make_unique<State>()) {}

HttpFileServer::~HttpFileServer() { Shutdown(); }

void HttpFileServer::SetBindFailureForTesting(bool fail) { failBindForTesting = fail; }

void HttpFileServer::SetOpenat2UnavailableForTesting(bool unavailable) { noOpenat2ForTesting = unavailable; }

std::optional<std::string> HttpFileServer::RequestedFileName(std::string_view target) {
    h2o_mem_pool_t pool;
    h2o_mem_init_pool(&pool);
    std::size_t queryAt = SIZE_MAX;
    std::size_t* normalizedIndexes = nullptr;
    h2o_iovec_t normalized = h2o_url_normalize_path(&pool, target.data(), target.size(), &queryAt, &normalizedIndexes);
    std::string_view path(normalized.base, normalized.len);
    std::optional<std::string> name;
    if (IsPlainFilePath(path)) name = std::string(path.substr(1));
    h2o_mem_clear_pool(&pool);
    return name;
}

std::optional<std::string> HttpFileServer::ReadRequestedFile(const std::string& documentRoot, std::string_view target,
                                                             std::size_t limit) {
    std::optional<std::string> name = RequestedFileName(target);
    if (!name) return std::nullopt;
    int rootFd = open(documentRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return std::nullopt;
    struct stat status;
    int fd = OpenCachedFile(rootFd, name->c_str(), &status);
    close(rootFd);
    if (fd < 0) return std::nullopt;
    std::string bytes(std::min(limit, static_cast<std::size_t>(status.st_size)), '\0');
    ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
    close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

bool HttpFileServer::Initialize() {
    State& s = *m_state;
    if (s.contextReady) return true;

    h2o_config_init(&s.config);
    s.configured = true;
    // Plain HTTP/1.1 only, no open-file cache (a replaced file must be seen by the next request),
    // and no product banner.
    s.config.http1.upgrade_to_http2 = 0;
    s.config.filecache.capacity = 0;
    s.config.max_request_entity_size = MAX_REQUEST_BODY;
    s.config.server_name = h2o_iovec_init(H2O_STRLIT("Tlvc"));
    h2o_hostconf_t* host = h2o_config_register_host(&s.config, h2o_iovec_init(H2O_STRLIT("default")), 65535);
    // The handlers come with Serve; the path is registered now because the context records its
    // paths when it is made.
    s.pathconf = h2o_config_register_path(host, "/", 0);

    s.loop = h2o_evloop_create();
    h2o_context_init(&s.context, s.loop, &s.config);
    s.contextReady = true;
    s.acceptContext.ctx = &s.context;
    s.acceptContext.hosts = s.config.hosts;
    return true;
}

bool HttpFileServer::Listen() {
    State& s = *m_state;
    if (s.listenFd >= 0) return true;
    if (failBindForTesting) return false;

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Only the game page on this machine may read the cache; it always addresses 127.0.0.1.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
        close(fd);
        return false;
    }
    s.listenFd = fd;
    return true;
}

void HttpFileServer::SetMissHandler(std::function<void(const std::string& relative)> handler) {
    m_state->onMiss = std::move(handler);
}

bool HttpFileServer::Serve(const std::string& documentRoot, const ContentTypes& contentTypes) {
    State& s = *m_state;
    if (s.serving) return true;
    if (!s.contextReady || s.listenFd < 0) return false;

    s.documentRoot = documentRoot;
    while (s.documentRoot.size() > 1 && s.documentRoot.back() == '/') s.documentRoot.pop_back();

    s.rootFd = open(s.documentRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    s.types = h2o_mimemap_create();
    for (const auto& [extension, type] : contentTypes)
        h2o_mimemap_define_mimetype(s.types, extension.c_str(), type.c_str(), nullptr);

    auto* handler = reinterpret_cast<CacheHandler*>(h2o_create_handler(s.pathconf, sizeof(CacheHandler)));
    handler->super.on_req = OnCacheRequest;
    handler->state = &s;

    s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s.wakeFd >= 0) {
        s.wakeSocket = h2o_evloop_socket_create(s.loop, s.wakeFd, H2O_SOCKET_FLAG_DONT_READ);
        s.wakeSocket->data = &s;
        h2o_socket_read_start(s.wakeSocket, OnWake);
    }

    s.listener = h2o_evloop_socket_create(s.loop, s.listenFd, H2O_SOCKET_FLAG_DONT_READ);
    s.listener->data = &s;
    h2o_socket_read_start(s.listener, OnAccept);

    sockaddr_in bound {};
    socklen_t length = sizeof bound;
    if (getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) s.port = ntohs(bound.sin_port);
    s.serving = true;
    return true;
}

bool HttpFileServer::IsListening() const { return m_state->listenFd >= 0; }

std::uint16_t HttpFileServer::Port() const { return m_state->port; }

void HttpFileServer::Poll(int timeoutMs) {
    if (!m_state->loop) return;
    BlockBrokenPipeSignal();
    h2o_evloop_run(m_state->loop, timeoutMs);
}

void HttpFileServer::Wake() {
    if (m_state->wakeFd < 0) return;
    std::uint64_t one = 1;
    ssize_t ignored = write(m_state->wakeFd, &one, sizeof one);
    (void)ignored;
}

void HttpFileServer::CloseConnections() {
    State& s = *m_state;
    if (!s.loop) return;
    BlockBrokenPipeSignal();
    if (s.listener) h2o_socket_read_stop(s.listener);
    // H2O has no call to drop a connection from outside: shutting the socket down makes its
    // pending read or write fail, and the connection then closes itself on the next rounds.
    for (Connection* connection : s.connections) shutdown(h2o_socket_get_fd(connection->socket), SHUT_RDWR);
    auto deadline = std::chrono::steady_clock::now() + CLOSE_GRACE;
    while (!s.connections.empty() && std::chrono::steady_clock::now() < deadline) h2o_evloop_run(s.loop, 10);

    // The socket buffers this thread recycles would outlive it unreachable.
    h2o_mem_recycle_t& spare = h2o_socket_buffer_prototype.allocator;
    while (spare.cnt > 0) free(h2o_mem_alloc_recycle(&spare, 1));
}

void HttpFileServer::Shutdown() {
    State& s = *m_state;
    if (s.listener) {
        h2o_socket_close(s.listener);
    } else if (s.listenFd >= 0) {
        close(s.listenFd);
    }
    s.listener = nullptr;
    s.listenFd = -1;
    if (s.wakeSocket) {
        h2o_socket_close(s.wakeSocket);
    } else if (s.wakeFd >= 0) {
        close(s.wakeFd);
    }
    s.wakeSocket = nullptr;
    s.wakeFd = -1;

    if (!s.connections.empty()) {
        // A connection that would not close holds timers of the context; freeing the context
        // under it would crash. Leave the rest to the end of the process.
        (void)m_state.release();
        m_state = std::make_unique<State>();
        return;
    }
    if (s.contextReady) h2o_context_dispose(&s.context);
    if (s.loop) h2o_evloop_destroy(s.loop);
    if (s.configured) h2o_config_dispose(&s.config);
    if (s.types) h2o_mem_release_shared(s.types);
    if (s.rootFd >= 0) close(s.rootFd);
    m_state = std::make_unique<State>();
}

}  // namespace platform
