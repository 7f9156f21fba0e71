// The engine and its scheduler driven directly: transfers are recorded instead of sent, and the
// test hands back their results in the order it chooses.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "base/Config.h"
#include "base/Sha256.h"
#include "cache/Manifest.h"
#include "cache/UpdateScheduler.h"
#include "net/VHttpCallback.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "tests/cache/CacheFixture.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TlsNginx.h"
#include "tests/support/UiWaits.h"

namespace fs = std::filesystem;

namespace {

class UpdateEngineTest : public test::CacheFixture {
protected:
    struct Sent {
        std::string url;
        unsigned index;
    };

    UpdateTask FileTask(const std::string& path, int phase, const std::string& version = "1") {
        UpdateTask task = MakeUpdateTask(path, version, version);
        task.url = "http://h/" + path;
        task.phase = phase;
        return task;
    }

    // Answers every transfer in the order it was started, with the body `bodyOf` gives for its
    // task, until none is left; gives up after `limit` answers.
    void AnswerAll(const std::function<std::string(const UpdateTask&)>& bodyOf, std::size_t limit = 1000) {
        for (std::size_t answered = 0; answered < sent.size(); ++answered) {
            ASSERT_LT(answered, limit) << "the run does not end";
            const unsigned index = sent[answered].index;
            scheduler.OnTransferResult(false, index, bodyOf(updater.Task(index)));
        }
    }

    std::vector<Sent> sent;
    UpdateScheduler scheduler { updater, [this](const std::string& url, unsigned index) {
                                   sent.push_back({ url, index });
                               } };
};

TEST_F(UpdateEngineTest, NothingIsFetchedBeforeSignIn) {
    updater.StartRun();
    scheduler.Pump();
    EXPECT_EQ(phases, (std::vector<int> { 0 }));
    ASSERT_EQ(updater.TaskCount(), 2u);
    EXPECT_TRUE(sent.empty());
    updater.StartRun();  // once per run
    EXPECT_EQ(updater.TaskCount(), 2u);

    scheduler.SetSignedIn(true);
    scheduler.Pump();
    ASSERT_EQ(sent.size(), 2u);
    // Manifests carry the tick count so that no cache answers for them.
    EXPECT_TRUE(sent[0].url.starts_with("http://www.talvane.example/220_9/config/FileVersion.xml?v=")) << sent[0].url;
    EXPECT_TRUE(sent[1].url.starts_with("http://www.talvane.example/220_9/config/simplified/Res.xml?v="))
        << sent[1].url;
    EXPECT_TRUE(fs::is_directory(program / "update/config/simplified"));
    EXPECT_EQ(scheduler.InFlight(), 2);
}

// The search for the next task goes forward from the cursor, which moves only onto a task it returns.
TEST_F(UpdateEngineTest, PendingTasksAreFoundByIndexFromTheCursor) {
    updater.AddTask(FileTask("a.bin", PHASE_MANIFESTS));
    updater.AddTask(FileTask("b.bin", PHASE_MANIFESTS));
    updater.AddTask(FileTask("c.bin", PHASE_RES));
    EXPECT_EQ(updater.NextPendingTask(true), std::nullopt);  // the first pending task is of the current phase
    EXPECT_EQ(updater.NextPendingTask(false), 0u);
    updater.MarkTransferring(0);
    EXPECT_EQ(updater.NextPendingTask(false), 1u);
    EXPECT_EQ(updater.Cursor(), 1u);
    updater.MarkTransferring(1);
    EXPECT_EQ(updater.NextPendingTask(false), std::nullopt);
    EXPECT_EQ(updater.Cursor(), 1u);
    EXPECT_EQ(updater.NextPendingTask(true), 2u);
    EXPECT_EQ(updater.Cursor(), 2u);
    EXPECT_EQ(updater.Task(0).state, TASK_TRANSFERRING);
    EXPECT_EQ(updater.Task(2).state, TASK_PENDING);
}

// A commit cut off by a kill leaves its temporary file beside the target; the next run removes
// such files before it starts, and nothing else.
TEST_F(UpdateEngineTest, ARunRemovesTheTemporaryFilesOfCommitsCutOff) {
    const std::string mine = ".tlvtmp." + std::to_string(platform::CurrentProcessId()) + ".0";
    struct Case {
        std::string path;
        bool removed;
    } cases[] = {
        { "update/a.swf.tlvtmp.99999.3", true },
        { "update/deep/er/x.png.tlvtmp.1.0", true },
        { "update/FileVersion.xml.tlvtmp.4242.17", true },
        { "update/b.swf" + mine, false },  // this process's own write in progress
        { "update/notes.tlvtmp.txt", false },
        { "update/c.swf.tlvtmp.12.x", false },
        { "update/.tlvtmp.1.2", false },
        { "a.swf.tlvtmp.99999.3", false },  // outside the cache
    };
    for (const auto& c : cases) program.Write(c.path, "part");
    fs::create_directories(program / "update/dir.tlvtmp.5.6");
    fs::create_symlink(program / "a.swf.tlvtmp.99999.3", program / "update/link.tlvtmp.7.8");

    updater.StartRun();
    for (const auto& c : cases) EXPECT_EQ(fs::exists(program / c.path), !c.removed) << c.path;
    EXPECT_TRUE(fs::is_directory(program / "update/dir.tlvtmp.5.6"));
    EXPECT_TRUE(fs::is_symlink(program / "update/link.tlvtmp.7.8"));
}

TEST_F(UpdateEngineTest, ElevenPendingTasksStartTenThenOnePerResult) {
    scheduler.SetSignedIn(true);
    for (int i = 0; i < 11; ++i) updater.AddTask(FileTask("f" + std::to_string(i) + ".bin", PHASE_MANIFESTS));
    scheduler.Pump();
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[9].url, "http://h/f9.bin?v=1");
    EXPECT_EQ(updater.Task(10).state, TASK_PENDING);

