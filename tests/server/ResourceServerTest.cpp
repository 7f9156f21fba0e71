/*
 * Runs a ResourceServer through real HTTP requests made with libcurl, against a temporary program
 * directory whose update subdirectory is the cache the server serves. The fixture points the
 * executable path at that directory in SetUp and destroys the server in TearDown before clearing
 * the test switches. Client wraps one reused easy handle, so keep-alive reuse can be seen, and Raw
 * puts any request target on the wire unchanged. The tests cover serving and 404s, start and stop,
 * bind failure, content types, keeping every request inside the cache (links and renames racing it
 * included), HEAD, ranges and conditions, concurrent clients, prompt shutdown and listening on
 * loopback alone.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/FileUtils.h"
#include "platform/ExecutablePath.h"
#include "platform/HttpFileServer.h"
#include "server/ResourceServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using test::WaitFor;

// What one request gave back: status stays 0 when no response came, contentLength is -1 when the
// server sent no Content-Length, and newConnections is 0 when an open connection was reused.
struct Reply {
    CURLcode result { CURLE_OK };
    long status { 0 };
    std::string body;
    std::string contentType;
    std::string headers;  // as received, lines with CR LF
    curl_off_t contentLength { -1 };
    long newConnections { 0 };
};

// Write and header callback for libcurl: appends each chunk to the std::string passed as target
// and returns the full byte count, since any other return value makes libcurl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One libcurl handle; its connection is kept between requests as a browser keeps it.
class Client {
public:
    // The handle lives as long as the Client, so libcurl keeps its connection between Get and Raw
    // calls; copying is deleted because two copies would clean up the same handle.
    Client() : m_curl(curl_easy_init()) {}
    ~Client() { curl_easy_cleanup(m_curl); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // GET of `path` (sent as written, no dot removal) from `host`.
    Reply Get(std::uint16_t port, const std::string& path, const std::string& host = "127.0.0.1") {
        // No target is passed, so libcurl builds the request line from the URL's path.
        return Perform("GET", "http://" + host + ":" + std::to_string(port) + path, nullptr, {});
    }
    // A request whose line carries `target` byte for byte, whatever it holds.
    Reply Raw(std::uint16_t port, const std::string& target, const std::vector<std::string>& headers = {},
              const std::string& method = "GET") {
        // The URL only names the server; the request target replaces its path, so strings that are
        // no URL path, such as absolute file paths or full URLs, reach the server unchanged.
        return Perform(method, "http://127.0.0.1:" + std::to_string(port) + "/", target.c_str(), headers);
    }

private:
    // Every option is set again on each call because the reused handle keeps options from the
    // previous request; CUSTOMREQUEST, for example, is cleared for GET and HEAD so that an earlier
    // POST does not stick.
    Reply Perform(const std::string& method, const std::string& url, const char* target,
                  const std::vector<std::string>& headers) {
        Reply reply;
        curl_slist* list = nullptr;
        for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_REQUEST_TARGET, target);
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, list);
        // HEAD is made with NOBODY, so libcurl waits for no body; any method other than GET or
        // HEAD is sent through CUSTOMREQUEST without a body.
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method == "GET" || method == "HEAD" ? nullptr : method.c_str());
        // Keeps libcurl from removing dot segments and doubled slashes from the URL, so paths such
        // as /sub/./file.txt arrive as written.
        curl_easy_setopt(m_curl, CURLOPT_PATH_AS_IS, 1L);
        // No proxy from the environment may sit between the test and the loopback server.
        curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "*");
        // Without signals libcurl handles can run on several threads at once, as the concurrent
        // tests need; the 20 second timeout bounds a hung request.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, Append);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &reply.headers);
        reply.result = curl_easy_perform(m_curl);
        // The header list is detached before it is freed, so the reused handle keeps no pointer to
        // freed memory for its next request.
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(list);
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &reply.status);
        char* type = nullptr;
        // The type string belongs to the handle and changes with the next request, so it is copied
        // at once; it stays empty when the server sent no Content-Type.
        if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.contentType = type;
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.contentLength);
        // Counts connections newly opened for this transfer: 0 means the previous connection was
        // reused, which the keep-alive checks rely on.
        curl_easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &reply.newConnections);
        return reply;
    }

    CURL* m_curl;
};

// Deterministic filler: the same size and seed always give the same bytes, so a download can be
// compared with the expected content, and different seeds give different files.
std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Every entry below `root` with its size (directories as -1): what a request must not change.
std::set<std::pair<std::string, std::intmax_t>> Snapshot(const fs::path& root) {
    std::set<std::pair<std::string, std::intmax_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Links are not counted as files because is_regular_file follows a link and would report
        // its target instead.
        bool file = entry.is_regular_file() && !entry.is_symlink();
        entries.emplace(entry.path().string(), file ? static_cast<std::intmax_t>(entry.file_size()) : -1);
    }
    return entries;
}

// Each test gets a fresh temporary program directory and a server whose close callback counts its
// calls in closeRequests.
class ResourceServerTest : public ::testing::Test {
protected:
    // Points the executable path into the temporary directory, so the server's cache is
    // program/update and its log program/log.txt, as the tests below expect.
    void SetUp() override { platform::OverrideExecutablePath((program / "Tlvc").string()); }
    void TearDown() override {
        // The server is destroyed before the test switches and the executable path are reset, so
        // no later test inherits either.
        server.reset();
        platform::HttpFileServer::SetBindFailureForTesting(false);
        platform::HttpFileServer::SetOpenat2UnavailableForTesting(false);
        platform::OverrideExecutablePath("");
    }

    void Start() {
        ASSERT_TRUE(server->StartResourceServer());
        // Port 0 means no listener is up.
        ASSERT_NE(server->port, 0);
    }
    // Writes a file into the cache and returns its contents.
    std::string Cache(const std::string& relative, const std::string& contents) {
        // Paths are relative to the update directory; the file may be written before or after
        // Start.
        program.Write("update/" + relative, contents);
        return contents;
    }

    test::TempDir program;
    int closeRequests { 0 };
    // The callback given to the server counts how often it asks its owner to close.
    std::unique_ptr<ResourceServer> server = std::make_unique<ResourceServer>([this] { ++closeRequests; });
};

TEST_F(ResourceServerTest, MakesTheCacheAndServesItsFilesByteForByte) {
    // The cache does not exist before the start, so the start itself creates it and sets
    // documentRoot to its path with a trailing slash.
    ASSERT_FALSE(fs::exists(program / "update"));
    Start();
    EXPECT_TRUE(fs::is_directory(program / "update"));
    EXPECT_EQ(server->documentRoot, (program / "update").string() + "/");

    // Files that appear after the start are served too.
    std::string manifest = Cache("FileVersion.xml",
                                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<files>\r\n"
                                 "  <file name=\"Lobby.swf\" md5=\"0f\" note=\"\xc3\xa9t\xc3\xa9\"/>\r\n</files>\r\n");
    // 300 * 1024 + 7 = 307,207 bytes of filler, plus an empty file, check that large and
    // zero-length bodies arrive unchanged.
    std::string movie = Cache("movies/lobby/Main.swf", Bytes(300 * 1024 + 7, 1));
    std::string empty = Cache("empty.json", "");

    Client client;
    Reply reply = client.Get(server->port, "/FileVersion.xml");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, manifest);
    EXPECT_EQ(reply.contentLength, static_cast<curl_off_t>(manifest.size()));

    reply = client.Get(server->port, "/movies/lobby/Main.swf");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == movie) << "body of " << reply.body.size() << " bytes differs";
    EXPECT_EQ(reply.newConnections, 0) << "keep-alive: the second request reuses the connection";

    reply = client.Get(server->port, "/empty.json");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
}

TEST_F(ResourceServerTest, AnythingButACachedFileIs404AndChangesNothing) {
    Cache("movies/a.swf", "swf");
    Cache("index.html", "index");
    Start();
    // Taken after the start, so the comparison covers only what the requests do.
    auto before = Snapshot(program.Path());

    Client client;
    // Directories never answer with an index file, a listing or a redirect.
    for (const char* path : { "/missing.swf", "/movies/missing.png", "/movies", "/movies/", "/", "/movies/a.swf/x" }) {
        // Covers a missing file, a missing file in an existing directory, a directory with and
        // without a trailing slash, the root, and a path that treats a file as a directory.
        Reply reply = client.Get(server->port, path);
        EXPECT_EQ(reply.status, 404) << path;
        // index.html exists, yet no 404 body may carry its text.
        EXPECT_EQ(reply.body.find("index"), std::string::npos) << path;
    }
    Reply reply = client.Get(server->port, "/movies/a.swf");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.newConnections, 0) << "a 404 keeps the connection";
    // No request created, removed or resized any entry beneath the program directory.
    EXPECT_EQ(Snapshot(program.Path()), before);
}

TEST_F(ResourceServerTest, SecondStartKeepsTheListenerAndItsPort) {
    Cache("a.png", "png");
    Start();
    std::uint16_t port = server->port;
    // A start on a running server returns true and keeps the same port, and the listener still
    // serves.
    EXPECT_TRUE(server->StartResourceServer());
    EXPECT_EQ(server->port, port);
    EXPECT_EQ(Client().Get(port, "/a.png").body, "png");

    server->StopResourceServer();
    // Stopping sets the port back to 0.
    EXPECT_EQ(server->port, 0);
    EXPECT_NE(Client().Get(port, "/a.png").result, CURLE_OK) << "nothing listens after the stop";
    server->StopResourceServer();  // a second stop does nothing
}

TEST_F(ResourceServerTest, BindFailureLogsAndAsksTheOwnerToClose) {
    // The log lives in the program directory; the bind failure must append its line after the
    // existing content, with a CR LF ending.
    program.Write("log.txt", "earlier line\r\n");
    platform::HttpFileServer::SetBindFailureForTesting(true);

    EXPECT_FALSE(server->StartResourceServer());
    EXPECT_EQ(program.Read("log.txt"), "earlier line\r\nmg bind error\r\n");
    // Exactly one request to close reaches the owner.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(server->port, 0);
    EXPECT_FALSE(fs::exists(program / "update")) << "nothing else happens";

    // A later start on the same owner binds as usual.
    platform::HttpFileServer::SetBindFailureForTesting(false);
    Start();
    // Only the failed start called back; the successful one does not.
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(ResourceServerTest, NamesTheContentTypes) {
    struct Case {
        const char* file;
        const char* type;
    };
    // The extension picks the type regardless of case, as PIC2.PNG shows; an unknown extension
    // falls back to application/octet-stream.
    const Case cases[] = {
        { "movie.swf", "application/x-shockwave-flash" },
        { "FileVersion.xml", "text/xml" },
        { "pic.png", "image/png" },
        { "PIC2.PNG", "image/png" },
        { "photo.jpg", "image/jpeg" },
        { "photo.jpeg", "image/jpeg" },
        { "data.json", "application/json" },
        { "code.js", "application/javascript" },
        { "style.css", "text/css" },
        { "page.html", "text/html" },
        { "sound.mp3", "audio/mpeg" },
        { "sound.wav", "audio/wav" },
        { "blob.bin", "application/octet-stream" },
    };
    // Each file holds its own name, so the body shows which file answered.
    for (const Case& c : cases) Cache(std::string("types/") + c.file, c.file);
    Start();
    Client client;
    for (const Case& c : cases) {
        Reply reply = client.Get(server->port, std::string("/types/") + c.file);
        EXPECT_EQ(reply.status, 200) << c.file;
        EXPECT_EQ(reply.contentType, c.type) << c.file;
        EXPECT_EQ(reply.body, c.file);
    }
}

TEST_F(ResourceServerTest, NoRequestReadsOutsideTheCache) {
    program.Write("secret.txt", "SECRET");
    program.Write("other/secret.txt", "SECRET");
    Cache("sub/file.txt", "inside");
    // Links out of the cache: absolute and relative links to a file outside, a link to an outside
    // directory, and sub/up-link, which climbs two levels from update/sub to the program
    // directory.
    fs::create_symlink(program / "secret.txt", program / "update/abs-link.txt");
    fs::create_symlink("../secret.txt", program / "update/rel-link.txt");
    fs::create_directory_symlink(program / "other", program / "update/dir-link");
    fs::create_directory_symlink("../..", program / "update/sub/up-link");
    // A link that stays inside the cache is no escape.
    fs::create_symlink("sub/file.txt", program / "update/alias.txt");
    fs::create_directory_symlink("../sub", program / "update/sub/in-link");
    Start();

    const std::string secret = (program / "secret.txt").string();
    // Targets that would reach a file outside the cache: plain, percent-encoded and backslash dot
    // segments, doubled slashes, the secret's absolute path in several forms, a full URL, a file
    // URL, links leading out, a NUL byte before an extension and a doubled slash inside a path.
    const std::string escapes[] = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E/secret.txt",
        "/sub/%2e%2e/%2e%2e/secret.txt",
        "/..%2fsecret.txt",
        "/sub%2f..%2f..%2fsecret.txt",
        "/%2e%2e%2fsecret.txt",
        "/..\\secret.txt",
        "/sub\\..\\..\\secret.txt",
        "/%5c..%5csecret.txt",
        "/sub/%5c..%5c..%5csecret.txt",
        "//secret.txt",
        "/sub//../../secret.txt",
        "//" + secret.substr(1),
        secret,
        "/" + secret,
        "http://127.0.0.1/../secret.txt",
        "file://" + secret,
        "/abs-link.txt",
        "/rel-link.txt",
        "/dir-link/secret.txt",
        "/sub/up-link/secret.txt",
        // A link is followed only while it stays inside, even when the walk would come back in.
        "/sub/up-link/update/alias.txt",
        "/sub/file.txt%00.png",
        "/sub//file.txt",
    };
    Client client;
    // Kernels without openat2 take another way to the file, which must keep to the cache too.
    for (bool withoutOpenat2 : { false, true }) {
        SCOPED_TRACE(withoutOpenat2 ? "without openat2" : "with openat2");
        // Set for each pass, so the second pass takes every request through the way used when
        // openat2 is missing; TearDown clears it.
        platform::HttpFileServer::SetOpenat2UnavailableForTesting(withoutOpenat2);
        // Ranges and conditional requests keep to the cache as well.
        for (const std::vector<std::string>& headers : std::vector<std::vector<std::string>> {
                 {}, { "Range: bytes=0-" }, { "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT" } }) {
            // Names the header in failure messages; empty for the plain request.
            std::string with = headers.empty() ? "" : " with " + headers[0];
            for (const std::string& target : escapes) {
                Reply reply = client.Raw(server->port, target, headers);
                // Any 4xx or 5xx passes; the exact status does not matter as long as no byte of
                // the secret reaches the body.
                EXPECT_GE(reply.status, 400) << target << with;
                EXPECT_EQ(reply.body.find("SECRET"), std::string::npos) << target << with;
            }
            // Paths that stay inside: a plain file, a file link within the cache, a single-dot
            // segment and a walk through sub/in-link.
            for (const char* target : { "/sub/file.txt", "/alias.txt", "/sub/./file.txt", "/sub/in-link/file.txt" }) {
                Reply reply = client.Raw(server->port, target, headers);
                // No header gives 200; a Range header, whose first letter is R, gives 206 with
                // bytes=0- covering all six bytes; the 1970 If-Modified-Since is older than the
                // file, so the answer is a full 200.
                EXPECT_EQ(reply.status, headers.empty() ? 200 : headers[0][0] == 'R' ? 206 : 200) << target << with;
                EXPECT_EQ(reply.body, "inside") << target << with;
            }
        }
    }
}

// RequestedFileName turns a request target into a name relative to the cache, or nullopt: the
// query is dropped, escapes are decoded before dot segments are resolved, and an empty target, one
// ending in a slash, a doubled slash, a backslash or a NUL byte gives no name.
TEST(RequestedFileName, DecodesTheTargetAndKeepsToPlainNames) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "/a.swf", "a.swf" },
        { "/d/e/f.png?v=3", "d/e/f.png" },
        { "/d/./e/../f.png", "d/f.png" },
        { "/%64/f%2epng", "d/f.png" },
        { "/%e5%be%ae.png", "\xe5\xbe\xae.png" },
        { "/../a.swf", "a.swf" },  // dot segments never climb above the top
        { "/", std::nullopt },
        { "", std::nullopt },
        { "/d/", std::nullopt },
        { "//a.swf", std::nullopt },
        { "/..%2fa.swf", "a.swf" },  // decoded first, then freed of dot segments
        { "/d%2f..%2f..%2fa.swf", "a.swf" },
        { "/a%5c..%5cb", std::nullopt },
        { "/a%00.png", std::nullopt },
    };
    // For example /d%2f..%2f..%2fa.swf decodes to /d/../../a.swf; the second .. cannot climb above
    // the top, which leaves a.swf.
    for (const auto& [target, name] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(platform::HttpFileServer::RequestedFileName(target), name);
    }
}

// A request is answered from the file it opened beneath the cache, never from a second look-up by
// name: links swapped in under the request's path while it runs never reach a file outside.
TEST_F(ResourceServerTest, LinksSwappedInDuringRequestsNeverReachOutside) {
    const std::string secret = "SECRET-outside-the-cache";
    // outside/f.bin and outside.bin hold the secret; in the cache, race/real/f.bin has the bytes
    // of keep.bin, d links to real and r.bin is a hard link to keep.bin, so both targets start
    // inside.
    program.Write("outside/f.bin", secret);
    program.Write("outside.bin", secret);
    const std::string inside = Cache("race/keep.bin", "inside-the-cache-" + std::string(64, 'i'));
    Cache("race/real/f.bin", inside);
    fs::create_directory_symlink("real", program / "update/race/d");
    fs::create_hard_link(program / "update/race/keep.bin", program / "update/race/r.bin");
    Start();

    // r.bin flips between the cached file and a link to a file outside; d between a link to a
    // directory inside and a link to one outside. Each flip is a rename, so every look-up meets
    // one or the other.
    const fs::path race = program / "update/race";
    std::atomic<bool> done { false };
    std::atomic<int> flips { 0 };
    // Errors land in error instead of throwing, so a failed step only skips one state for a round;
    // each round ends with r.bin and d inside again.
    std::thread writer([&] {
        std::error_code error;
        while (!done) {
            fs::create_symlink(program / "outside.bin", race / "r.tmp", error);
            fs::rename(race / "r.tmp", race / "r.bin", error);
            fs::create_directory_symlink(program / "outside", race / "d.tmp", error);
            fs::rename(race / "d.tmp", race / "d", error);
            fs::create_hard_link(race / "keep.bin", race / "r.tmp", error);
            fs::rename(race / "r.tmp", race / "r.bin", error);
            fs::create_directory_symlink("real", race / "d.tmp", error);
            fs::rename(race / "d.tmp", race / "d", error);
            ++flips;
        }
    });

    // Ranges and conditions were the requests answered by a second look-up.
    const std::vector<std::vector<std::string>> headers = {
        { "Range: bytes=0-" },
        { "Range: bytes=3-40" },
        { "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT" },
        { "If-None-Match: \"other\"" },
        {},
    };
    // Both ways of opening a file beneath the cache, each a few thousand requests.
    for (bool withoutOpenat2 : { false, true }) {
        SCOPED_TRACE(withoutOpenat2 ? "without openat2" : "with openat2");
        platform::HttpFileServer::SetOpenat2UnavailableForTesting(withoutOpenat2);
        std::atomic<int> served { 0 };
        std::atomic<int> leaks { 0 };
        // Flips are counted per pass, so each pass must see more than 100 of its own.
        const int flipsBefore = flips;
        std::vector<std::thread> clients;
        for (int c = 0; c < 4; ++c) {
            // Four clients, each on its own connection.
            clients.emplace_back([&, c] {
                Client client;
                auto deadline = Clock::now() + 20s;
                // A few thousand requests, more while the writer lags (a loaded machine).
                for (int i = 0; (i < 1500 || flips - flipsBefore <= 100) && Clock::now() < deadline; ++i) {
                    // (i + c) % 2 alternates the two targets, and the offset c puts two clients on
                    // each target at every step.
                    const char* target = (i + c) % 2 ? "/race/r.bin" : "/race/d/f.bin";
                    // The header sets cycle with i, so every request shape meets both targets over
                    // the run.
                    const auto& with = headers[static_cast<std::size_t>(i) % headers.size()];
                    Reply reply = client.Raw(server->port, target, with);
                    // Any body holding the secret's text counts as a leak, whatever the status.
                    if (reply.body.find("SECRET") != std::string::npos) ++leaks;
                    // A 2xx body that is part of the cached content counts as served; a range such
                    // as bytes 3-40 gives a slice, which find still locates.
                    if (reply.status / 100 == 2 && inside.find(reply.body) != std::string::npos) ++served;
                }
            });
        }
        for (auto& client : clients) client.join();
        EXPECT_EQ(leaks.load(), 0);
        EXPECT_GT(served.load(), 0) << "the cached files were served between the flips";
        // The writer must have kept flipping during the pass, or the requests raced nothing.
        EXPECT_GT(flips - flipsBefore, 100);
    }
    // The writer runs through both passes and stops only here.
    done = true;
    writer.join();
}

TEST_F(ResourceServerTest, AnswersHeadRangesAndConditionsAsAFileServerShould) {
    const std::string movie = Cache("m/movie.swf", Bytes(100000, 3));
    Start();
    Client client;

    // HEAD gives the full length and no body; the etag and last-modified values are read from its
    // headers for the conditional requests below.
    Reply head = client.Raw(server->port, "/m/movie.swf", {}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.contentLength, 100000);
    EXPECT_EQ(head.body, "");
    EXPECT_NE(head.headers.find("last-modified: "), std::string::npos) << head.headers;
    std::size_t at = head.headers.find("etag: ");
    ASSERT_NE(at, std::string::npos) << head.headers;
    // The header names are matched in lower case; 6 skips "etag: ", and the value runs to the CR
    // LF that ends its line.
    std::string etag = head.headers.substr(at + 6, head.headers.find("\r\n", at) - at - 6);

    at = head.headers.find("last-modified: ");
    // 15 is the length of "last-modified: "; the date is reused exactly as the server sent it.
    const std::string modified = head.headers.substr(at + 15, head.headers.find("\r\n", at) - at - 15);

    struct Case {
        std::vector<std::string> headers;
        long status;
        std::string body;          // for 206: the part; for 200: the whole file; 416 has a note
        std::string contentRange;  // expected Content-Range, empty for none
    };
    const std::string all = movie;
    const Case cases[] = {
        { { "Range: bytes=10-19" }, 206, movie.substr(10, 10), "bytes 10-19/100000" },
        { { "Range: bytes=99990-" }, 206, movie.substr(99990), "bytes 99990-99999/100000" },
        { { "Range: bytes=-5" }, 206, movie.substr(99995), "bytes 99995-99999/100000" },
        { { "Range: bytes=99995-200000" }, 206, movie.substr(99995), "bytes 99995-99999/100000" },
        { { "Range: bytes=5-9, 100000-" }, 206, movie.substr(5, 5), "bytes 5-9/100000" },
        { { "Range: BYTES=0-0" }, 206, movie.substr(0, 1), "bytes 0-0/100000" },
        { { "Range: bytes=100000-" }, 416, "", "bytes */100000" },
        { { "Range: bytes=-0" }, 416, "", "bytes */100000" },
        { { "Range: bytes=20-10" }, 416, "", "bytes */100000" },
        { { "Range: bytes=abc" }, 416, "", "bytes */100000" },
        // Several ranges, or another unit: HTTP lets the server send the whole file instead.
        { { "Range: bytes=0-0,0-0,0-0" }, 200, all, "" },
        { { "Range: items=0-5" }, 200, all, "" },
        // If-Range: the part only while the client's copy is this file.
        { { "Range: bytes=0-9", "If-Range: " + etag }, 206, movie.substr(0, 10), "bytes 0-9/100000" },
        { { "Range: bytes=0-9", "If-Range: " + modified }, 206, movie.substr(0, 10), "bytes 0-9/100000" },
        { { "Range: bytes=0-9", "If-Range: \"other\"" }, 200, all, "" },
        { { "Range: bytes=0-9", "If-Range: W/" + etag }, 200, all, "" },
        { { "Range: bytes=0-9", "If-Range: Thu, 01 Jan 1970 00:00:00 GMT" }, 200, all, "" },
        // The tag sent with the whole file is the one the conditional answer compares against.
        { { "If-None-Match: " + etag }, 304, "", "" },
        { { "If-None-Match: \"x\", W/" + etag }, 304, "", "" },
        { { "If-None-Match: *" }, 304, "", "" },
        { { "If-None-Match: \"other\"" }, 200, all, "" },
        { { "If-Modified-Since: " + modified }, 304, "", "" },
        { { "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT" }, 200, all, "" },
        { { "If-Modified-Since: yesterday" }, 200, all, "" },
        { { "If-None-Match: \"other\"", "If-Modified-Since: " + modified }, 200, all, "" },
        { { "If-None-Match: " + etag, "Range: bytes=0-9" }, 304, "", "" },
    };
    // If-None-Match decides first: a match, strong, weak or *, gives 304 even with a Range, and a
    // mismatch gives 200 even where If-Modified-Since alone would give 304; If-Range with a weak
    // tag, another tag or another date gives the whole file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers[0] + (c.headers.size() > 1 ? " + " + c.headers[1] : ""));
        Reply reply = client.Raw(server->port, "/m/movie.swf", c.headers);
        EXPECT_EQ(reply.status, c.status);
        // A 416 carries a note rather than file bytes, so its body is not compared.
        if (c.status != 416) {
            EXPECT_TRUE(reply.body == c.body) << reply.body.size() << " bytes";
        }
        // Content-Range must appear exactly when expected; a 200 or 304 carries none.
        at = reply.headers.find("content-range: ");
        std::string range =
            at == std::string::npos ? "" : reply.headers.substr(at + 15, reply.headers.find("\r\n", at) - at - 15);
        EXPECT_EQ(range, c.contentRange);
        // Every 2xx and 304 answer repeats the tag HEAD reported.
        if (c.status == 304 || c.status / 100 == 2) {
            EXPECT_NE(reply.headers.find("etag: " + etag), std::string::npos);
        }
        if (c.status / 100 == 2) {
            EXPECT_EQ(reply.contentType, "application/x-shockwave-flash");
        }
    }
    // A ranged HEAD reports the part's length, 10 bytes, but still sends no body.
    Reply headRange = client.Raw(server->port, "/m/movie.swf", { "Range: bytes=10-19" }, "HEAD");
    EXPECT_EQ(headRange.status, 206);
    EXPECT_EQ(headRange.contentLength, 10);
    EXPECT_EQ(headRange.body, "");
    Cache("m/empty.swf", "");
    // An empty file has no satisfiable range: bytes=0- starts at its size of 0, and a one-byte
    // suffix has nothing to take.
    EXPECT_EQ(client.Raw(server->port, "/m/empty.swf", { "Range: bytes=0-" }).status, 416);
    EXPECT_EQ(client.Raw(server->port, "/m/empty.swf", { "Range: bytes=-1" }).status, 416);

    // The file is looked up before the method is judged: POST on a file gives 405, on a missing
    // file 404.
    Reply post = client.Raw(server->port, "/m/movie.swf", {}, "POST");
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(client.Raw(server->port, "/m/missing.swf", {}, "POST").status, 404);
    EXPECT_EQ(client.Raw(server->port, "/m/missing.swf", {}, "HEAD").status, 404);
}

