// A player's road when things go wrong, against the demo operator on 127.0.0.1 with its faults:
// files that stall or fail, a full disk, cache files damaged between starts, a file the game asks
// the local server for and does not find, an operator that is gone at login, and a page process
// that dies under the hall. Each case goes through the real launcher and checks what the player
// sees (the progress dialog and its choices, the hall's "进入游戏", the failure pages) and what the
// cache and client.log hold afterwards.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/FileUtils.h"
#include "game/KXMainFrame.h"
#include "gt/GTResourceManager.h"
#include "launcher/CDlgLoginFrame.h"
#include "launcher/CDlgProgress.h"
#include "launcher/DlgLogin.h"
#include "launcher/TLVBNFrame.h"
#include "net/HttpRequest.h"
#include "platform/ExecutablePath.h"
#include "platform/SyntheticDesktop.h"
#include "platform/SyntheticInput.h"
#include "tests/support/HtmlViewWaits.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/PageProcesses.h"
#include "tests/support/RoadPictures.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowTestSupport.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace synthetic = platform::synthetic;
using test::Pump;
using Fault = test::OperatorSimulator::Fault;

namespace {

constexpr const char* RESOURCES = "/220_9/";
constexpr const char* FILE_VERSION_MANIFEST = "/220_9/config/FileVersion.xml";
constexpr const char* RES_MANIFEST = "/220_9/config/simplified/Res.xml";

// How long a step of the road may take.
constexpr std::chrono::milliseconds WAIT = 30s;

// What the local resource server answers for `path` (below the cache).
struct Reply {
    long status { 0 };
    std::string body;
};

Reply LocalGet(int port, const std::string& path) {
    Reply reply;
    CURL* curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

// A file of the demo operator's first edition: where its resource host serves it and where the
// client stores it below update/. Data and sounds are listed in Res.xml by plain name at version
// 1; every other file in FileVersion.xml by its content's MD5.
struct DemoFile {
    std::string hostPath;  // "/220_9/..."
    std::string stored;    // below update/
    std::string bytes;
};

DemoFile Demo(const std::string& name) {
    const fs::path source = fs::path(TLV_DEMO_DIR) / name;
    const std::size_t slash = name.rfind('/');
    const std::string dir = name.substr(0, slash + 1), file = name.substr(slash + 1);
    const bool res = name.starts_with("game/data/") || name.starts_with("game/sound/");
    const std::string tagged = dir + FileMd5Hex(source.string()).value_or("?") + "_" + file;
    return DemoFile { RESOURCES + (res ? name : tagged), res ? dir + "1_" + file : tagged, test::ReadFile(source) };
}

// The resource host's paths asked for from request `since` on, in arrival order.
std::vector<std::string> ResourceRequests(const test::OperatorSimulator& op, std::size_t since = 0) {
    std::vector<std::string> paths;
    const std::vector<test::OperatorSimulator::Request> requests = op.Requests();
    for (std::size_t i = since; i < requests.size(); ++i) {
        if (requests[i].path.starts_with(RESOURCES)) paths.push_back(requests[i].path);
    }
    return paths;
}

std::multiset<std::string> AsSet(const std::vector<std::string>& paths) { return { paths.begin(), paths.end() }; }

// The game files (not the manifests) among `paths`, each once.
std::set<std::string> GameFiles(const std::vector<std::string>& paths) {
    std::set<std::string> files(paths.begin(), paths.end());
    files.erase(FILE_VERSION_MANIFEST);
    files.erase(RES_MANIFEST);
    return files;
}

// Every stored file below update/ with its MD5.
std::map<std::string, std::string> CacheContents(const fs::path& cache) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(cache)) {
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), cache).string()] = FileMd5Hex(entry.path().string()).value_or("");
    }
    return contents;
}

// The lines of client.log that name `what`.
std::vector<std::string> LogLines(const fs::path& log, const std::string& what) {
    std::vector<std::string> lines;
    std::istringstream text(test::ReadFile(log));
    for (std::string line; std::getline(text, line);) {
        if (line.find(what) != std::string::npos) lines.push_back(line);
    }
    return lines;
}