    scheduler.OnTransferResult(false, 3, "body");
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent[10].index, 10u);
    EXPECT_EQ(scheduler.InFlight(), 10);
    EXPECT_EQ(program.Read("update/1_f3.bin"), "body");
    EXPECT_EQ(updater.Task(3).state, TASK_DONE);
}

// A run asks for the manifests before it lists the cache and reads the stored copies: that work
// is done while they travel.
TEST_F(UpdateEngineTest, TheManifestsAreAskedForBeforeTheLocalWork) {
    program.Write("update/FileVersion.xml", "<files><f name=\"a.swf\" md5=\"0aaaaaaa\" version=\"3\"/></files>");
    scheduler.SetSignedIn(true);
    std::size_t versionsWhenSent = 99;
    updater.StartRun([&] {
        scheduler.Pump();
        versionsWhenSent = updater.LocalVersions().size();
    });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url.rfind(updater.Task(0).url, 0), 0u);
    EXPECT_EQ(versionsWhenSent, 0u);
    EXPECT_EQ(updater.LocalVersions().size(), 1u) << "the stored copy is read right after";
}

// Ten transfers at a time, each on a connection of its own, until an answer shows that the host
// multiplexes (HTTP/2): one connection then carries up to 64 at once.
TEST_F(UpdateEngineTest, AHostThatMultiplexesGetsSixtyFourTransfersAtOnce) {
    if (!test::TlsNginx::Available()) GTEST_SKIP() << "needs nginx and openssl";
    platform::MessageQueue::Instance().BindToCurrentThread();
    test::TempDir dir;
    dir.Write("www/first.bin", "first");
    test::TlsNginx host(dir.Path());
    ASSERT_TRUE(host.Start(true));
    test::ScopedVariable bundle("SSL_CERT_FILE", host.Authority().string());
    struct Once : VHttpCallback {
        int code { -1 };
        void OnHttpResult(HttpRequest*, int result, const std::string&) override { code = result; }
    } once;

    scheduler.SetSignedIn(true);
    for (int i = 0; i < 80; ++i) {
        UpdateTask task = FileTask("f" + std::to_string(i) + ".bin", PHASE_MANIFESTS);
        task.url = host.Url("f" + std::to_string(i) + ".bin");
        updater.AddTask(task);
    }
    scheduler.Pump();
    EXPECT_EQ(sent.size(), 10u);
    scheduler.OnTransferResult(false, 0, "body");
    EXPECT_EQ(sent.size(), 11u) << "not known to multiplex yet";

    // The host answers one request over HTTP/2; the next result lets the run widen.
    auto* request = new HttpRequest();
    ASSERT_TRUE(StartRequest(request, host.Url("first.bin"), &once));
    ASSERT_TRUE(test::PumpMessages([&] { return once.code != -1; }, std::chrono::seconds(10)));
    ASSERT_EQ(once.code, HTTP_RESULT_OK);
    scheduler.OnTransferResult(false, 1, "body");
    EXPECT_EQ(scheduler.InFlight(), UpdateScheduler::MAX_MULTIPLEXED_IN_FLIGHT);
    EXPECT_EQ(sent.size(), 12u + UpdateScheduler::MAX_MULTIPLEXED_IN_FLIGHT - 10);
}

