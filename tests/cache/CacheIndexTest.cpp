// What the engine knows of the files it committed, and what it does when a run cannot finish:
// failures with their reasons, a stalled transfer's second chance, the index of commits and the
// check at the start of a run, a file the game page missed, and the repair.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CMD5.h"
#include "base/Config.h"
#include "base/FileUtils.h"
#include "cache/CacheIndex.h"
#include "cache/Manifest.h"
#include "cache/UpdateScheduler.h"
#include "tests/cache/CacheFixture.h"

namespace fs = std::filesystem;

namespace {

// Three FileVersion files (content-tagged names) and one Res file.
const std::string FILE_VERSION =
    test::Manifest({ R"(name="game/a.js" md5="ta" version="1")", R"(name="game/img/b.png" md5="tb" version="1")",
                     R"(name="game/c.json" md5="tc" version="1")" });
const std::string RES = test::Manifest({ R"(name="ui/d.png" version="7")" });

class CacheIndexTest : public test::CacheFixture {
protected:
    struct Sent {
        std::string url;
        unsigned index;
    };

    // One run by its own engine, the way the launcher starts one: both manifests, then every file
    // they queue answered with its body by `answer` (the code and body for a stored path).
    struct Run {
        ResourceUpdater engine;
        std::vector<Sent> sent;
        UpdateScheduler scheduler { engine, [this](const std::string& url, unsigned index) {
                                       sent.push_back({ url, index });
                                   } };
    };

    using Answer = std::function<std::pair<HttpResultCode, std::string>(const std::string& stored)>;

    static std::pair<HttpResultCode, std::string> Body(const std::string& stored) {
        return { HTTP_RESULT_OK, "body of " + stored };
    }

