/*
 * Tests the client's upgrade path in the order it runs. First it compares the server's version
 * text with the running one and reads an offer from the version reply. Next it queues the offered
 * program as a download in place of pending resource downloads. At a later start it launches the
 * program named in update/upgrade.ini and clears that record. The fixture points the executable
 * path at a temporary directory, so the record and config the code reads live there. The last test
 * goes over real HTTP against the operator simulator and checks that a digest in the reply decides
 * whether the download is recorded and started.
 */
#include "launcher/ClientUpgrade.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>

#include "base/Config.h"
#include "cache/ResourceUpdater.h"
#include "cache/UpdateRun.h"
#include "cache/UpdateScheduler.h"
#include "net/ServerComm.h"
#include "platform/ExecutablePath.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The version every test claims to run. Offers are compared against it, and a queued upgrade task
// carries it both as its version and in the ?v= query of its request.
constexpr const char* RUNNING = "1.1.6.0";

// Parses a reply text as JSON. A parse failure fails the current test and shows the text, and the
// function still returns whatever value the reader produced so the caller's checks can report too.
Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
}

// Reduces a comparison result to -1, 0 or 1 so the test checks only its sign, not its size:
// Sign(7) is 1 - 0 = 1, Sign(-3) is 0 - 1 = -1.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(ClientUpgrade, VersionsOfDecimalNumbersCompareNumberByNumberAndOtherTextsByteByByte) {
    struct Case {
        const char* server;
        const char* running;
        int order;
    } cases[] = {
        { "1.1.6.0", "1.1.6.0", 0 },
        { "1.1.10.0", "1.1.6.0", 1 },
        { "2", "1.1.6.0", 1 },
        { "1.1.6.0.1", "1.1.6.0", 1 },
        { "1.1.5.99", "1.1.6.0", -1 },
        { "0.9", "1.1.6.0", -1 },
        // A missing trailing number counts as 0; leading zeros change nothing.
        { "1.1.6", "1.1.6.0", 0 },
        { "1.1.6.0.0", "1.1.6.0", 0 },
        { "1.01.006.0", "1.1.6.0", 0 },
        { "1.1.6.0.0.1", "1.1.6", 1 },
        // Numbers of any length, with no overflow.
        { "1.1.99999999999999999999999", "1.1.6.0", 1 },
        { "1.1.6.18446744073709551616", "1.1.6.18446744073709551615", 1 },
        // Any text that is not numbers and dots alone: byte by byte, unsigned, a prefix first.
        { "1.1.10.0b", "1.1.6.0", -1 },
        { "1.1.6.0-beta", "1.1.6.0", 1 },
        { "beta", "1.1.6.0", 1 },
        { "1..6", "1.1.6.0", -1 },
        { " 2", "1.1.6.0", -1 },
        { "1.1.6.0.", "1.1.6.0", 1 },
        { "\xe7\x89\x88", "1.1.6.0", 1 },
        { "v2", "v10", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " against " + c.running);
        EXPECT_EQ(Sign(CompareVersionTexts(c.server, c.running)), c.order);
        // Every case is checked both ways round, so the order must be antisymmetric: swapping the
        // texts negates the sign, and equal versions give 0 either way.
        EXPECT_EQ(Sign(CompareVersionTexts(c.running, c.server)), -c.order);
    }
}