TEST_F(UpdateEngineTest, PhasesFollowTheOrderInWhichTheManifestsWereCommitted) {
    const std::string fileVersion = test::Manifest({ R"(name="a.swf" md5="m" version="1")" });
    const std::string res = test::Manifest({ R"(name="b.png" version="2")" });
    struct Case {
        bool fileVersionFirst;
        std::vector<int> phases;
    } cases[] = { { true, { 0, 1, 2, 3 } }, { false, { 0, 2, 1, 3 } } };
    for (const auto& c : cases) {
        ResourceUpdater engine;
        engine.SetListener(this);
        phases.clear();
        sent.clear();
        UpdateScheduler run(engine, [this](const std::string& url, unsigned index) { sent.push_back({ url, index }); });
        run.SetSignedIn(true);
        engine.StartRun();
        run.Pump();
        ASSERT_EQ(sent.size(), 2u);
        if (c.fileVersionFirst) {
            run.OnTransferResult(false, 0, fileVersion);
            run.OnTransferResult(false, 1, res);
        } else {
            run.OnTransferResult(false, 1, res);
            run.OnTransferResult(false, 0, fileVersion);
        }
        // Both blocks are queued; the first one starts once both manifests are answered.
        ASSERT_EQ(sent.size(), 3u);
        run.OnTransferResult(false, sent[2].index, "x");
        ASSERT_EQ(sent.size(), 4u);
        run.OnTransferResult(false, sent[3].index, "y");
        // Every commit of a phase repeats its notification; the sequence of phases is what matters.
        phases.erase(std::unique(phases.begin(), phases.end()), phases.end());
        EXPECT_EQ(phases, c.phases) << (c.fileVersionFirst ? "FileVersion first" : "Res first");
        EXPECT_EQ(engine.DoneCount(), 2);
        EXPECT_EQ(run.InFlight(), 0);
        fs::remove_all(program / "update");
    }
}

