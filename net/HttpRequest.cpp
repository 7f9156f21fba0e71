#include "net/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/AsciiText.h"
#include "base/Md5Stream.h"
#include "net/BodyBufferPool.h"
#include "net/CHttpProxy.h"
#include "net/HttpInternals.h"
#include "net/VHttpCallback.h"
#include "platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long DEFAULT_CONNECT_MS = 15000;
constexpr long DEFAULT_STALL_MS = 15000;
constexpr long MAX_REDIRECTS = 10;

std::atomic<long> g_connectMs { DEFAULT_CONNECT_MS };
std::atomic<long> g_stallMs { DEFAULT_STALL_MS };
std::atomic<std::size_t> g_bodyLimit { HTTP_BODY_LIMIT };
std::atomic<bool> g_failThreadStarts { false };
std::atomic<bool> g_reuse { true };

// What one transfer runs under, fixed when it starts.
struct TransferSettings {
    long connectMs { DEFAULT_CONNECT_MS };
    long stallMs { DEFAULT_STALL_MS };
    std::size_t bodyLimit { HTTP_BODY_LIMIT };
    bool reuse { true };
    std::string caBundle;
    // An https host not known to answer in HTTP/1.1 only.
    bool mayMultiplex { false };
};

// Watches one transfer for silence. libcurl's own low-speed check averages over a window of
// several seconds, so a server that sends a few bytes and then nothing would hold the transfer far
// past the stall limit; the watch ends it once nothing has arrived for the limit itself.
struct TransferWatch {
    CURL* curl { nullptr };
    std::string* body { nullptr };
    bool sized { false };
    std::size_t limit { HTTP_BODY_LIMIT };
    std::chrono::milliseconds stall { DEFAULT_STALL_MS };
    bool overLimit { false };
    bool stalled { false };
    bool requestSent { false };  // the connection exists; before that the connect time-out rules
    Md5Stream* md5 { nullptr };  // hashes the body as it arrives, when the sender asked for it
    Clock::time_point lastArrival {};

    void Arrived() { lastArrival = Clock::now(); }
};

int OnRequestReady(void* user, char*, char*, int, int) {
    auto* watch = static_cast<TransferWatch*>(user);
    watch->requestSent = true;
    watch->Arrived();
    return CURL_PREREQFUNC_OK;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<TransferWatch*>(user)->Arrived();
    return size * count;
}

// A body that reaches the limit is a failure, not a truncated success: answering short aborts the
// transfer with CURLE_WRITE_ERROR.
std::size_t AppendChunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto* watch = static_cast<TransferWatch*>(user);
    const std::size_t bytes = size * count;
    watch->Arrived();
    if (bytes >= watch->limit - watch->body->size()) {
        watch->overLimit = true;
        return 0;
    }
    if (!watch->sized) {
        // One allocation for a body of announced length instead of growing through copies.
        watch->sized = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(watch->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            static_cast<std::size_t>(length) < watch->limit)
            ReserveBody(*watch->body, static_cast<std::size_t>(length));
    }
    watch->body->append(data, bytes);
    // Each piece is hashed while it is still in the processor's cache, on the transfer thread.
    if (watch->md5) watch->md5->Update(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watch = static_cast<TransferWatch*>(user);
    if (watch->requestSent && Clock::now() - watch->lastArrival >= watch->stall) {
        watch->stalled = true;
        return 1;  // CURLE_ABORTED_BY_CALLBACK
    }
    return 0;
}

int MapResult(CURLcode result, long status, const TransferWatch& watch) {
    if (watch.overLimit) return HTTP_RESULT_OTHER;
    // An error page is a failed transfer, whatever happened to its body.
    if (status >= 400) return HTTP_RESULT_HTTP_ERROR;
    switch (result) {
        case CURLE_OK: return HTTP_RESULT_OK;
        case CURLE_OPERATION_TIMEDOUT: return HTTP_RESULT_TIMEOUT;
        case CURLE_ABORTED_BY_CALLBACK: return watch.stalled ? HTTP_RESULT_TIMEOUT : HTTP_RESULT_OTHER;
        case CURLE_COULDNT_RESOLVE_HOST: return HTTP_RESULT_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT: return HTTP_RESULT_NO_CONNECTION;
        default: return HTTP_RESULT_OTHER;  // cut-off body (CURLE_PARTIAL_FILE) among others
    }
}

