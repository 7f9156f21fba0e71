#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef void CURL;

namespace test {

class TempDir;

// The operator simulator (tools/opsim/opsim.py) as a child process: an HTTP server on 127.0.0.1
// serving the files below a root, with faults set per URL path and a log of the requests it got.
// Paths are URL paths without the query, as the client sends them (percent-encoding kept); a fault
// set for the decoded form of a path applies too.
class OperatorSimulator {
public:
    // Refuse: the request is read and its connection reset at once, not one byte answered.
    enum class Fault { None, NotFound, ServerError, Empty, CutOff, Stall, Slow, Delay, Refuse };
    struct Request {
        std::string method;
        std::string path;                            // without the query
        std::string query;                           // without the "?"
        std::map<std::string, std::string> headers;  // names lower-cased
    };

    // Starts the simulator serving the files below `root`; waits (bounded, ~10 s) until it listens.
    // A failure to start throws std::runtime_error saying why, which fails the current test.
    explicit OperatorSimulator(const std::filesystem::path& root);
    // The same with further arguments for the script (the demo operator: "--demo", DIR, ...); an
    // empty `root` passes none. `port` 0 listens on a free port, any other on that one.
    OperatorSimulator(const std::filesystem::path& root, const std::vector<std::string>& extraArguments, int port = 0);
    ~OperatorSimulator();  // stops the process (SIGTERM, then SIGKILL after a short grace) and reaps it
    OperatorSimulator(const OperatorSimulator&) = delete;
    OperatorSimulator& operator=(const OperatorSimulator&) = delete;

    int Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>/"
    // Applies to every later request of `path` until changed; Fault::None clears it.
    void SetFault(const std::string& path, Fault fault);
    // Fault::Slow with its pace: `bytesPerTick` bytes every `tickMs` milliseconds.
    void SetSlow(const std::string& path, std::size_t bytesPerTick, int tickMs);
    // Fault::Delay with its length: the whole reply, after `delayMs` milliseconds of silence. The
    // request is logged when it arrives, before the delay.
    void SetDelay(const std::string& path, int delayMs);
    void ClearFaults();  // also clears the request log and ends SetDown(true)

    // The operator stops answering altogether, every path but the control calls, until
    // SetDown(false) or ClearFaults: each request's connection is reset at once, or with `silent`
    // the request is read and never answered. Requests that arrive meanwhile are still logged.
    void SetDown(bool down, bool silent = false);

    // The operator going away and coming back at the same address. StopServing ends the process
    // as the destructor does; Port() and BaseUrl() keep their values, and connections to them now
    // fail. Restart stops it if it runs and starts it again with the same arguments on the same
    // port, waiting as the constructor does (and throwing as it does): faults, request log and
    // counters start empty.
    void StopServing();
    void Restart();

    // The pushed-notice service at NOTICE_PATH answers, from now on and whatever the timeline
    // asked, with these notices (a JSON array, texts in raw UTF-8); with the object
    // {"ERROR": text}; or with `body` as it stands. It starts with the empty array. A failing
    // service is a fault on NOTICE_PATH.
    static constexpr const char* NOTICE_PATH = "/mc_msg";
    struct Notice {
        std::int32_t mid { 0 };
        std::string msg;
        std::string murl;
        std::string color;
        std::int64_t ctime { 0 };
    };
    void SetNotices(const std::vector<Notice>& notices);
    void SetNoticeError(const std::string& text);
    void SetNoticeBody(const std::string& body);

    // Every request except the control calls, in arrival order.
    std::vector<Request> Requests() const;
    std::size_t RequestCount(const std::string& path) const;  // requests whose path equals `path`
    // The queries of the requests whose path equals `path`, in arrival order.
    std::vector<std::string> Queries(const std::string& path) const;
    // TCP connections that carried at least one request (the control calls' own are not counted).
    int ConnectionsAccepted() const;

    // What the version service (/mc_version) answers from now on, byte for byte; until set, a
    // reply that names version 1.1.6.0 and no address.
    void SetVersionReply(const std::string& body);
    // The upgrade program served below /mc_upgrade/, a script that writes upgrade-record.txt
    // beside itself when started ("argc=", "args=", "INSTALLPATH=", "CALLPROCESSID=" lines):
    // its address and its SHA-256.
    std::string UpgradeProgramUrl() const;
    std::string UpgradeProgramSha256() const;

private:
    // A control call; failures are reported with ADD_FAILURE and give false.
    bool Call(const std::string& method, const std::string& what, const std::string& body, std::string* reply) const;
    // Starts the process on `listenPort` (0: a free one) and waits until it listens.
    void Start(int listenPort);

    std::filesystem::path m_root;
    std::vector<std::string> m_extraArguments;
    std::unique_ptr<TempDir> m_portDir;
    int m_pid { -1 };
    int m_port { 0 };
    mutable std::mutex m_controlMutex;
    mutable CURL* m_control { nullptr };  // the control calls' own handle, kept for its connection
};

}  // namespace test
