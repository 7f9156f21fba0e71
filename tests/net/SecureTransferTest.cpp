// Transfers from an https host: Debian's nginx on 127.0.0.1 with a certificate from a test
// authority made for each case. Certificates are always checked; a host that offers HTTP/2 gets
// all the transfers over one connection, and says so to the update run's scheduler.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/HttpRequest.h"
#include "net/VHttpCallback.h"
#include "platform/MessageQueue.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/TlsNginx.h"
#include "tests/support/UiWaits.h"

using namespace std::chrono_literals;

namespace {

constexpr unsigned FILES = 24;

struct Results : VHttpCallback {
    std::vector<std::pair<int, std::string>> got;
    void OnHttpResult(HttpRequest*, int code, const std::string& body) override { got.emplace_back(code, body); }
};

std::string Body(unsigned i) { return std::string(1000 + 997 * i, static_cast<char>('a' + i % 26)); }
std::string Name(unsigned i) { return "f" + std::to_string(i) + ".bin"; }

// The first `count` files at once, as the update run hands them out; the results once all are in.
std::vector<std::pair<int, std::string>> FetchAll(const test::TlsNginx& host, unsigned count) {
    Results results;
    for (unsigned i = 0; i < count; ++i) {
        auto* request = new HttpRequest();
        request->id = MakeRequestId(REQUEST_RESOURCE_FILE, i);
        if (!StartRequest(request, host.Url(Name(i)), &results)) {
            delete request;
            ADD_FAILURE() << "not started: " << host.Url(Name(i));
        }
    }
    EXPECT_TRUE(test::PumpMessages([&] { return results.got.size() == count; }, 60s)) << results.got.size();
    return results.got;
}

TEST(SecureTransfer, CertificatesAreCheckedAndAnHttp2HostCarriesEveryTransferOnOneConnection) {
    if (!test::TlsNginx::Available()) GTEST_SKIP() << "needs nginx and openssl";
    platform::MessageQueue::Instance().BindToCurrentThread();
    test::TempDir dir;
    for (unsigned i = 0; i < FILES; ++i) dir.Write("www/" + Name(i), Body(i));
    test::TlsNginx host(dir.Path());
    struct Case {
        const char* name;
        bool http2;
        bool trustAuthority;  // SSL_CERT_FILE names the test authority
        const char* altName;  // what the certificate was made for
        bool fetched;
    } cases[] = {
        { "HTTP/2 host", true, true, "IP:127.0.0.1", true },
        { "HTTP/1.1 host", false, true, "IP:127.0.0.1", true },
        { "authority not trusted", true, false, "IP:127.0.0.1", false },
        { "certificate for another host", true, true, "DNS:elsewhere.example", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(host.Start(c.http2, c.altName));
        // Without the test authority, only the system's authorities count.
        test::ScopedVariable bundle("SSL_CERT_FILE", c.trustAuthority ? host.Authority().string() : "");

        std::set<std::string> bodies;
        // A refused host is tried once per transfer, one handshake after another (each waits to
        // see whether the first connection could carry it): a few show the rule.
        const unsigned count = c.fetched ? FILES : 4;
        for (const auto& [code, body] : FetchAll(host, count)) {
            EXPECT_EQ(code, c.fetched ? HTTP_RESULT_OK : HTTP_RESULT_OTHER);
            if (code == HTTP_RESULT_OK) bodies.insert(body);
        }
        EXPECT_EQ(bodies.size(), c.fetched ? FILES : 0u);
        if (c.fetched) EXPECT_TRUE(bodies.count(Body(FILES - 1)));

        const auto seen = host.Seen();
        EXPECT_EQ(seen.size(), c.fetched ? FILES : 0u);
        std::set<std::string> connections;
        for (const auto& [connection, protocol] : seen) {
            connections.insert(connection);
            EXPECT_EQ(protocol, c.http2 ? "HTTP/2.0" : "HTTP/1.1");
        }
        // One HTTP/2 connection carries them all; over HTTP/1.1 a connection carries one transfer
        // at a time, so more were opened.
        if (c.fetched) EXPECT_EQ(connections.size() == 1, c.http2) << connections.size();
        EXPECT_EQ(HostMultiplexes(host.Url(Name(0))), c.fetched && c.http2);
    }
}

}  // namespace