// A program directory served by its own demo operator: the skin the launcher needs, runtime and
// data directories of its own, and the operator's addresses in the directory's urls.config.
// Transfers give up after a short stall here, so that a stalled file fails within seconds.
class Program {
public:
    Program()
        : m_session("XDG_RUNTIME_DIR", (dir / "run").string()), m_dataHome("XDG_DATA_HOME", (dir / "data").string()) {
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        platform::OverrideExecutablePath((dir / "Tlvc").string());
        for (const char* file : { "loading.gif", "app_icon.png" }) {
            dir.Write(std::string("skin/default/") + file, test::ReadFile(fs::path(TLV_DEFAULT_SKIN_DIR) / file));
        }
        schemaLoaded = GTResourceManager::Instance().LoadSchema(TLV_DEFAULT_SKIN_DIR "/index.schema");
        op = std::make_unique<test::OperatorSimulator>(
            fs::path {}, std::vector<std::string> { "--demo", TLV_DEMO_DIR, "--demo-edition", "1", "--urls-config",
                                                    (dir / "urls.config").string() });
        SetTransferLimits(2000, 1500);
    }
    ~Program() {
        SetTransferLimits(15000, 15000);
        FailCommitsForTesting(WriteFailure::NONE);
        GTResourceManager::Instance().Clear();
        platform::OverrideExecutablePath("");
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    fs::path Cache() const { return dir / "update"; }
    fs::path ClientLog() const { return dir / "client.log"; }

    test::TempDir dir;
    bool schemaLoaded { false };
    std::unique_ptr<test::OperatorSimulator> op;

private:
    test::ScopedVariable m_session;
    test::ScopedVariable m_dataHome;
};

// Creates the launcher and waits until its login page can be used.
std::unique_ptr<TLVBNFrame> OpenLauncher() {
    auto frame = std::make_unique<TLVBNFrame>();
    if (!frame->Create() || !frame->LoginWindow()) return nullptr;
    CDlgLoginFrame* login = frame->LoginWindow();
    if (!Pump([&] { return test::ElementOnScreen(login->Panel(), login->Panel().View(), "#submit").has_value(); },
              WAIT))
        return nullptr;
    return frame;
}

// Signs in as a player does: clicks the account field, types over what it holds (the login page
// fills in the account of the last sign-in), clicks "登录". What follows is the caller's to wait
// for.
void SignInByTyping(TLVBNFrame& frame) {
    CDlgLoginFrame* login = frame.LoginWindow();
    ASSERT_NE(login, nullptr);
    GTHtmlView& view = login->Panel().View();
    ASSERT_TRUE(Pump([&] { return test::EvaluateAndWait(view, "document.readyState") == "complete"; }, 10s));
    const auto field = test::ElementOnScreen(login->Panel(), view, "#account");
    ASSERT_TRUE(field);
    test::ClickAt(field->first, field->second);
    ASSERT_TRUE(Pump([&] { return test::EvaluateAndWait(view, "document.activeElement.id") == "account"; }, 10s));
    ASSERT_TRUE(synthetic::TypeKey("a", { "Control_L" }));
    for (const char* key : { "p", "l", "a", "y", "e", "r", "7" }) ASSERT_TRUE(synthetic::TypeKey(key));
    ASSERT_TRUE(
        Pump([&] { return test::EvaluateAndWait(view, "document.getElementById('account').value") == "player7"; }, 10s))
        << test::EvaluateAndWait(view, "document.getElementById('account').value").value_or("(no page)");
    const auto submit = test::ElementOnScreen(login->Panel(), view, "#submit");
    ASSERT_TRUE(submit);
    test::ClickAt(submit->first, submit->second);
}

// The update run of the present dialog has ended, with or without missing files.
bool RunEnded(TLVBNFrame& frame) {
    return frame.ProgressDialog()->Stage() >= PHASE_FINISHED && frame.Scheduler().InFlight() == 0;
}

// A run that started afresh (the dialog cleared its failure) and ended without one.
bool RunEndedComplete(TLVBNFrame& frame) { return RunEnded(frame) && !frame.ProgressDialog()->ShowsFailure(); }

// Whether the hall's "进入游戏" is disabled: "true", "false", or nothing without the button.
std::optional<std::string> EnterDisabled(TLVBNFrame& frame) {
    return test::EvaluateAndWait(frame.HallView(), "document.getElementById('enter').disabled");
}

bool HallReady(TLVBNFrame& frame) { return EnterDisabled(frame) == "false"; }

// Signs in by the login page's own call and waits for the first run to fill the cache.
void SignInAndFillCache(TLVBNFrame& frame) {
    frame.OnLoginSuccess("player7");
    ASSERT_TRUE(Pump([&] { return RunEnded(frame); }, 60s));
    ASSERT_FALSE(frame.ProgressDialog()->ShowsFailure()) << frame.ProgressDialog()->FilesLabel().Text();
    ASSERT_TRUE(Pump([&] { return HallReady(frame); }, WAIT));
}

// A file that stalls and another that the host fails: the run ends with both missing, says so,
// keeps the game closed and logs both; "重试" fetches those two again and nothing else.
TEST(FailureRoad, AStalledAndAFailedFileKeepTheGameClosedUntilRetryFetchesJustThem) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    Program program;
    ASSERT_TRUE(program.schemaLoaded);
    test::OperatorSimulator& op = *program.op;
    const DemoFile stalled = Demo("game/img/felt.png");
    const DemoFile failed = Demo("game/sound/deal.wav");
    op.SetFault(stalled.hostPath, Fault::Stall);
    op.SetFault(failed.hostPath, Fault::ServerError);

