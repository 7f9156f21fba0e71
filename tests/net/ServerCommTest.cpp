/*
 * Runs ServerComm's request functions against a local OperatorSimulator serving files written to a
 * temporary directory, with results handed back through the MessageQueue pumped on the test
 * thread. Each test binds handlers on a ServerComm, sends requests, then pumps until
 * OwnedRequestsForTesting reaches zero, which shows every request was handled or dropped and
 * freed. The fixture drains the queue and shortens the transfer limits before each test;
 * afterwards it checks nothing is left, sets the limits to 15000 and 30000 and stops refusing
 * thread starts, so no test's settings carry into the next.
 */
#include "net/ServerComm.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/CMD5.h"
#include "net/HttpInternals.h"
#include "net/HttpRequest.h"
#include "platform/MessageQueue.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;
using Fault = test::OperatorSimulator::Fault;
using platform::MessageQueue;
using test::PumpMessages;

namespace {

// How long a transfer's result may take to arrive.
constexpr std::chrono::milliseconds WAIT = 10s;

// What the resource handler reported for one index; the body is compared only for files expected
// to complete.
struct ResourceResult {
    bool failed { false };
    std::string body;
};

class ServerCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageQueue::Instance().BindToCurrentThread();
        // Pumping once here processes whatever an earlier test left queued before the count of
        // owned requests is checked.
        MessageQueue::Instance().Pump();
        SetTransferLimits(3000, 1000);
        // An ASSERT in SetUp keeps the test body from running, so a test never starts on top of
        // another test's requests.
        ASSERT_EQ(OwnedRequestsForTesting(), 0u) << "an earlier test left requests behind";
    }

    void TearDown() override {
        EXPECT_TRUE(AllHandled()) << OwnedRequestsForTesting();
        SetTransferLimits(15000, 30000);
        // Reset here as well, so a test that failed while thread starts were refused does not
        // leave them refused for the tests after it.
        FailThreadStartsForTesting(false);
    }

    // Every request sent so far has been handled or dropped, and freed.
    static bool AllHandled(std::chrono::milliseconds timeout = 10s) {
        // Pumps messages until no request is owned or the timeout passes, and returns whether the
        // count reached zero.
        return PumpMessages([] { return OwnedRequestsForTesting() == 0; }, timeout);
    }

    std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

    // Declared before m_server, so the directory exists when the server is built from its path,
    // and it outlives the server on destruction.
    test::TempDir m_dir;
    test::OperatorSimulator m_server { m_dir.Path() };
};

TEST_F(ServerCommTest, ResourceHandlerHearsEachFileWithItsOwnIndex) {
    struct Case {
        unsigned index;
        const char* path;  // nullptr: the URL is empty
        Fault fault;
        bool failed;
    };
    // Indices 0xFFFF and 0 show that large and zero indices come back as given; each faulty case
    // and the empty URL expect a failed result.
    const std::vector<Case> cases = {
        { 0xFFFF, "a.bin", Fault::None, false },      { 0, "b.bin", Fault::None, false },
        { 12, "page404.bin", Fault::NotFound, true }, { 13, "page500.bin", Fault::ServerError, true },
        { 14, "empty.bin", Fault::Empty, true },      { 15, "cut.bin", Fault::CutOff, true },
        { 16, nullptr, Fault::None, true },
    };
    std::map<unsigned, std::string> served;
    for (const Case& c : cases) {
        // The empty-URL case serves nothing: its request is refused at sending, yet it still gets
        // one failed result through the queue.
        if (!c.path) continue;
        // Each body starts with its path so no two match, e.g. index 12 gives "page404.bin"
        // followed by 2000 'm' ('a' + 12).
        served[c.index] = std::string(c.path) + std::string(2000, static_cast<char>('a' + c.index % 26));
        m_dir.Write(c.path, served[c.index]);
        // Faults are keyed by the server-side path, which carries a leading slash.
        if (c.fault != Fault::None) m_server.SetFault(std::string("/") + c.path, c.fault);
    }

    auto comm = std::make_shared<ServerComm>();
    std::map<unsigned, ResourceResult> results;
    comm->BindResourceHandler([&](bool failed, unsigned index, const std::string& body, const std::string& md5) {
        // A second result for the same index would mean the transfer was reported twice.
        EXPECT_FALSE(results.count(index)) << "second result for " << index;
        results[index] = { failed, body };
        // A completed file comes with the digest of its bytes, computed as they arrived.
        if (!failed) EXPECT_EQ(md5, Md5Hex(body));
    });
    for (const Case& c : cases) {
        // The send reports success exactly when the URL is non-empty.
        EXPECT_EQ(RequestResourceFile(comm, c.path ? Url(c.path) : "", c.index), c.path != nullptr);
    }
    EXPECT_TRUE(results.empty()) << "a result was handed over inside the sending call";
    ASSERT_TRUE(AllHandled());

    // Every case, the refused empty URL included, yields exactly one result.
    ASSERT_EQ(results.size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(results[c.index].failed, c.failed);
        if (!c.failed) {
            EXPECT_EQ(results[c.index].body, served[c.index]);
        }
    }
}