// A manifest body is read before it is stored: one that is refused fails its task and leaves the
// previous run's copy in place, so no later run starts from it.
TEST_F(UpdateEngineTest, AManifestThatIsRefusedFailsAndKeepsThePreviousCopy) {
    const std::string fileVersion = test::Manifest({ R"(name="a.swf" md5="m" version="1")" });
    const std::string res = test::Manifest({ R"(name="b.png" version="1")" });
    program.Write("update/FileVersion.xml", fileVersion);
    program.Write("update/config/simplified/Res.xml", res);
    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    scheduler.OnTransferResult(false, 0, test::DeepManifest());
    scheduler.OnTransferResult(false, 1, "<files><f name=\"b.png\" version=\"2\"");
    EXPECT_EQ(updater.Task(0).state, TASK_FAILED);
    EXPECT_EQ(updater.Task(1).state, TASK_FAILED);
    EXPECT_EQ(updater.TaskCount(), 2u);
    EXPECT_EQ(program.Read("update/FileVersion.xml"), fileVersion);
    EXPECT_EQ(program.Read("update/config/simplified/Res.xml"), res);
    EXPECT_EQ(phases, (std::vector<int> { 0, 3 }));
}

// A generated manifest may list the manifests themselves and the engine's other files, and name
// one stored file twice: each stored path is fetched at most once in a run, the engine's own files
// never, and a listed file that happens to be called Res.xml is stored, not read as a manifest.
TEST_F(UpdateEngineTest, AManifestThatListsItselfOrRepeatsAnEntryQueuesEachFileOnce) {
    program.Write("update/config/simplified/Res.xml",
                  test::Manifest({ R"(name="config/simplified/Res.xml" version="6")" }));
    const std::string fileVersion = test::Manifest({
        R"(name="FileVersion.xml" md5="" version="2")",
        R"(name="config/simplified/Res.xml" md5="" version="2")",
        R"(name="upgrade.ini" md5="" version="2")",
        R"(name="FileVersion.xml/a.png" md5="" version="2")",
        R"(name="a.swf" md5="m" version="1")",
        R"(name="a.swf" md5="m" version="2")",
    });
    const std::string res = test::Manifest({
        R"(name="config/simplified/Res.xml" version="7")",
        R"(name="config/simplified/Res.xml" version="")",
        R"(name="b.png" version="1")",
    });
    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    AnswerAll([&](const UpdateTask& task) {
        if (task.fileName == "FileVersion.xml") return fileVersion;
        if (task.fileName == "Res.xml") return res;  // the host serves the manifest for both
        return std::string("body");
    });

    std::vector<std::string> stored;
    for (const UpdateTask& task : updater.Tasks()) stored.push_back(task.StoredPath());
    EXPECT_EQ(stored,
              (std::vector<std::string> { "update/FileVersion.xml", "update/config/simplified/Res.xml",
                                          "update/m_a.swf", "update/config/simplified/7_Res.xml", "update/1_b.png" }));
    for (const UpdateTask& task : updater.Tasks()) EXPECT_EQ(task.state, TASK_DONE) << task.StoredPath();
    EXPECT_EQ(program.Read("update/FileVersion.xml"), fileVersion);
    EXPECT_EQ(program.Read("update/config/simplified/Res.xml"), res);
    EXPECT_EQ(program.Read("update/config/simplified/7_Res.xml"), res);
    EXPECT_FALSE(fs::exists(program / "update/upgrade.ini"));
    EXPECT_EQ(phases.back(), PHASE_FINISHED);
}