TEST(ClientUpgrade, AReplyOffersAnUpgradeOnlyWithThreeMembersANewerVersionAndAnAddress) {
    // A 64-character hex digest; the cases also use it in upper case and with one extra character
    // appended.
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Per the cases, an offer needs a string version newer than RUNNING, a non-empty string
    // address and a msg member, and a reply missing msg is refused. A digest must be exactly 64
    // hex characters ("abc" and 65 characters are refused), and an upper-case digest comes back
    // lower case.
    struct Case {
        std::string reply;
        bool offered;
        std::string version, sha256;
    } cases[] = {
        { R"({"version":"2","up_url":"http://h/u.exe","msg":""})", true, "2", "" },
        { R"({"version":"1.1.10.0","up_url":"http://h/u.exe","msg":""})", true, "1.1.10.0", "" },
        { R"({"version":"2","up_url":"http://h/u.exe"})", false, "", "" },
        { R"({"version":"1.1.6.0","up_url":"http://h/u.exe","msg":""})", false, "", "" },
        { R"({"version":"1.1.5.9","up_url":"http://h/u.exe","msg":""})", false, "", "" },
        { R"({"version":"2","up_url":"","msg":""})", false, "", "" },
        { R"({"up_url":"http://h/u.exe","msg":"","x":1})", false, "", "" },
        { R"({"version":2,"up_url":"http://h/u.exe","msg":""})", false, "", "" },
        { R"({"version":"2","up_url":["http://h/u.exe"],"msg":""})", false, "", "" },
        { R"(["2","http://h/u.exe","x"])", false, "", "" },
        { R"("2")", false, "", "" },
        { "null", false, "", "" },
        // A digest is taken in either case; null or empty names none; anything else is no offer.
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":")" + digest + "\"}", true, "2", digest },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"})",
          true, "2", digest },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":null})", true, "2", "" },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":""})", true, "2", "" },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":"abc"})", false, "", "" },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":")" + digest + "0\"}", false, "", "" },
        { R"({"version":"2","up_url":"http://h/u.exe","sha256":1})", false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Every offered case uses the same address, so the address is checked here once rather
        // than stored per case.
        auto offer = ReadUpgradeOffer(ParseJson(c.reply), RUNNING);
        // ASSERT ends the whole test on a wrong presence; for cases that are rightly refused, the
        // continue below skips only the member checks.
        ASSERT_EQ(offer.has_value(), c.offered);
        if (!offer) continue;
        EXPECT_EQ(offer->version, c.version);
        EXPECT_EQ(offer->url, "http://h/u.exe");
        EXPECT_EQ(offer->sha256, c.sha256);
    }
}

// A program directory of its own for each test.
class ClientUpgradeTest : public ::testing::Test {
protected:
    // Pointing the executable path into m_program makes paths resolved beside the executable, such
    // as update/upgrade.ini, land in this test's own directory. Binding the message queue lets the
    // test pump posted work on its own thread.
    void SetUp() override {
        platform::OverrideExecutablePath((m_program / "Tlvc").string());
        platform::MessageQueue::Instance().BindToCurrentThread();
    }
    // Clearing the override keeps one test's directory from being used by the next.
    void TearDown() override { platform::OverrideExecutablePath(""); }

    // The upgrade program's record, once it has written it (it writes it whole or not at all).
    std::string WaitForRecord(const fs::path& record) {
        // Polls because the started program may still be running when RunPendingUpgrade returns.
        // The script writes record.tmp and then renames it, so an existing record.txt is already
        // complete.
        EXPECT_TRUE(test::WaitFor([&] { return fs::exists(record); })) << "the upgrade program did not run";
        // TempDir reads by a path relative to its root, hence the relative form.
        return m_program.Read(record.lexically_relative(m_program.Path()).string());
    }
    // What the recording script prints for a correct start: exactly one argument, silence;
    // INSTALLPATH as the program directory with a trailing slash; and CALLPROCESSID as this test
    // process's id.
    std::string ExpectedRecord() const {
        return "argc=1\nargs=silence\nINSTALLPATH=" + m_program.Path().string() +
               "/\nCALLPROCESSID=" + std::to_string(platform::CurrentProcessId()) + "\n";
    }

    test::TempDir m_program;
};

// One request the scheduler was asked to send: the address and the index passed with it, 0 for the
// first updater task.
struct Sent {
    std::string url;
    unsigned index;
};

TEST_F(ClientUpgradeTest, AnOfferDropsTheQueuedDownloadsAndStartsOnlyWhileSignedIn) {
    std::vector<Sent> sent;
    ResourceUpdater updater;
    UpdateScheduler scheduler(updater, [&](const std::string& url, unsigned index) { sent.push_back({ url, index }); });
    // A pending resource download that the offer must drop, leaving only the upgrade task.
    UpdateTask pending = MakeUpdateTask("a.swf", "1", "1");
    pending.url = "http://h/a.swf";
    updater.AddTask(pending);

    const Json::Value reply = ParseJson(R"({"version":"2","up_url":"http://h/u.exe","msg":""})");
    // Signed out, the reply still replaces the queue with the upgrade task. That task is stored as
    // update/upgrade_<version>.exe and carries the running version, but nothing is started or
    // sent.
    EXPECT_TRUE(HandleVersionReply(reply, RUNNING, updater, scheduler));
    ASSERT_EQ(updater.TaskCount(), 1u);
    EXPECT_EQ(updater.Task(0).StoredPath(), "update/upgrade_2.exe");
    EXPECT_EQ(updater.Task(0).url, "http://h/u.exe");
    EXPECT_EQ(updater.Task(0).version, RUNNING);
    EXPECT_FALSE(updater.Started());
    EXPECT_TRUE(sent.empty());

    // Signed in, the same reply again returns true and now starts the run. The first request's
    // address gets ?v= and the running version appended.
    scheduler.SetSignedIn(true);
    EXPECT_TRUE(HandleVersionReply(reply, RUNNING, updater, scheduler));
    EXPECT_TRUE(updater.Started());
    ASSERT_EQ(updater.TaskCount(), 3u);  // the upgrade, then the new run's two manifests
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].url, "http://h/u.exe?v=1.1.6.0");
    EXPECT_EQ(sent[0].index, 0u);

    // No offer, or an offer whose version could not name a file of the cache: nothing changes.
    const std::size_t before = sent.size();
    // Both replies return false: the first is no newer than RUNNING, and the second's version
    // holds separators and parent steps. Neither touches the queue or sends anything.
    for (const char* other : { R"({"version":"1.1.6.0","up_url":"http://h/u.exe","msg":""})",
                               R"({"version":"9/../../x","up_url":"http://h/u.exe","msg":""})" }) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(HandleVersionReply(ParseJson(other), RUNNING, updater, scheduler));
        EXPECT_EQ(updater.TaskCount(), 3u);
        EXPECT_EQ(sent.size(), before);
    }
}

TEST_F(ClientUpgradeTest, ARecordedProgramIsStartedWithSilenceAndTheRecordIsCleared) {
    // The script records its argument count, its arguments and the two environment values, writing
    // record.tmp and renaming it so the record appears whole.
    const fs::path program = m_program.Write("update/upgrade_2.exe",
                                             "#!/bin/sh\n"
                                             "{ echo \"argc=$#\"; echo \"args=$*\"; "
                                             "echo \"INSTALLPATH=$INSTALLPATH\"; "
                                             "echo \"CALLPROCESSID=$CALLPROCESSID\"; } "
                                             "> \"$(dirname \"$0\")/record.tmp\" && "
                                             "mv \"$(dirname \"$0\")/record.tmp\" "
                                             "\"$(dirname \"$0\")/record.txt\"\n");
    // Read and write permission only: the run must make the program executable itself, as checked
    // below.
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    // need=1 and upgrade-exe name the waiting program; myupgradetype is the value read back as
    // UPGRADE_CHANNEL.
    m_program.Write("update/upgrade.ini", "[UPGRADE]\nneed=1\nupgrade-exe=upgrade_2.exe\nmyupgradetype=b\n");

    // Returns true on handing over. Afterwards need is 0 and the name is empty while the channel
    // stays, so a second call finds nothing and returns false.
    EXPECT_TRUE(RunPendingUpgrade());
    EXPECT_EQ(WaitForRecord(m_program / "update/record.txt"), ExpectedRecord());
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "");
    EXPECT_EQ(ReadConfigString(config::UPGRADE_CHANNEL), "b");
    EXPECT_FALSE(RunPendingUpgrade());  // once
}

TEST_F(ClientUpgradeTest, AProgramThatCannotStartStillClearsTheRecord) {
    // Two ways a start can fail: a plain file no shell can run, and a directory under the
    // program's name. Each still returns true and clears need and the name, so later starts find
    // no record.
    for (const char* name : { "upgrade_3.exe", "upgrade_4.exe" }) {
        SCOPED_TRACE(name);
        if (std::string(name) == "upgrade_3.exe") {
            m_program.Write(std::string("update/") + name, "MZ, no program of this machine");
        } else {
            fs::create_directories(m_program / "update" / name);  // something is there, no program
        }
        m_program.Write("update/upgrade.ini", std::string("[UPGRADE]\nneed=1\nupgrade-exe=") + name + "\n");
        EXPECT_TRUE(RunPendingUpgrade());
        EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
        EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "");
    }
}

