/*
 * Runs the operator simulator script as a child Python process and drives it through HTTP control
 * calls under "__sim/". The constructor fixes an absolute root, initialises libcurl once per
 * process and makes a temporary directory for the port file; Start launches the script and polls
 * that file until a positive port appears, the process ends, or the start timeout passes. Every
 * control call goes through Call, which reuses one curl handle under a mutex. The setters ignore
 * Call's result because Call already reports failures with ADD_FAILURE. StopServing ends the
 * process and drops the handle, and Restart starts again on the port it kept.
 */
#include "tests/support/OperatorSimulator.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace test {

namespace {

// Bounds the polling loop in Start; the error message there says "10 s", so the two must change
// together.
constexpr auto START_TIMEOUT = std::chrono::seconds(10);
// Grace in milliseconds handed to platform::StopProcess when the simulator is stopped.
constexpr int STOP_GRACE_MS = 2000;
// A hung simulator fails a control call within 5 s instead of holding up the test; connecting has
// its own shorter limit.
constexpr long CONTROL_TIMEOUT_MS = 5000;
constexpr long CONTROL_CONNECT_TIMEOUT_MS = 2000;

// The script needs only the standard library, so any Python 3 does. The system interpreter is
// preferred because a version manager's shim in PATH costs a few hundred milliseconds per start;
// TLV_PYTHON names another interpreter.
void PythonCommand(std::string* program, std::vector<std::string>* arguments) {
    // An empty TLV_PYTHON counts as unset.
    if (const char* python = std::getenv("TLV_PYTHON"); python && *python) {
        *program = python;
    } else {
        std::error_code ignored;
        if (std::filesystem::exists("/usr/bin/python3", ignored)) {
            *program = "/usr/bin/python3";
        } else {
            *program = "/usr/bin/env";
            // env looks python3 up in PATH, so "python3" must come first in the arguments, before
            // "-I".
            arguments->push_back("python3");
        }
    }
    // Pushed after the interpreter (or "python3") and before the script path, so it is read as an
    // interpreter option.
    arguments->push_back("-I");  // isolated: no PYTHON* variables, no user site directory
}

// libcurl write callback: appends the size*count bytes to the std::string given as WRITEDATA.
// Returning the full count tells curl all bytes were taken; any other value would abort the
// transfer.
std::size_t AppendToString(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string ToJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the JSON one compact line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool ParseJson(const std::string& text, Json::Value* value, std::string* error) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), value, error);
}

// Keeps only RFC 3986 unreserved characters and turns every other byte into %XX in upper-case hex,
// so "/a b" becomes "%2Fa%20b"; the slash is encoded too.
std::string PercentEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // c is unsigned, so c >> 4 is the high nibble in 0..15 and c & 15 is the low one.
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

// These strings are what the script's fault call receives; the fallback after the switch covers
// values outside the enum.
const char* FaultName(OperatorSimulator::Fault fault) {
    switch (fault) {
        case OperatorSimulator::Fault::None: return "none";
        case OperatorSimulator::Fault::NotFound: return "notfound";
        case OperatorSimulator::Fault::ServerError: return "error500";
        case OperatorSimulator::Fault::Empty: return "empty";
        case OperatorSimulator::Fault::CutOff: return "cutoff";
        case OperatorSimulator::Fault::Stall: return "stall";
        case OperatorSimulator::Fault::Slow: return "slow";
        case OperatorSimulator::Fault::Delay: return "delay";
        case OperatorSimulator::Fault::Refuse: return "refuse";
    }
    return "none";
}

}  // namespace

OperatorSimulator::OperatorSimulator(const std::filesystem::path& root) : OperatorSimulator(root, {}) {}