// A file fetched again in place is held at its previous version in the manifest copy until it is
// committed. The copy is written again as held files commit, each time while few are held and in
// batches when many are; files stored under new names, the common case, never cause a rewrite.
TEST_F(UpdateEngineTest, TheCopyIsWrittenAgainOnlyAsHeldFilesCommit) {
    struct Case {
        int held, tagged;
        int writes;
    } cases[] = { { 2, 300, 3 }, { 160, 40, 17 } };
    const fs::path copy = program / "update/FileVersion.xml";
    const fs::path link = program / "copy-as-last-seen";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held");
        fs::remove_all(program / "update");
        std::vector<std::string> before, after;
        for (int i = 0; i < c.held; ++i) {
            const std::string name = "p" + std::to_string(i) + ".bin";
            program.Write("update/" + name, "old");
            before.push_back("name=\"" + name + "\" md5=\"\" version=\"1\"");
            after.push_back("name=\"" + name + "\" md5=\"\" version=\"2\"");
        }
        for (int i = 0; i < c.tagged; ++i)
            after.push_back("name=\"t" + std::to_string(i) + ".bin\" md5=\"m\" version=\"1\"");
        program.Write("update/FileVersion.xml", test::Manifest(before));
        const std::string fileVersion = test::Manifest(after);

        ResourceUpdater engine;
        sent.clear();
        UpdateScheduler run(engine, [this](const std::string& url, unsigned index) { sent.push_back({ url, index }); });
        run.SetSignedIn(true);
        engine.StartRun();
        run.Pump();
        run.OnTransferResult(false, 0, fileVersion);
        run.OnTransferResult(false, 1, test::Manifest({}));
        auto stored = ParseManifest(program.Read("update/FileVersion.xml"));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*(*stored)[0].Attribute("version"), "1");       // held
        EXPECT_EQ(*(*stored)[c.held].Attribute("version"), "1");  // the first new name
        EXPECT_EQ(*stored->back().Attribute("version"), "1");

        int writes = 1;
        fs::create_hard_link(copy, link);
        for (std::size_t answered = 2; answered < sent.size(); ++answered) {
            run.OnTransferResult(false, sent[answered].index, "new");
            if (!fs::equivalent(copy, link)) {
                ++writes;
                fs::remove(link);
                fs::create_hard_link(copy, link);
            }
        }
        fs::remove(link);
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(2 + c.held + c.tagged));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(program.Read("update/FileVersion.xml"), fileVersion);
    }
}

// Transfer ids carry a task index in 16 bits, so one run queues at most MAX_TASKS tasks. The
// entries beyond are fetched by a later run: their files are missing, or, when fetched again in
// place, the copy keeps their previous version.
TEST_F(UpdateEngineTest, EntriesBeyondTheTaskCapAreFetchedByALaterRun) {
    const std::size_t count = ResourceUpdater::MAX_TASKS + 3;  // five more than fit beside the manifests
    std::string fileVersion = "<files>\n";
    for (std::size_t i = 0; i < count; ++i) {
        fileVersion += "<f name=\"d/" + std::to_string(i) + ".bin\" md5=\"m\" version=\"1\"/>\n";
    }
    fileVersion += "<f name=\"late.swf\" md5=\"\" version=\"2\"/>\n</files>\n";
    program.Write("update/FileVersion.xml", test::Manifest({ R"(name="late.swf" md5="" version="1")" }));
    program.Write("update/late.swf", "version 1");

    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    scheduler.OnTransferResult(false, 0, fileVersion);
    scheduler.OnTransferResult(false, 1, test::Manifest({}));
    ASSERT_EQ(updater.TaskCount(), ResourceUpdater::MAX_TASKS);
    EXPECT_EQ(updater.Tasks().back().StoredPath(), "update/d/m_" + std::to_string(count - 6) + ".bin");

    // The queued files arrive (linked in place here, two names fewer than a file's link limit each).
    const fs::path sources[] = { program.Write("one", "new"), program.Write("two", "new") };
    for (std::size_t i = 2; i < updater.TaskCount(); ++i)
        fs::create_hard_link(sources[i % 2], program / updater.Task(i).StoredPath());

    ResourceUpdater later;
    UpdateScheduler laterScheduler(later, [](const std::string&, unsigned) {});
    later.StartRun();
    laterScheduler.SetSignedIn(true);
    laterScheduler.Pump();
    laterScheduler.OnTransferResult(false, 0, fileVersion);
    std::vector<std::string> queued;
    for (std::size_t i = 2; i < later.TaskCount(); ++i) queued.push_back(later.Task(i).storedName);
    EXPECT_EQ(queued, (std::vector<std::string> { "m_65534.bin", "m_65535.bin", "m_65536.bin", "m_65537.bin",
                                                  "m_65538.bin", "late.swf" }));
}