// A sender whose worker cannot start still hears of its task, later, as a failure.
TEST_F(ServerCommTest, UnstartableResourceRequestFailsThroughTheQueue) {
    auto comm = std::make_shared<ServerComm>();
    std::vector<std::pair<bool, unsigned>> results;
    comm->BindResourceHandler([&](bool failed, unsigned index, const std::string&, const std::string&) {
        results.emplace_back(failed, index);
    });

    // With thread starts refused, the send reports false, yet index 41 still gets a failure result
    // later through the queue.
    FailThreadStartsForTesting(true);
    EXPECT_FALSE(RequestResourceFile(comm, Url("x.bin"), 41));
    FailThreadStartsForTesting(false);
    // Thread starts are allowed again first, so this false comes from the null ServerComm alone;
    // with no handler to tell, index 42 produces no result.
    EXPECT_FALSE(RequestResourceFile(nullptr, Url("x.bin"), 42));
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(AllHandled());
    EXPECT_EQ(results, (std::vector<std::pair<bool, unsigned>> { { true, 41 } }));
    // Neither request reached the server.
    EXPECT_EQ(m_server.RequestCount("/x.bin"), 0u);
}

TEST_F(ServerCommTest, JsonRepliesReachTheirHandlerOnlyWhenTheyParse) {
    struct Case {
        const char* path;
        bool notices;  // otherwise the version request
        std::string body;
        Fault fault;
        bool delivered;
    };
    const std::vector<Case> cases = {
        { "version.json", false, R"({"version": "1.2.7", "force": true})", Fault::None, true },
        { "notices.json", true, R"([{"title": "Maintenance"}, {"title": "Event"}])", Fault::None, true },
        { "version.html", false, "<html><body>Service unavailable</body></html>", Fault::None, false },
        { "truncated.json", true, R"({"notices": [1, 2)", Fault::None, false },
        { "deep.json", false, std::string(100000, '[') + std::string(100000, ']'), Fault::None, false },
        { "error.json", false, R"({"version": "6.6.6"})", Fault::ServerError, false },
        { "empty.json", true, R"({"x": 1})", Fault::Empty, false },
        { "cut.json", false, R"({"version": ")" + std::string(4000, '9') + R"("})", Fault::CutOff, false },
    };

    struct Heard {
        std::vector<Json::Value> notices, versions;
    };
    // Kept alive until every reply is handled, since a destroyed ServerComm hears nothing.
    std::vector<std::shared_ptr<ServerComm>> comms;
    std::vector<Heard> heard(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        m_dir.Write(c.path, c.body);
        if (c.fault != Fault::None) m_server.SetFault(std::string("/") + c.path, c.fault);
        auto comm = std::make_shared<ServerComm>();
        // Both handlers are bound on each ServerComm, so a reply sent to the wrong one shows up in
        // the other list.
        comm->BindNoticeHandler([&heard, i](const Json::Value& v) { heard[i].notices.push_back(v); });
        comm->BindVersionHandler([&heard, i](const Json::Value& v) { heard[i].versions.push_back(v); });
        EXPECT_TRUE(c.notices ? RequestNotices(comm, Url(c.path)) : RequestVersion(comm, Url(c.path)));
        comms.push_back(comm);
    }
    ASSERT_TRUE(AllHandled());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        const auto& mine = c.notices ? heard[i].notices : heard[i].versions;
        const auto& other = c.notices ? heard[i].versions : heard[i].notices;
        EXPECT_TRUE(other.empty());
        ASSERT_EQ(mine.size(), c.delivered ? 1u : 0u);
    }
    EXPECT_EQ(heard[0].versions[0]["version"].asString(), "1.2.7");
    EXPECT_TRUE(heard[0].versions[0]["force"].asBool());
    ASSERT_EQ(heard[1].notices[0].size(), 2u);
    EXPECT_EQ(heard[1].notices[0][1]["title"].asString(), "Event");
}