TEST_F(ResourceServerTest, ConcurrentClientsGetTheirFilesWhole) {
    std::vector<std::pair<std::string, std::string>> files;
    // 40 files spread over five directories d0 to d4; file 0 is empty and file i takes i * 5000 +
    // i % 7 bytes, for example 65,006 for i = 13.
    for (int i = 0; i < 40; ++i) {
        std::string path = "assets/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".png";
        std::size_t size = i == 0 ? 0 : static_cast<std::size_t>(i) * 5000 + static_cast<std::size_t>(i % 7);
        files.emplace_back(path, Cache(path, Bytes(size, static_cast<unsigned>(i))));
    }
    Start();

    std::atomic<int> good { 0 };
    std::atomic<int> bad { 0 };
    std::vector<std::thread> clients;
    for (unsigned t = 0; t < 8; ++t) {
        // Eight clients, each on its own connection, fetch every file three times in an order
        // shuffled from their own seed, so 8 * 3 * 40 = 960 replies must all be whole.
        clients.emplace_back([&, t] {
            Client client;
            std::vector<std::size_t> order(files.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::mt19937 random(t);
            for (int round = 0; round < 3; ++round) {
                std::shuffle(order.begin(), order.end(), random);
                for (std::size_t i : order) {
                    Reply reply = client.Get(server->port, "/" + files[i].first);
                    (reply.status == 200 && reply.body == files[i].second ? good : bad)++;
                }
            }
        });
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(good.load(), 8 * 3 * 40);
}

TEST_F(ResourceServerTest, FileReplacedWhileServedComesWholeOldOrNew) {
    // Two different bodies, of 204,800 and 153,603 bytes, take turns in the cached file.
    const std::string oldBody = Cache("live/swap.swf", Bytes(200 * 1024, 7));
    const std::string newBody = Bytes(150 * 1024 + 3, 8);
    const std::string stored = test::ClientPath(program / "update/live/swap.swf");
    Start();

    std::atomic<bool> done { false };
    std::atomic<int> replacements { 0 };
    // The writer replaces the file as fast as it can, starting with newBody, until the readers are
    // done.
    std::thread writer([&] {
        bool flip = false;
        while (!done) {
            ASSERT_TRUE(ReplaceFileContents(stored, flip ? oldBody : newBody));
            flip = !flip;
            ++replacements;
        }
    });

    std::atomic<int> mixed { 0 };
    std::atomic<int> sawOld { 0 };
    std::atomic<int> sawNew { 0 };
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            Client client;
            auto deadline = Clock::now() + 15s;
            for (int fetches = 0; Clock::now() < deadline; ++fetches) {
                // A reader stops early only after 40 fetches, once both bodies were seen and the
                // file was replaced more than 10 times; otherwise the 15 second deadline ends it.
                if (fetches >= 40 && sawOld > 0 && sawNew > 0 && replacements > 10) break;
                Reply reply = client.Get(server->port, "/live/swap.swf");
                if (reply.status == 200 && reply.body == oldBody) {
                    ++sawOld;
                } else if (reply.status == 200 && reply.body == newBody) {
                    ++sawNew;
                } else {
                    // Anything else, a failed request included, counts as mixed.
                    ++mixed;
                }
            }
        });
    }
    // done is set only after the readers finish, so the file keeps changing during all their
    // fetches.
    for (auto& reader : readers) reader.join();
    done = true;
    writer.join();

    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(sawOld.load(), 0);
    EXPECT_GT(sawNew.load(), 0);
    EXPECT_GT(replacements.load(), 10);
}