    // Starts `run` and answers everything it sends; returns the stored paths of the files fetched.
    std::vector<std::string> Drive(Run& run, const Answer& answer = Body) {
        run.scheduler.SetSignedIn(true);
        run.engine.StartRun();
        run.scheduler.Pump();
        std::vector<std::string> files;
        for (std::size_t answered = 0; answered < run.sent.size(); ++answered) {
            const unsigned index = run.sent[answered].index;
            const UpdateTask& task = run.engine.Task(index);
            if (task.kind == TaskKind::FileVersionManifest) {
                run.scheduler.OnTransferResult(HTTP_RESULT_OK, index, FILE_VERSION);
            } else if (task.kind == TaskKind::ResManifest) {
                run.scheduler.OnTransferResult(HTTP_RESULT_OK, index, RES);
            } else {
                files.push_back(task.StoredPath());
                auto [code, body] = answer(task.StoredPath());
                run.scheduler.OnTransferResult(code, index, body);
            }
        }
        return files;
    }
};

// Every reason a file may fail for is kept with it and counted; a stall gets one more try in its
// slot first; a full disk is the reason the player is told when it is among them.
TEST_F(CacheIndexTest, FailuresKeepTheirReasonsAndAStallIsTriedOnceMore) {
    struct Case {
        const char* name;
        std::vector<HttpResultCode> codes;  // the answers to the file's transfers, in order
        WriteFailure write;                 // how the commit of a body fails
        TaskFailure reason;
        std::size_t transfers;
    } cases[] = {
        { "refused", { HTTP_RESULT_NO_CONNECTION }, WriteFailure::NONE, TaskFailure::NETWORK, 1 },
        { "an error status", { HTTP_RESULT_HTTP_ERROR }, WriteFailure::NONE, TaskFailure::SERVER, 1 },
        { "cut off", { HTTP_RESULT_OTHER }, WriteFailure::NONE, TaskFailure::CUT, 1 },
        { "stalled twice", { HTTP_RESULT_TIMEOUT, HTTP_RESULT_TIMEOUT }, WriteFailure::NONE, TaskFailure::STALLED, 2 },
        { "stalled once", { HTTP_RESULT_TIMEOUT, HTTP_RESULT_OK }, WriteFailure::NONE, TaskFailure::NONE, 2 },
        { "a full disk", { HTTP_RESULT_OK }, WriteFailure::DISK_FULL, TaskFailure::DISK_FULL, 1 },
        { "unwritable", { HTTP_RESULT_OK }, WriteFailure::OTHER, TaskFailure::WRITE, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(program / "update");
        Run run;
        run.scheduler.SetSignedIn(true);
        run.engine.AddTask([] {
            UpdateTask task = MakeUpdateTask("game/a.js", "ta", "1");
            task.url = "http://h/game/ta_a.js";
            task.phase = PHASE_FILE_VERSION;
            return task;
        }());
        run.scheduler.Pump();
        for (HttpResultCode code : c.codes) {
            ASSERT_FALSE(run.sent.empty());
            FailCommitsForTesting(c.write);
            run.scheduler.OnTransferResult(code, run.sent.back().index, "body");
            FailCommitsForTesting(WriteFailure::NONE);
        }
        EXPECT_EQ(run.sent.size(), c.transfers);
        EXPECT_EQ(run.scheduler.InFlight(), 0);
        EXPECT_EQ(run.engine.Phase(), PHASE_FINISHED);
        const ResourceUpdater::RunFailures failures = run.engine.Failures();
        EXPECT_EQ(failures.files, c.reason == TaskFailure::NONE ? 0 : 1);
        EXPECT_EQ(failures.reason, c.reason);
        EXPECT_EQ(fs::exists(program / "update/game/ta_a.js"), c.reason == TaskFailure::NONE);
    }
    EXPECT_NE(
        program.Read("client.log").find("update/game/ta_a.js from http://h/game/ta_a.js failed: the disk is full"),
        std::string::npos);

    // Among several, the full disk is named; a failed upgrade download leaves no game file missing.
    Run run;
    FailCommitsForTesting(WriteFailure::NONE);
    Drive(run, [](const std::string& stored) -> std::pair<HttpResultCode, std::string> {
        if (stored.ends_with("a.js")) return { HTTP_RESULT_NO_CONNECTION, "" };
        if (stored.ends_with("b.png"))
            FailCommitsForTesting(WriteFailure::DISK_FULL);
        else
            FailCommitsForTesting(WriteFailure::NONE);
        return Body(stored);
    });
    FailCommitsForTesting(WriteFailure::NONE);
    EXPECT_EQ(run.engine.Failures().files, 2);
    EXPECT_EQ(run.engine.Failures().reason, TaskFailure::DISK_FULL);
}

// The index records what each commit wrote; a later run looks at each unchanged file's stamp (and
// reads none): a file cut short or edited since is fetched again like a missing one.
TEST_F(CacheIndexTest, AFileChangedSinceItsCommitIsFetchedAgainAtTheNextRun) {
    {
        Run first;
        EXPECT_EQ(Drive(first).size(), 4u);
    }  // the index is written when the engine goes, at the latest

    CacheIndex index;
    index.Load();
    ASSERT_EQ(index.Size(), 4u);
    const CacheIndex::Entry* entry = index.Find("game/ta_a.js");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->md5, Md5Hex("body of update/game/ta_a.js"));
    EXPECT_EQ(entry->stamp, platform::ReadFileStamp((program / "update/game/ta_a.js").string()));

    {
        Run unchanged;
        EXPECT_TRUE(Drive(unchanged).empty());
    }

    fs::resize_file(program / "update/game/ta_a.js", 3);
    // An edit that keeps the size still moves the time of the last change.
    program.Write("update/ui/7_d.png", std::string(program.Read("update/ui/7_d.png").size(), 'x'));
    fs::last_write_time(program / "update/ui/7_d.png",
                        fs::last_write_time(program / "update/ui/7_d.png") + std::chrono::seconds(5));
    {
        Run next;
        EXPECT_EQ(Drive(next), (std::vector<std::string> { "update/game/ta_a.js", "update/ui/7_d.png" }));
    }
    EXPECT_EQ(program.Read("update/game/ta_a.js"), "body of update/game/ta_a.js");
    EXPECT_NE(program.Read("client.log").find("update/game/ta_a.js changed since it was stored"), std::string::npos);

    // A missing or damaged index knows nothing: the files are trusted as they are, and no error.
    for (const char* damaged : { "", "garbage\n", "tlv-cache-index 1\nnot an entry\n",
                                 "tlv-cache-index 1\n0123456789abcdef0123456789abcdef 3 4 cut-short" }) {
        SCOPED_TRACE(damaged);
        program.Write(CacheIndex::FILE, damaged);
        fs::resize_file(program / "update/game/ta_a.js", 2);
        Run run;
        EXPECT_TRUE(Drive(run).empty());
        index.Load();
        EXPECT_EQ(index.Size(), 0u);
    }
}

// The repair reads every listed file: one damaged in place (size and time kept) or never recorded
// goes, and a new run fetches it; the files that match stay.
TEST_F(CacheIndexTest, RepairRemovesWhatDiffersFromItsCommitAndTheNextRunFetchesIt) {
    {
        Run first;
        Drive(first);
    }
    const fs::path damaged = program / "update/game/img/tb_b.png";
    const auto time = fs::last_write_time(damaged);
    std::string bytes = program.Read("update/game/img/tb_b.png");
    bytes[3] ^= 0x20;
    program.Write("update/game/img/tb_b.png", bytes);
    fs::last_write_time(damaged, time);

    Run run;
    EXPECT_TRUE(Drive(run).empty()) << "the stamp alone cannot tell";
    // A file the index does not know cannot be vouched for.
    CacheIndex index;
    index.Load();
    index.Forget("ui/7_d.png");
    index.Record("game/tc_c.json", *index.Find("game/tc_c.json"));  // marks it changed
    index.Save();

    ResourceUpdater repairer;
    const ResourceUpdater::RepairResult result = repairer.Repair();
    EXPECT_EQ(result.checked, 4);
    EXPECT_EQ(result.removed, 2);
    EXPECT_FALSE(fs::exists(damaged));
    EXPECT_FALSE(fs::exists(program / "update/ui/7_d.png"));
    EXPECT_TRUE(fs::exists(program / "update/game/ta_a.js"));

    Run after;
    EXPECT_EQ(Drive(after), (std::vector<std::string> { "update/game/img/tb_b.png", "update/ui/7_d.png" }));
    EXPECT_EQ(program.Read("update/game/img/tb_b.png"), "body of update/game/img/tb_b.png");
    EXPECT_EQ(ResourceUpdater().Repair().removed, 0);
}

// The game page missed a file the manifests list: it is queued once, fetched, and the run ends
// again; names the manifests do not list are not the engine's to fetch.
TEST_F(CacheIndexTest, AFileTheGameMissedIsFetchedAgainOnce) {
    Run run;
    Drive(run);
    ASSERT_EQ(run.engine.Phase(), PHASE_FINISHED);
    fs::remove(program / "update/game/img/tb_b.png");
    phases.clear();
    run.engine.SetListener(this);

    EXPECT_TRUE(run.engine.QueueRefetch("game/img/tb_b.png"));
    EXPECT_FALSE(run.engine.QueueRefetch("game/img/tb_b.png")) << "already queued";
    EXPECT_FALSE(run.engine.QueueRefetch("game/img/b.png"));
    EXPECT_FALSE(run.engine.QueueRefetch("../urls.config"));
    EXPECT_FALSE(run.engine.QueueRefetch("CacheIndex.txt"));
    const std::size_t before = run.sent.size();
    run.scheduler.Pump();
    ASSERT_EQ(run.sent.size(), before + 1);
    EXPECT_TRUE(run.sent.back().url.starts_with(ReadConfigString(config::RESOURCE_URL_UPDATE) + "game/img/tb_b.png?"));
    run.scheduler.OnTransferResult(HTTP_RESULT_OK, run.sent.back().index, "again");
    EXPECT_EQ(program.Read("update/game/img/tb_b.png"), "again");
    EXPECT_EQ(phases, (std::vector<int> { 0, 3 }));
    EXPECT_TRUE(run.engine.QueueRefetch("game/img/tb_b.png")) << "answered: it may be asked for again";
}

}  // namespace