OperatorSimulator::OperatorSimulator(const std::filesystem::path& root, const std::vector<std::string>& extraArguments,
                                     int port)
    // Absolute now: a restart must find the same root whatever the working directory is by then.
    : m_root(root.empty() ? root : std::filesystem::absolute(root)), m_extraArguments(extraArguments) {
    // curl_global_init must run once before any handle is used; call_once does this for every
    // simulator in the process.
    static std::once_flag curlInitialised;
    std::call_once(curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // The directory lives as long as the object, so Restart writes its port file in the same
    // place.
    m_portDir = std::make_unique<TempDir>();
    Start(port);
}

void OperatorSimulator::Start(int listenPort) {
    const auto& root = m_root;
    const auto portFile = m_portDir->Path() / "port";
    // A stopped run's port file would read as listening before the new process does.
    std::error_code ignored;
    // Without this, a file left by a stopped run would be read as the new process listening.
    std::filesystem::remove(portFile, ignored);

    std::string program;
    std::vector<std::string> arguments;
    PythonCommand(&program, &arguments);
    arguments.push_back(TLV_OPSIM_SCRIPT);
    if (!root.empty()) arguments.insert(arguments.end(), { "--root", root.string() });
    arguments.insert(arguments.end(),
                     { "--port-file", portFile.string(), "--watch-pid", std::to_string(platform::CurrentProcessId()) });
    // With listenPort 0 no --port is passed, and the port is learned from the file.
    if (listenPort > 0) arguments.insert(arguments.end(), { "--port", std::to_string(listenPort) });
    arguments.insert(arguments.end(), m_extraArguments.begin(), m_extraArguments.end());
    m_pid = platform::StartProcess(program, arguments, {});
    if (m_pid < 0) throw std::runtime_error("operator simulator: cannot start " + program);

    // The port file appears complete (written aside, then renamed) once the server listens.
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    for (;;) {
        int exitStatus = -1;
        // The process ended before listening. Setting m_pid to -1 keeps StopServing from stopping
        // a process that is already reaped.
        if (platform::TryWaitForProcess(m_pid, &exitStatus)) {
            m_pid = -1;
            throw std::runtime_error("operator simulator: " + program + " " + TLV_OPSIM_SCRIPT + " ended with status " +
                                     std::to_string(exitStatus) + " before listening (root " + root.string() + ")");
        }
        std::ifstream file(portFile);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int port = 0;
        // An empty or half-written file fails to parse and the loop tries again; from_chars stops
        // at the first non-digit, so a trailing newline is accepted.
        if (std::from_chars(text.data(), text.data() + text.size(), port).ec == std::errc() && port > 0) {
            m_port = port;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // A constructor that throws never runs its destructor, so the process must be stopped
            // here.
            StopServing();
            throw std::runtime_error("operator simulator: no port after 10 s (root " + root.string() + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

OperatorSimulator::~OperatorSimulator() { StopServing(); }

// With m_pid not positive (already stopped, or start failed) no process is stopped, so calling
// this twice does nothing more.
void OperatorSimulator::StopServing() {
    if (m_pid > 0) platform::StopProcess(m_pid, STOP_GRACE_MS);
    m_pid = -1;
    // The control handle's kept connection ended with the process.
    std::lock_guard lock(m_controlMutex);
    if (m_control) curl_easy_cleanup(m_control);
    m_control = nullptr;
}

void OperatorSimulator::Restart() {
    StopServing();
    // m_port is kept from the last start, so the new process listens at the same address.
    Start(m_port);
}

int OperatorSimulator::Port() const { return m_port; }

std::string OperatorSimulator::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

bool OperatorSimulator::Call(const std::string& method, const std::string& what, const std::string& body,
                             std::string* reply) const {
    // The const control calls share the one mutable handle; the mutex lets only one thread use it
    // at a time.
    std::lock_guard lock(m_controlMutex);
    // The handle is created lazily, and again after StopServing has freed it.
    if (!m_control) m_control = curl_easy_init();
    CURL* curl = m_control;
    if (!curl) {
        ADD_FAILURE() << "operator simulator: no curl handle";
        return false;
    }
    // Clears the options of the previous call, such as POST fields, while keeping its cached
    // connection.
    curl_easy_reset(curl);  // the connection stays for the next call
    const std::string url = BaseUrl() + "__sim/" + what;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // "*" bypasses any proxy set in the environment, so loopback calls go straight to the
    // simulator.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for its timeouts, which a multithreaded test cannot allow.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, CONTROL_TIMEOUT_MS);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, CONTROL_CONNECT_TIMEOUT_MS);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, reply);
    curl_slist* headers = nullptr;
    if (method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // curl does not copy POSTFIELDS; body outlives curl_easy_perform because it is the
        // caller's argument.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    // AppendToString only appends, so anything left from an earlier call must go first.
    reply->clear();
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // status stays 0 when no response arrived at all.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    // Any status but 200 counts as failure, and the reply body is added to the message.
    if (result != CURLE_OK || status != 200) {
        ADD_FAILURE() << "operator simulator: " << method << " " << url << " failed: "
                      << (result != CURLE_OK ? curl_easy_strerror(result) : "status " + std::to_string(status)) << " "
                      << *reply;
        return false;
    }
    return true;
}

void OperatorSimulator::SetFault(const std::string& path, Fault fault) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["fault"] = FaultName(fault);
    std::string reply;
    // The result is ignored because Call has already reported any failure.
    Call("POST", "fault", ToJson(body), &reply);
}

void OperatorSimulator::SetSlow(const std::string& path, std::size_t bytesPerTick, int tickMs) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["fault"] = FaultName(Fault::Slow);
    body["bytes_per_tick"] = Json::UInt64(bytesPerTick);
    body["tick_ms"] = tickMs;
    std::string reply;
    Call("POST", "fault", ToJson(body), &reply);
}

void OperatorSimulator::SetDelay(const std::string& path, int delayMs) {
    Json::Value body(Json::objectValue);
    body["path"] = path;
    body["fault"] = FaultName(Fault::Delay);
    body["delay_ms"] = delayMs;
    std::string reply;
    Call("POST", "fault", ToJson(body), &reply);
}

void OperatorSimulator::SetNotices(const std::vector<Notice>& notices) {
    Json::Value list(Json::arrayValue);
    for (const Notice& notice : notices) {
        Json::Value entry(Json::objectValue);
        entry["mid"] = notice.mid;
        entry["msg"] = notice.msg;
        entry["murl"] = notice.murl;
        entry["color"] = notice.color;
        entry["ctime"] = Json::Int64(notice.ctime);
        list.append(entry);
    }
    Json::Value body(Json::objectValue);
    body["notices"] = list;
    std::string reply;
    Call("POST", "notices", ToJson(body), &reply);
}

void OperatorSimulator::SetNoticeError(const std::string& text) {
    Json::Value body(Json::objectValue);
    body["error"] = text;
    std::string reply;
    Call("POST", "notices", ToJson(body), &reply);
}

void OperatorSimulator::SetNoticeBody(const std::string& text) {
    Json::Value body(Json::objectValue);
    body["body"] = text;
    std::string reply;
    Call("POST", "notices", ToJson(body), &reply);
}

void OperatorSimulator::ClearFaults() {
    std::string reply;
    Call("POST", "clear", "", &reply);
}

void OperatorSimulator::SetDown(bool down, bool silent) {
    std::string reply;
    if (!down) {
        Call("POST", "up", "", &reply);
        return;
    }
    Json::Value body(Json::objectValue);
    // silent makes the script read requests and never answer; otherwise it resets their
    // connections.
    body["mode"] = silent ? "silent" : "refuse";
    Call("POST", "down", ToJson(body), &reply);
}

std::vector<OperatorSimulator::Request> OperatorSimulator::Requests() const {
    std::vector<Request> requests;
    std::string reply;
    // A failed call gives an empty list, which Call has already reported.
    if (!Call("GET", "requests", "", &reply)) return requests;
    Json::Value list;
    std::string error;
    if (!ParseJson(reply, &list, &error) || !list.isArray()) {
        ADD_FAILURE() << "operator simulator: request log is no JSON list: " << error;
        return requests;
    }
    for (const auto& entry : list) {
        Request request;
        request.method = entry["method"].asString();
        request.path = entry["path"].asString();
        request.query = entry["query"].asString();
        const Json::Value& headers = entry["headers"];
        for (const auto& name : headers.getMemberNames()) request.headers[name] = headers[name].asString();
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<std::string> OperatorSimulator::Queries(const std::string& path) const {
    std::vector<std::string> queries;
    for (const Request& request : Requests()) {
        // An exact string match, so an encoded and a decoded path count as different paths.
        if (request.path == path) queries.push_back(request.query);
    }
    return queries;
}

std::size_t OperatorSimulator::RequestCount(const std::string& path) const {
    std::string reply;
    Json::Value value;
    std::string error;
    // The path is percent-encoded so that a "?" or "&" in it cannot break the query; "/mc_msg" is
    // sent as "%2Fmc_msg".
    if (!Call("GET", "count?path=" + PercentEncode(path), "", &reply)) return 0;
    if (!ParseJson(reply, &value, &error) || !value["count"].isIntegral()) {
        ADD_FAILURE() << "operator simulator: bad count reply " << reply;
        return 0;
    }
    return static_cast<std::size_t>(value["count"].asUInt64());
}

int OperatorSimulator::ConnectionsAccepted() const {
    std::string reply;
    Json::Value value;
    std::string error;
    // -1 marks a failed call, distinct from zero connections.
    if (!Call("GET", "stats", "", &reply)) return -1;
    if (!ParseJson(reply, &value, &error) || !value["connections"].isIntegral()) {
        ADD_FAILURE() << "operator simulator: bad stats reply " << reply;
        return -1;
    }
    return value["connections"].asInt();
}

void OperatorSimulator::SetVersionReply(const std::string& body) {
    std::string reply;
    Call("POST", "version", body, &reply);
}

namespace {

// On a bad reply this gives an empty object, so ["path"] and ["sha256"] read as "" and callers
// return empty strings.
Json::Value UpgradeProgramInfo(const std::string& reply) {
    Json::Value value;
    std::string error;
    if (!ParseJson(reply, &value, &error) || !value["path"].isString() || !value["sha256"].isString()) {
        ADD_FAILURE() << "operator simulator: bad upgrade reply " << reply;
        return Json::Value(Json::objectValue);
    }
    return value;
}

}  // namespace

std::string OperatorSimulator::UpgradeProgramUrl() const {
    std::string reply;
    if (!Call("GET", "upgrade", "", &reply)) return {};
    const std::string path = UpgradeProgramInfo(reply)["path"].asString();
    return path.empty() ? std::string() : BaseUrl() + path.substr(1);
}

std::string OperatorSimulator::UpgradeProgramSha256() const {
    std::string reply;
    if (!Call("GET", "upgrade", "", &reply)) return {};
    // Makes its own GET, separate from the one in UpgradeProgramUrl.
    return UpgradeProgramInfo(reply)["sha256"].asString();
}

}  // namespace test