    std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
    ASSERT_TRUE(frame);
    ASSERT_NO_FATAL_FAILURE(SignInByTyping(*frame));
    ASSERT_TRUE(Pump([&] { return frame->Session().SignedIn() && RunEnded(*frame); }, 60s));

    CDlgProgress& dialog = *frame->ProgressDialog();
    ASSERT_TRUE(Pump([&] { return dialog.ShowsFailure(); }, 5s));
    EXPECT_TRUE(dialog.IsWindowVisible());
    // One reason is named: the first missing file's in the run's list, whose order follows the
    // order in which the two manifests arrived.
    EXPECT_TRUE(dialog.FilesLabel().Text() == "2个文件未下载:下载超时" ||
                dialog.FilesLabel().Text() == "2个文件未下载:资源服务器出错")
        << dialog.FilesLabel().Text();
    EXPECT_EQ(EnterDisabled(*frame), "true") << "the game must stay closed while files are missing";
    // The stall was given its one more try; the host's error was not retried.
    EXPECT_EQ(op.RequestCount(stalled.hostPath), 2u);
    EXPECT_EQ(op.RequestCount(failed.hostPath), 1u);
    for (const DemoFile* file : { &stalled, &failed }) {
        SCOPED_TRACE(file->hostPath);
        bool logged = false;
        for (const std::string& line : LogLines(program.ClientLog(), file->hostPath))
            logged = logged || line.find("failed") != std::string::npos;
        EXPECT_TRUE(logged) << test::ReadFile(program.ClientLog());
        EXPECT_FALSE(fs::exists(program.Cache() / file->stored));
    }

    // The host mends; "重试" fetches only what is missing.
    op.SetFault(stalled.hostPath, Fault::None);
    op.SetFault(failed.hostPath, Fault::None);
    const std::size_t before = op.Requests().size();
    test::ClickWidget(dialog, dialog.RetryButton());
    ASSERT_TRUE(Pump([&] { return RunEndedComplete(*frame); }, 30s)) << dialog.FilesLabel().Text();
    EXPECT_EQ(AsSet(ResourceRequests(op, before)),
              (std::multiset<std::string> { FILE_VERSION_MANIFEST, RES_MANIFEST, stalled.hostPath, failed.hostPath }));
    EXPECT_EQ(dialog.Total(), 2) << "the dialog counts the new run's files only";
    EXPECT_TRUE(Pump([&] { return !dialog.IsWindowVisible(); }, 5s));
    EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT));
    for (const DemoFile* file : { &stalled, &failed }) {
        EXPECT_EQ(test::ReadFile(program.Cache() / file->stored), file->bytes) << file->stored;
    }
}