TEST_F(UpdateEngineTest, FailuresCountAndAreNotRetried) {
    scheduler.SetSignedIn(true);
    updater.AddTask(FileTask("manifest.xml", PHASE_MANIFESTS, ""));
    updater.AddTask(FileTask("a.swf", PHASE_FILE_VERSION));
    updater.AddTask(FileTask("b.jpg", PHASE_RES));
    scheduler.Pump();
    scheduler.OnTransferResult(true, 0, "");
    EXPECT_EQ(updater.DoneCount(), 0);  // a failed phase-0 task does not count
    scheduler.OnTransferResult(true, 1, "");
    EXPECT_EQ(updater.Task(1).state, TASK_FAILED);
    EXPECT_EQ(updater.DoneCount(), 1);
    scheduler.OnTransferResult(false, 2, "jpeg");  // committed, but a jpg does not count
    EXPECT_EQ(updater.DoneCount(), 1);
    EXPECT_EQ(program.Read("update/1_b.jpg"), "jpeg");
    EXPECT_EQ(phases, (std::vector<int> { 1, 1, 2, 2, 3 }));
    EXPECT_EQ(sent.size(), 3u);  // nothing started twice
    EXPECT_FALSE(fs::exists(program / "update/1_a.swf"));

    // Stray results (unknown index, a task already answered) change nothing.
    scheduler.OnTransferResult(false, 1, "late");
    scheduler.OnTransferResult(false, 999, "bogus");
    EXPECT_EQ(updater.Task(1).state, TASK_FAILED);
    EXPECT_FALSE(fs::exists(program / "update/1_a.swf"));
    EXPECT_EQ(scheduler.InFlight(), 0);
}

TEST_F(UpdateEngineTest, ABodyThatCannotBeStoredIsAFailedTask) {
    program.Write("update/blocker", "a file where a directory should be");
    fs::create_directories(program / "update/FileVersion.xml");
    struct Case {
        const char* what;
        UpdateTask task;
        std::string stored;
    } cases[] = {
        { "a name over 255 bytes", FileTask("ui/" + std::string(300, 'n') + ".png", PHASE_RES), "" },
        { "a file in place of its directory", FileTask("blocker/a.swf", PHASE_FILE_VERSION), "update/blocker/1_a.swf" },
        { "a directory in place of the manifest copy", updater.MakeManifestTasks()[0], "update/FileVersion.xml" },
    };
    scheduler.SetSignedIn(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t index = updater.TaskCount();
        const int doneBefore = updater.DoneCount();
        updater.AddTask(c.task);
        scheduler.Pump();
        ASSERT_EQ(updater.Task(index).state, TASK_TRANSFERRING);
        scheduler.OnTransferResult(false, static_cast<unsigned>(index),
                                   test::Manifest({ R"(name="x.png" version="1")" }));
        EXPECT_EQ(updater.Task(index).state, TASK_FAILED);
        EXPECT_EQ(updater.DoneCount(), doneBefore + (c.task.phase == PHASE_MANIFESTS ? 0 : 1));
        if (!c.stored.empty()) {
            EXPECT_FALSE(fs::is_regular_file(program / c.stored));
        }
    }
    EXPECT_EQ(updater.TaskCount(), std::size(cases));  // the manifest that was not stored queued nothing
}

TEST_F(UpdateEngineTest, CommittingPrunesTheOtherVersions) {
    for (const char* name : { "2_a.png", "x_a.png", "a.png", "3_a.png", ".hidden_a.png", "2_b.png", "_a.png" })
        program.Write(std::string("update/ui/") + name, "old");
    fs::create_directories(program / "update/ui/dir_a.png");
    scheduler.SetSignedIn(true);
    updater.AddTask(FileTask("ui/a.png", PHASE_RES, "3"));
    scheduler.Pump();
    scheduler.OnTransferResult(false, 0, "new");

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(program / "update/ui")) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string> { "a.png", "3_a.png", ".hidden_a.png", "2_b.png", "dir_a.png" }));
    EXPECT_EQ(program.Read("update/ui/3_a.png"), "new");
    EXPECT_EQ(updater.DoneCount(), 1);
}