// The options of one transfer. Certificates are always checked: against the system's
// authorities, or the bundle SSL_CERT_FILE names (as OpenSSL's own tools read it).
void Configure(CURL* curl, HttpRequest& request, TransferWatch& watch, const TransferSettings& settings) {
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    if (!settings.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caBundle.c_str());
    // HTTP/2 where the host offers it in its TLS handshake. While a host's answer is not known, a
    // transfer to it waits for a connection that may carry it rather than open one of its own, so
    // that one connection carries them all; a host known to answer in HTTP/1.1 gets a connection
    // per transfer at once.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_PIPEWAIT, settings.mayMultiplex ? 1L : 0L);
    if (!settings.reuse) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
    // The operator's servers are reached directly, whatever proxy the environment names.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (settings.stallMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.bodyLimit - 1));
    // Larger reads than the default 16 KB: fewer wake-ups and callbacks per file.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &watch);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, OnRequestReady);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &watch);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// "scheme://host:port" of an absolute address: what a connection is kept for.
std::string OriginOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const std::size_t path = url.find_first_of("/?#", scheme + 3);
    return AsciiLower(url.substr(0, path));
}

// One transfer in the loop: the request, what it runs under, and its watch.
struct Transfer {
    HttpRequest* request { nullptr };
    TransferSettings settings;
    TransferWatch watch;
    std::optional<Md5Stream> md5;
};

// Every transfer of the process runs on one thread, in one libcurl multi handle: its connections
// and name lookups serve every later request to the same server, an HTTP/2 connection carries
// many transfers at once, and no thread is made per request. The user-interface thread hands
// requests over and wakes the loop; the loop posts each result back as it finishes.
class TransferLoop {
public:
    // The loop runs libcurl and the TLS library's handshakes; their stacks stay well below this.
    static constexpr std::size_t LOOP_STACK = 1024u * 1024u;
    // Easy handles kept between transfers, so a busy run allocates none.
    static constexpr std::size_t MAX_IDLE = 64;
    static constexpr long MAX_KEPT_CONNECTIONS = 32;

    static TransferLoop& Instance() {
        static TransferLoop* loop = new TransferLoop();  // lives until the process ends
        return *loop;
    }

    // False when the loop cannot run; the caller then keeps the request.
    bool Hand(HttpRequest* request, const TransferSettings& settings) {
        std::lock_guard lock(m_mutex);
        const std::string origin = OriginOf(request->url);
        auto known = m_multiplexes.find(origin);
        TransferSettings own = settings;
        own.mayMultiplex = origin.rfind("https://", 0) == 0 && (known == m_multiplexes.end() || known->second);
        if (!m_multi) {
            m_multi = curl_multi_init();
            if (!m_multi) return false;
            curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
            // Idle connections kept for the next request: libcurl's own default follows the
            // transfers present, so a run that narrows to one transfer at a phase's end would
            // close the connections the next phase needs.
            curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, MAX_KEPT_CONNECTIONS);
        }
        if (!m_running) {
            m_running = platform::StartDetachedThread([this] { Run(); }, LOOP_STACK);
            if (!m_running) return false;
        }
        m_handed.push_back({ request, own });
        curl_multi_wakeup(m_multi);
        return true;
    }

    bool Multiplexes(const std::string& url) {
        std::lock_guard lock(m_mutex);
        auto known = m_multiplexes.find(OriginOf(url));
        return known != m_multiplexes.end() && known->second;
    }