// A full disk fails every game file of the run; the dialog names the disk. Once there is room,
// "重试" fetches exactly what could not be stored; "跳过" opens the game without fetching anything.
TEST(FailureRoad, AFullDiskIsNamedAndRetryFillsTheCacheWhileSkipGoesOnWithoutIt) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    const struct Case {
        const char* name;
        CDlgProgress::Choice choice;
    } cases[] = {
        { "retry", CDlgProgress::Choice::RETRY },
        { "skip", CDlgProgress::Choice::SKIP },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        ASSERT_TRUE(program.schemaLoaded);
        test::OperatorSimulator& op = *program.op;
        std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
        ASSERT_TRUE(frame);

        FailCommitsForTesting(WriteFailure::DISK_FULL);
        frame->OnLoginSuccess("player7");
        ASSERT_TRUE(Pump([&] { return RunEnded(*frame); }, 60s));
        FailCommitsForTesting(WriteFailure::NONE);

        CDlgProgress& dialog = *frame->ProgressDialog();
        const std::set<std::string> fetched = GameFiles(ResourceRequests(op));
        ASSERT_GT(fetched.size(), 10u);
        ASSERT_TRUE(dialog.ShowsFailure());
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(dialog.FilesLabel().Text(), std::to_string(fetched.size()) + "个文件未下载:磁盘空间不足");
        EXPECT_EQ(EnterDisabled(*frame), "true");
        EXPECT_FALSE(LogLines(program.ClientLog(), "the disk is full").empty());

        const std::size_t before = op.Requests().size();
        if (c.choice == CDlgProgress::Choice::RETRY) {
            test::ClickWidget(dialog, dialog.RetryButton());
            ASSERT_TRUE(Pump([&] { return RunEndedComplete(*frame); }, 60s)) << dialog.FilesLabel().Text();
            const std::vector<std::string> again = ResourceRequests(op, before);
            EXPECT_EQ(GameFiles(again), fetched);
            EXPECT_EQ(again.size(), fetched.size() + 2) << "each missing file once, and the two manifests";
            EXPECT_EQ(dialog.Total(), static_cast<int>(fetched.size()));
            EXPECT_TRUE(fs::exists(program.Cache() / Demo("game/img/felt.png").stored));
        } else {
            test::ClickWidget(dialog, dialog.SkipButton());
            ASSERT_TRUE(Pump([&] { return !dialog.IsWindowVisible(); }, 5s));
            test::TurnLoop(1500ms);
            EXPECT_EQ(ResourceRequests(op, before), std::vector<std::string> {});
            EXPECT_FALSE(fs::exists(program.Cache() / Demo("game/img/felt.png").stored));
        }
        EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT));
        EXPECT_FALSE(dialog.IsWindowVisible());
    }
}

// Between two starts a stored file is cut short: the next run fetches that file alone. A file
// changed in place with its size and time kept passes the run's look at its stamp; "修复" hashes
// the stored files, finds it and fetches it with the run's failed file.
TEST(FailureRoad, ACutShortFileIsFetchedAtTheNextStartAndRepairFindsOneChangedInPlace) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    Program program;
    ASSERT_TRUE(program.schemaLoaded);
    test::OperatorSimulator& op = *program.op;
    const DemoFile cut = Demo("game/data/deck.json");
    const DemoFile changed = Demo("game/cards/S1.png");
    const DemoFile failing = Demo("game/sound/win.wav");
    {
        std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(SignInAndFillCache(*frame));
    }
    ASSERT_TRUE(fs::exists(program.dir / "update/CacheIndex.txt"));
    ASSERT_EQ(test::ReadFile(program.Cache() / cut.stored), cut.bytes);
    fs::resize_file(program.Cache() / cut.stored, 10);

    // Same size, same time, other bytes.
    const fs::path changedPath = program.Cache() / changed.stored;
    ASSERT_EQ(test::ReadFile(changedPath), changed.bytes);
    const fs::file_time_type changedTime = fs::last_write_time(changedPath);
    std::string other = changed.bytes;
    for (char& byte : other) byte = static_cast<char>(~byte);
    std::ofstream(changedPath, std::ios::binary | std::ios::trunc) << other;
    fs::last_write_time(changedPath, changedTime);

    {
        std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
        ASSERT_TRUE(frame);
        const std::size_t before = op.Requests().size();
        ASSERT_NO_FATAL_FAILURE(SignInAndFillCache(*frame));
        EXPECT_EQ(AsSet(ResourceRequests(op, before)),
                  (std::multiset<std::string> { FILE_VERSION_MANIFEST, RES_MANIFEST, cut.hostPath }));
        EXPECT_EQ(test::ReadFile(program.Cache() / cut.stored), cut.bytes);
        EXPECT_EQ(test::ReadFile(changedPath), other) << "a plain run reads no stored file";
    }

    // The repair is offered where a run fails: here a missing file that the host fails.
    fs::remove(program.Cache() / failing.stored);
    op.SetFault(failing.hostPath, Fault::ServerError);
    std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
    ASSERT_TRUE(frame);
    std::size_t before = op.Requests().size();
    frame->OnLoginSuccess("player7");
    ASSERT_TRUE(Pump([&] { return RunEnded(*frame); }, 60s));
    CDlgProgress& dialog = *frame->ProgressDialog();
    ASSERT_TRUE(dialog.ShowsFailure());
    EXPECT_EQ(dialog.FilesLabel().Text(), "1个文件未下载:资源服务器出错");
    EXPECT_EQ(AsSet(ResourceRequests(op, before)),
              (std::multiset<std::string> { FILE_VERSION_MANIFEST, RES_MANIFEST, failing.hostPath }));

    op.SetFault(failing.hostPath, Fault::None);
    before = op.Requests().size();
    test::ClickWidget(dialog, dialog.RepairButton());
    ASSERT_TRUE(Pump([&] { return RunEndedComplete(*frame); }, 30s)) << dialog.FilesLabel().Text();
    EXPECT_EQ(AsSet(ResourceRequests(op, before)),
              (std::multiset<std::string> { FILE_VERSION_MANIFEST, RES_MANIFEST, changed.hostPath, failing.hostPath }));
    EXPECT_EQ(test::ReadFile(changedPath), changed.bytes);
    EXPECT_EQ(test::ReadFile(program.Cache() / failing.stored), failing.bytes);
    EXPECT_FALSE(LogLines(program.ClientLog(), "repair removed update/" + changed.stored).empty())
        << test::ReadFile(program.ClientLog());
    EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT));
}