TEST_F(UpdateEngineTest, AnUpgradeProgramIsAnnouncedForTheNextStart) {
    fs::create_directories(program / "update");
    scheduler.SetSignedIn(true);
    auto upgrade = MakeUpgradeTask("1.2.0.0", "http://h/dl/setup.exe", "1.1.6.0");
    ASSERT_TRUE(upgrade.has_value());
    updater.AddTask(*upgrade);
    scheduler.Pump();
    EXPECT_EQ(sent.at(0).url, "http://h/dl/setup.exe?v=1.1.6.0");
    scheduler.OnTransferResult(false, 0, "MZ program");
    EXPECT_EQ(program.Read("update/upgrade_1.2.0.0.exe"), "MZ program");
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 1);
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "upgrade_1.2.0.0.exe");
    EXPECT_EQ(updater.DoneCount(), 0);
    EXPECT_EQ(phases, (std::vector<int> { 3 }));
}

// An upgrade task that names the program's digest commits only that program: any other body is
// a failed task, neither stored nor recorded for the next start.
TEST_F(UpdateEngineTest, AnUpgradeWithADigestCommitsOnlyTheProgramThatHasIt) {
    fs::create_directories(program / "update");
    scheduler.SetSignedIn(true);
    updater.AddTask(*MakeUpgradeTask("2", "http://h/a.exe", "1", Sha256Hex("MZ genuine")));
    updater.AddTask(*MakeUpgradeTask("3", "http://h/b.exe", "1", Sha256Hex("MZ genuine")));
    scheduler.Pump();
    ASSERT_EQ(sent.size(), 2u);

    scheduler.OnTransferResult(false, 0, "MZ tampered");
    EXPECT_EQ(updater.Task(0).state, TASK_FAILED);
    EXPECT_FALSE(fs::exists(program / "update/upgrade_2.exe"));
    EXPECT_FALSE(fs::exists(program / "update/upgrade.ini"));

    scheduler.OnTransferResult(false, 1, "MZ genuine");
    EXPECT_EQ(updater.Task(1).state, TASK_DONE);
    EXPECT_EQ(program.Read("update/upgrade_3.exe"), "MZ genuine");
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 1);
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "upgrade_3.exe");
}

// Whoever can change a manifest must not choose the program the next start runs.
TEST_F(UpdateEngineTest, ProgramsNamedByManifestsAreStoredButNeverRecordedAsTheUpgrade) {
    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    AnswerAll([](const UpdateTask& task) {
        if (task.fileName == "FileVersion.xml") return test::Manifest({ R"(name="setup.exe" md5="" version="1")" });
        if (task.fileName == "Res.xml") return test::Manifest({ R"(name="bin/upgrade_9.exe" version="1")" });
        return std::string("MZ from a manifest");
    });
    EXPECT_EQ(program.Read("update/setup.exe"), "MZ from a manifest");
    EXPECT_EQ(program.Read("update/bin/1_upgrade_9.exe"), "MZ from a manifest");
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "");
    EXPECT_FALSE(fs::exists(program / "update/upgrade.ini"));
}

TEST_F(UpdateEngineTest, AClosingLauncherDropsResults) {
    scheduler.SetSignedIn(true);
    updater.AddTask(FileTask("a.swf", PHASE_MANIFESTS));
    updater.AddTask(FileTask("b.swf", PHASE_MANIFESTS));
    scheduler.Pump();
    scheduler.SetClosing();
    scheduler.OnTransferResult(false, 0, "late");
    scheduler.OnTransferResult(true, 1, "");
    EXPECT_EQ(updater.Task(0).state, TASK_TRANSFERRING);
    EXPECT_EQ(updater.Task(1).state, TASK_TRANSFERRING);
    EXPECT_EQ(scheduler.InFlight(), 2);
    EXPECT_FALSE(fs::exists(program / "update/1_a.swf"));
    EXPECT_TRUE(phases.empty());
}