private:
    struct Handed {
        HttpRequest* request;
        TransferSettings settings;
    };

    void Run() {
        for (;;) {
            TakeHanded();
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
                if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
            }
            curl_multi_poll(m_multi, nullptr, 0, running ? 100 : 10000, nullptr);
        }
    }

    void TakeHanded() {
        std::deque<Handed> handed;
        {
            std::lock_guard lock(m_mutex);
            handed.swap(m_handed);
        }
        for (const Handed& next : handed) Add(next.request, next.settings);
    }

    void Add(HttpRequest* request, const TransferSettings& settings) {
        CURL* curl = nullptr;
        if (!m_idle.empty()) {
            curl = m_idle.back();
            m_idle.pop_back();
        } else {
            curl = curl_easy_init();
        }
        if (!curl) {
            CHttpProxy::Instance().PostResult(request, HTTP_RESULT_OTHER);
            return;
        }
        auto* transfer = new Transfer { request, settings, {}, {} };
        TransferWatch& watch = transfer->watch;
        if (request->hashBody) watch.md5 = &transfer->md5.emplace();
        watch.curl = curl;
        watch.body = &request->body;
        watch.limit = settings.bodyLimit;
        watch.stall = std::chrono::milliseconds(settings.stallMs);
        Configure(curl, *request, watch, settings);
        curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer);
        if (curl_multi_add_handle(m_multi, curl) != CURLM_OK) Release(curl, transfer, HTTP_RESULT_OTHER);
    }

    void Finish(CURL* curl, CURLcode result) {
        Transfer* transfer = nullptr;
        curl_easy_getinfo(curl, CURLINFO_PRIVATE, &transfer);
        curl_multi_remove_handle(m_multi, curl);
        if (!transfer) return;
        HttpRequest& request = *transfer->request;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        long version = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
        if (version != 0) {
            std::lock_guard lock(m_mutex);
            m_multiplexes[OriginOf(request.url)] = version >= CURL_HTTP_VERSION_2_0;
        }
        const int code = MapResult(result, status, transfer->watch);
        if (transfer->watch.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
            std::string().swap(request.body);  // never hand out part of an oversized body
        }
        request.bodyMd5 = transfer->md5 && code == HTTP_RESULT_OK ? transfer->md5->FinishHex() : std::string();
        Release(curl, transfer, code);
    }

    // Keeps the handle for the next transfer (its options cleared: they point at this one's
    // buffers) and posts the result, which hands the request back.
    void Release(CURL* curl, Transfer* transfer, int code) {
        const bool reuse = transfer->settings.reuse;
        HttpRequest* request = transfer->request;
        delete transfer;
        if (reuse && m_idle.size() < MAX_IDLE) {
            curl_easy_reset(curl);
            m_idle.push_back(curl);
        } else {
            curl_easy_cleanup(curl);
        }
        CHttpProxy::Instance().PostResult(request, code);
    }

    std::mutex m_mutex;
    std::deque<Handed> m_handed;
    // Per origin, whether its last answer came over a multiplexed connection.
    std::map<std::string, bool> m_multiplexes;
    CURLM* m_multi { nullptr };
    bool m_running { false };
    // Loop thread only.
    std::vector<CURL*> m_idle;
};

}  // namespace

bool StartRequest(HttpRequest* request, const std::string& url, VHttpCallback* callback) {
    if (!request || !callback || url.empty() || request->busy) return false;

    CHttpProxy& proxy = CHttpProxy::Instance();
    request->busy = true;
    request->body = BodyBufferPool::Instance().Take();
    request->url = url;
    proxy.Register(request, callback);
    proxy.Adopt();

    TransferSettings settings;
    settings.connectMs = g_connectMs.load();
    settings.stallMs = g_stallMs.load();
    settings.bodyLimit = g_bodyLimit.load();
    settings.reuse = g_reuse.load();
    if (const char* bundle = std::getenv("SSL_CERT_FILE"); bundle && *bundle) settings.caBundle = bundle;
    bool handed = !g_failThreadStarts.load() && TransferLoop::Instance().Hand(request, settings);
    if (!handed) {
        // The caller keeps the request.
        proxy.Disown();
        proxy.Unregister(request);
        request->busy = false;
        return false;
    }
    return true;
}

void SetTransferLimits(long connectMs, long stallMs) {
    g_connectMs.store(std::max(1L, connectMs));
    g_stallMs.store(std::max(1L, stallMs));
}

void SetBodyLimitForTesting(std::size_t limit) { g_bodyLimit.store(limit ? limit : HTTP_BODY_LIMIT); }

void FailThreadStartsForTesting(bool fail) { g_failThreadStarts.store(fail); }

void SetConnectionReuse(bool reuse) { g_reuse.store(reuse); }

bool HostMultiplexes(const std::string& url) { return TransferLoop::Instance().Multiplexes(url); }