// The local server's 404 for a file the manifests list brings the file back from the operator:
// first for the game page itself, then for any later request.
TEST(FailureRoad, AFileTheLocalServerDoesNotFindIsFetchedAgainForTheNextRequest) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    Program program;
    ASSERT_TRUE(program.schemaLoaded);
    test::OperatorSimulator& op = *program.op;
    std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
    ASSERT_TRUE(frame);
    ASSERT_NO_FATAL_FAILURE(SignInAndFillCache(*frame));

    // The game page asks for its rules first thing; they are gone.
    // (The rules come from the operator's own pages, not its generated files: compare with the
    // stored copy.)
    const DemoFile rules = Demo("game/data/rules.json");
    const std::string rulesBytes = test::ReadFile(program.Cache() / rules.stored);
    ASSERT_FALSE(rulesBytes.empty());
    ASSERT_TRUE(fs::remove(program.Cache() / rules.stored));
    std::size_t before = op.Requests().size();
    const auto enter = test::ElementOnScreen(*frame, frame->HallView(), "#enter");
    ASSERT_TRUE(enter);
    test::ClickAt(enter->first, enter->second);
    ASSERT_TRUE(Pump([&] { return frame->GameWindow() != nullptr && frame->ServerStarted(); }, WAIT));
    ASSERT_TRUE(Pump([&] { return test::ReadFile(program.Cache() / rules.stored) == rulesBytes; }, 15s))
        << "the game page's miss fetches the file again";
    EXPECT_EQ(ResourceRequests(op, before), std::vector<std::string> { "/220_9/game/data/rules.json" });
    EXPECT_FALSE(LogLines(program.ClientLog(), "update/" + rules.stored + ", which is missing").empty());

    // A request of ours, once the game page has given up: 404, then the file is back.
    const DemoFile card = Demo("game/cards/H1.png");
    ASSERT_TRUE(fs::remove(program.Cache() / card.stored));
    test::TurnLoop(500ms);
    before = op.Requests().size();
    const int port = frame->Server().port;
    EXPECT_EQ(LocalGet(port, card.stored).status, 404);
    ASSERT_TRUE(Pump([&] { return fs::exists(program.Cache() / card.stored); }, 10s));
    EXPECT_EQ(ResourceRequests(op, before), std::vector<std::string> { card.hostPath });
    const Reply again = LocalGet(port, card.stored);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, card.bytes);
    EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT)) << "a fetch for the game leaves the hall ready";
}