TEST_F(ClientUpgradeTest, WithoutAWaitingProgramTheStartGoesOnAndTheRecordStays) {
    // Both scripts leave a file named ran beside themselves if they are ever run, one in update/
    // and one in the program directory.
    m_program.Write("update/upgrade_2.exe", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    m_program.Write("Tlvc.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    EXPECT_FALSE(RunPendingUpgrade());  // no record at all
    const char* records[] = {
        "[UPGRADE]\nneed=0\nupgrade-exe=upgrade_2.exe\n", "[UPGRADE]\nneed=1\nupgrade-exe=\n",
        "[UPGRADE]\nneed=1\nupgrade-exe=upgrade_9.exe\n",  // the file is missing: tried again later
        "[UPGRADE]\nneed=1\nupgrade-exe=..\\Tlvc.sh\n",    // out of the update directory
        "[UPGRADE]\nneed=1\nupgrade-exe=../Tlvc.sh\n",    "[UPGRADE]\nneed=1\nupgrade-exe=..\n",
    };
    // Each record must leave RunPendingUpgrade false and the file unchanged byte for byte. The
    // cases are: need is 0, the name is empty, the file is missing, or the name leaves update/ by
    // either separator or is .. itself.
    for (const char* record : records) {
        SCOPED_TRACE(record);
        m_program.Write("update/upgrade.ini", record);
        EXPECT_FALSE(RunPendingUpgrade());
        EXPECT_EQ(m_program.Read("update/upgrade.ini"), record);
    }
    // Neither script ran, so no record reached outside update/, and need=0 kept upgrade_2.exe from
    // starting.
    EXPECT_FALSE(fs::exists(m_program / "ran"));
    EXPECT_FALSE(fs::exists(m_program / "update/ran"));
}

// The whole road over real HTTP: the version service names a newer client, the engine downloads
// the simulator's upgrade program and records it, and the next start hands over to it. A digest
// in the reply must match the program, or nothing is recorded and nothing started.
TEST_F(ClientUpgradeTest, ANewerVersionIsDownloadedAndHandedOverAtTheNextStart) {
    test::TempDir served;
    test::OperatorSimulator simulator(served.Path());
    const std::string programUrl = simulator.UpgradeProgramUrl();
    const std::string digest = simulator.UpgradeProgramSha256();
    // A SHA-256 digest in hex is 64 characters. The third case uses 64 'e's, which has the right
    // length but is not the program's digest.
    ASSERT_EQ(digest.size(), 64u);
    struct Case {
        const char* name;
        std::string sha256;  // the reply's member, when not empty
        bool handedOver;
    } cases[] = {
        { "without a digest", "", true },
        { "with the program's digest", digest, true },
        { "with another digest", std::string(64, 'e'), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir program;
        // Each case gets a fresh program directory and points the executable path at it, so the
        // config and the record start out empty.
        platform::OverrideExecutablePath((program / "Tlvc").string());
        // urls.config sends the version request and resource downloads to the simulator.
        program.Write("urls.config", "[URLS]\nversion=" + simulator.BaseUrl() +
                                         "mc_version\nresourceurl=" + simulator.BaseUrl() + "220_9/\n");
        Json::Value reply(Json::objectValue);
        // 9.0 is newer than RUNNING, so the downloaded file is named upgrade_9.0.exe.
        reply["version"] = "9.0";
        reply["up_url"] = programUrl;
        reply["msg"] = "";
        if (!c.sha256.empty()) reply["sha256"] = c.sha256;
        simulator.SetVersionReply(Json::writeString(Json::StreamWriterBuilder(), reply));
        simulator.ClearFaults();

        UpdateRun run;
        auto comm = std::make_shared<ServerComm>();
        bool answered = false;
        bool queued = false;
        // Runs when the version reply arrives and queues the offer in the run's updater and
        // scheduler. Its result tells whether an offer was taken.
        comm->BindVersionHandler([&](const Json::Value& value) {
            answered = true;
            queued = HandleVersionReply(value, RUNNING, run.Updater(), run.Scheduler());
        });
        ASSERT_TRUE(RequestClientVersion(comm));
        // Pumps posted messages on this thread until the reply has come and the run has finished,
        // for up to 20 seconds.
        ASSERT_TRUE(platform::MessageQueue::Instance().PumpUntil([&] { return answered && run.Finished(); }, 20s));
        EXPECT_TRUE(queued);
        // Each case asks once for the version and downloads the program once, even when the digest
        // then fails to match.
        EXPECT_EQ(simulator.RequestCount("/mc_version"), 1u);
        EXPECT_EQ(simulator.RequestCount("/mc_upgrade/upgrade.exe"), 1u);

        // A matching or absent digest records need=1 and the file name and keeps the file. A wrong
        // digest leaves no record and no file, so RunPendingUpgrade finds nothing.
        EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), c.handedOver ? 1 : 0);
        EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), c.handedOver ? "upgrade_9.0.exe" : "");
        EXPECT_EQ(fs::exists(program / "update/upgrade_9.0.exe"), c.handedOver);
        EXPECT_EQ(RunPendingUpgrade(), c.handedOver);
        if (!c.handedOver) continue;
        // The simulator's program writes its record to update/upgrade-record.txt. The test polls
        // because that program runs apart from this process.
        EXPECT_TRUE(test::WaitFor([&] { return fs::exists(program / "update/upgrade-record.txt"); }));
        EXPECT_EQ(program.Read("update/upgrade-record.txt"),
                  "argc=1\nargs=silence\nINSTALLPATH=" + program.Path().string() +
                      "/\nCALLPROCESSID=" + std::to_string(platform::CurrentProcessId()) + "\n");
        // Handing over cleared the record, as in the local test.
        EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
    }
}

}  // namespace