TEST_F(ResourceServerTest, OwnerEndsPromptlyWhileASlowClientDownloads) {
    // 50 << 20 = 52,428,800 bytes, written as zeros by resize_file.
    constexpr std::uintmax_t BIG = 50u << 20;
    program.Write("update/big.swf", "");
    fs::resize_file(program / "update/big.swf", BIG);
    Cache("small.png", "small");
    Start();
    std::uint16_t port = server->port;

    // An idle keep-alive connection ...
    Client idle;
    // This connection stays open and idle in the client after its reply.
    ASSERT_EQ(idle.Get(port, "/small.png").status, 200);

    // ... and a client that asks for the big file, takes its first bytes and then reads no more.
    CURL* slow = curl_easy_init();
    // With CONNECT_ONLY libcurl only opens a connection to the URL's host and port; the request is
    // then written and read by hand with curl_easy_send and curl_easy_recv, so the test decides
    // when reading stops.
    curl_easy_setopt(slow, CURLOPT_URL, ("http://127.0.0.1:" + std::to_string(port) + "/").c_str());
    curl_easy_setopt(slow, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(slow, CURLOPT_CONNECT_ONLY, 1L);
    ASSERT_EQ(curl_easy_perform(slow), CURLE_OK);
    const std::string request = "GET /big.swf HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::size_t sent = 0;
    ASSERT_EQ(curl_easy_send(slow, request.data(), request.size(), &sent), CURLE_OK);
    ASSERT_EQ(sent, request.size());
    std::uintmax_t received = 0;
    char buffer[65536];
    auto receive = [&] {
        std::size_t n = 0;
        // Returns CURLE_AGAIN while no bytes are waiting; received totals every byte taken.
        CURLcode result = curl_easy_recv(slow, buffer, sizeof buffer, &n);
        received += n;
        return result;
    };
    // Waits up to 5 seconds for the first bytes of the big file, so the download is under way
    // before the server goes.
    ASSERT_TRUE(WaitFor([&] { return receive() == CURLE_OK && received > 0; }, 5s));

    auto before = Clock::now();
    // Destroying the server must take less than 1.5 seconds although one client holds an unread
    // download and another an idle connection.
    server.reset();
    auto took = Clock::now() - before;
    EXPECT_LT(took, 1500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";

    // The download was cut off: what was under way in the socket buffers drains, then the end.
    bool ended = WaitFor(
        [&] {
            std::size_t before = received;
            CURLcode result = receive();
            // Done when recv fails with anything but CURLE_AGAIN, or returns CURLE_OK with no new
            // bytes, which libcurl reports once the peer closed the connection.
            return result != CURLE_AGAIN && (result != CURLE_OK || received == before);
        },
        10s);
    EXPECT_TRUE(ended);
    // Fewer than all 52,428,800 bytes arrived, so the transfer was cut rather than finished.
    EXPECT_LT(received, BIG);
    curl_easy_cleanup(slow);
    // The idle client cannot get the file any more once the server is gone.
    EXPECT_NE(idle.Get(port, "/small.png").status, 200);
}

TEST_F(ResourceServerTest, ListensOnTheLoopbackAddressAlone) {
    Cache("a.png", "png");
    Start();
    EXPECT_EQ(Client().Get(server->port, "/a.png").body, "png");
    // 127.0.0.2 is another local address of this machine, which a listener on every interface
    // would answer. Other addresses of the machine are not tried: traffic stays on loopback.
    Reply other = Client().Get(server->port, "/a.png", "127.0.0.2");
    EXPECT_EQ(other.result, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(other.body, "");
}

}  // namespace