TEST_F(ServerCommTest, ThrowingOrMissingHandlersLoseNothingElse) {
    m_dir.Write("v.json", R"({"version": "1"})");
    m_dir.Write("r.bin", "resource");
    auto comm = std::make_shared<ServerComm>();
    int versions = 0;
    std::vector<unsigned> resources;
    comm->BindVersionHandler([&](const Json::Value&) {
        ++versions;
        throw std::runtime_error("handler failed");
    });
    comm->BindResourceHandler([&](bool failed, unsigned index, const std::string&, const std::string&) {
        resources.push_back(index);
        // A thrown non-standard value must not stop result 3, which is sent after it.
        throw 7;
    });
    auto unbound = std::make_shared<ServerComm>();

    EXPECT_TRUE(RequestVersion(comm, Url("v.json")));
    EXPECT_TRUE(RequestResourceFile(comm, Url("r.bin"), 1));
    // A ServerComm with no handlers still has its requests sent and freed.
    EXPECT_TRUE(RequestNotices(unbound, Url("v.json")));
    EXPECT_TRUE(RequestResourceFile(unbound, Url("r.bin"), 2));
    EXPECT_TRUE(RequestResourceFile(comm, Url("r.bin"), 3));
    ASSERT_TRUE(AllHandled());
    EXPECT_EQ(versions, 1);
    // Results may arrive in any order.
    std::sort(resources.begin(), resources.end());
    EXPECT_EQ(resources, (std::vector<unsigned> { 1, 3 }));
}

// A window that closes while its transfers run: their results are dropped and freed.
TEST_F(ServerCommTest, DestroyedServerCommHearsNothing) {
    m_dir.Write("stall.bin", std::string(5000, 's'));
    m_dir.Write("slow.bin", std::string(2000, 'w'));
    m_server.SetFault("/stall.bin", Fault::Stall);
    m_server.SetSlow("/slow.bin", 100, 100);  // about 2 s
    SetTransferLimits(3000, 3000);

    int calls = 0;
    auto comm = std::make_shared<ServerComm>();
    comm->BindResourceHandler([&](bool, unsigned, const std::string&, const std::string&) { ++calls; });
    comm->BindVersionHandler([&](const Json::Value&) { ++calls; });
    EXPECT_TRUE(RequestResourceFile(comm, Url("stall.bin"), 1));
    EXPECT_TRUE(RequestResourceFile(comm, Url("slow.bin"), 2));
    EXPECT_TRUE(RequestVersion(comm, Url("slow.bin")));
    // Waits until the server has seen all three requests, slow.bin twice, so they are in flight
    // when the ServerComm goes away.
    ASSERT_TRUE(PumpMessages(
        [&] { return m_server.RequestCount("/stall.bin") == 1 && m_server.RequestCount("/slow.bin") == 2; }, WAIT));
    EXPECT_FALSE(RequestResourceFile(comm, "", 3));  // its failure is queued, not yet handled
    // Three transfers in flight plus the queued failure of the empty URL.
    EXPECT_EQ(OwnedRequestsForTesting(), 4u);
    std::weak_ptr<ServerComm> watch = comm;
    comm.reset();
    // Expiry shows that no request holds a strong reference to the ServerComm.
    ASSERT_TRUE(watch.expired());

    ASSERT_TRUE(AllHandled());
    EXPECT_EQ(calls, 0);
}

}  // namespace