TEST_F(UpdateEngineTest, SignOutLetsTransfersFinishAndStartsNothingNew) {
    scheduler.SetSignedIn(true);
    for (int i = 0; i < 12; ++i) updater.AddTask(FileTask("f" + std::to_string(i) + ".swf", PHASE_MANIFESTS));
    scheduler.Pump();
    scheduler.SetSignedIn(false);
    scheduler.OnTransferResult(false, 0, "a");
    EXPECT_EQ(sent.size(), 10u);
    EXPECT_EQ(updater.Task(0).state, TASK_DONE);
    scheduler.SetSignedIn(true);  // the next login resumes from the cursor
    scheduler.Pump();
    EXPECT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.back().index, 10u);
}

TEST_F(UpdateEngineTest, AResetRunDoesNotApplyOldResultsToNewTasks) {
    scheduler.SetSignedIn(true);
    updater.AddTask(FileTask("a.swf", PHASE_FILE_VERSION));
    scheduler.Pump();
    updater.ResetTasks();
    updater.AddTask(*MakeUpgradeTask("2", "http://h/u.exe", "1"));
    scheduler.OnTransferResult(false, 0, "a.swf body");  // the old task 0 answers
    EXPECT_FALSE(fs::exists(program / "update/upgrade_2.exe"));
    EXPECT_EQ(ReadConfigInt(config::UPGRADE_NEED), 0);
    // With nothing in flight any more, the upgrade task starts on its own.
    EXPECT_EQ(sent.back().url, "http://h/u.exe?v=1");
    EXPECT_EQ(updater.Task(0).state, TASK_TRANSFERRING);
}

// When a newer client is found during a run, the task list is emptied and the upgrade task takes
// index 0 while the manifests are still out. A transfer id carries only the index, so the
// upgrade waits for the index to be answered, and that answer is dropped.
TEST_F(UpdateEngineTest, ResultsForAnEmptiedTaskListNeverReachItsSuccessors) {
    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    ASSERT_EQ(sent.size(), 2u);
    updater.ResetTasks();
    updater.AddTask(*MakeUpgradeTask("2", "http://h/setup.exe", "1"));
    scheduler.Pump();
    EXPECT_EQ(sent.size(), 2u);

    scheduler.OnTransferResult(false, 0, test::Manifest({ R"(name="a.swf" md5="m" version="1")" }));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].url, "http://h/setup.exe?v=1");
    EXPECT_EQ(updater.Task(0).state, TASK_TRANSFERRING);
    scheduler.OnTransferResult(false, 1, test::Manifest({}));
    EXPECT_EQ(scheduler.InFlight(), 1);
    scheduler.OnTransferResult(false, 0, "MZ upgrade");
    EXPECT_EQ(program.Read("update/upgrade_2.exe"), "MZ upgrade");
    EXPECT_EQ(ReadConfigString(config::UPGRADE_EXE), "upgrade_2.exe");
    EXPECT_FALSE(fs::exists(program / "update/FileVersion.xml"));
    EXPECT_EQ(updater.TaskCount(), 1u);
    EXPECT_EQ(scheduler.InFlight(), 0);
}

TEST_F(UpdateEngineTest, AFinishedRunWithNoTasksReportsPhaseThreeAtOnce) {
    scheduler.SetSignedIn(true);
    updater.StartRun();
    scheduler.Pump();
    scheduler.OnTransferResult(false, 0, test::Manifest({}));
    scheduler.OnTransferResult(true, 1, "");
    EXPECT_EQ(phases, (std::vector<int> { 0, 3 }));
    EXPECT_EQ(updater.TaskCount(), 2u);
}

}  // namespace