// A login whose hall cannot be reached goes back to the login window, which says so; its "重试"
// loads the login page again once the operator is back, and the player signs in.
TEST(FailureRoad, AnOperatorGoneAtLoginLeavesTheLoginWindowWithItsFailurePageAndRetry) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    Program program;
    ASSERT_TRUE(program.schemaLoaded);
    test::OperatorSimulator& op = *program.op;
    std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
    ASSERT_TRUE(frame);
    CDlgLoginFrame* login = frame->LoginWindow();
    GTHtmlView& loginView = login->Panel().View();
    const std::string loginUrl = op.BaseUrl() + "mclient.html";

    op.StopServing();
    ASSERT_NO_FATAL_FAILURE(SignInByTyping(*frame));
    ASSERT_TRUE(Pump(
        [&] {
            return test::EvaluateAndWait(loginView, "document.querySelector('#failure h1').textContent") ==
                   "无法连接到服务器";
        },
        WAIT));
    EXPECT_FALSE(frame->Session().SignedIn());
    EXPECT_TRUE(login->IsWindowVisible());
    EXPECT_FALSE(frame->IsWindowVisible());
    // The page names the hall that failed and offers the login page again, and stays: the logout
    // page that a sign-out loads into the same view must not take its place.
    test::TurnLoop(1500ms);
    EXPECT_EQ(test::EvaluateAndWait(loginView, "document.getElementById('retry').getAttribute('href')"), loginUrl);
    EXPECT_EQ(test::EvaluateAndWait(loginView, "document.querySelector('#failure .address').textContent"),
              "地址：" + op.BaseUrl());
    EXPECT_FALSE(LogLines(program.ClientLog(), "cannot be reached; back to the login window").empty())
        << test::ReadFile(program.ClientLog());
    test::RoadPicture("failure", login->GetWindowRect());

    op.Restart();
    ASSERT_TRUE(test::EvaluateAndWait(loginView, "document.getElementById('retry').click(), 1"));
    ASSERT_TRUE(Pump([&] { return test::ElementOnScreen(login->Panel(), loginView, "#submit").has_value(); }, WAIT));
    ASSERT_NO_FATAL_FAILURE(SignInByTyping(*frame));
    ASSERT_TRUE(Pump([&] { return frame->Session().SignedIn() && RunEnded(*frame); }, 60s));
    EXPECT_FALSE(frame->ProgressDialog()->ShowsFailure()) << frame->ProgressDialog()->FilesLabel().Text();
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT));
}

// The hall's page process dies: the hall comes back by itself with the game still open to enter,
// the local server still serves, and the cache is as it was.
TEST(FailureRoad, AHallWhosePageProcessDiesComesBackAndTheCacheAndLocalServerStay) {
    if (const char* reason = synthetic::WhyUnusable()) GTEST_SKIP() << reason;
    synthetic::ExclusiveUse display;
    Program program;
    ASSERT_TRUE(program.schemaLoaded);
    std::unique_ptr<TLVBNFrame> frame = OpenLauncher();
    ASSERT_TRUE(frame);
    ASSERT_NO_FATAL_FAILURE(SignInAndFillCache(*frame));

    // The game once, so that the local server runs; back to the hall.
    frame->OpenGameWindow(1, program.op->BaseUrl() + "game.html?from=hall");
    ASSERT_TRUE(Pump([&] { return frame->GameWindow() != nullptr; }, WAIT));
    ASSERT_TRUE(frame->ServerStarted());
    test::ClickWidget(*frame->GameWindow(), frame->GameWindow()->CloseButton());
    ASSERT_TRUE(Pump([&] { return frame->GameWindow() == nullptr; }, WAIT));
    ASSERT_TRUE(Pump([&] { return frame->IsWindowVisible() && !frame->IsMinimized(); }, WAIT));
    ASSERT_TRUE(test::EvaluateAndWait(frame->HallView(), "window.marker = 7, 1"));
    const std::map<std::string, std::string> cache = CacheContents(program.Cache());

    ASSERT_GT(test::KillPageProcesses(), 0);
    ASSERT_TRUE(
        Pump([&] { return test::EvaluateAndWait(frame->HallView(), "typeof window.marker") == "undefined"; }, WAIT))
        << "a new hall page, not the one whose process ended";
    EXPECT_TRUE(Pump([&] { return HallReady(*frame); }, WAIT)) << "the new hall page is told the game can start";
    EXPECT_FALSE(frame->ProgressDialog()->IsWindowVisible());
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_TRUE(frame->Session().SignedIn());
    EXPECT_FALSE(LogLines(program.ClientLog(), "again after its process ended").empty());

    const DemoFile felt = Demo("game/img/felt.png");
    const Reply reply = LocalGet(frame->Server().port, felt.stored);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, felt.bytes);
    EXPECT_EQ(CacheContents(program.Cache()), cache);
}

}  // namespace
