/*
 * Tests the bridge that carries a page's script calls into native code. CallFromPage takes the
 * method name, its argument texts and the caller's view and URL; it matches the name exactly,
 * bounds and converts the arguments, then either answers itself (the stored value in urls.config,
 * the signed tracking record) or passes the call to the newest live handler registered for that
 * slot. Registrations are handles: resetting, dropping, moving or reassigning one ends or
 * transfers its handler, and CloseWindow handlers are keyed by view. Pages not recognised as the
 * operator's get empty results from every guarded method, while closeWindow stays open to any
 * page.
 */
#include "game/ExternalAPIDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CMD5.h"
#include "base/Config.h"
#include "platform/ExecutablePath.h"
#include "telemetry/CEthernetMac.h"
#include "tests/support/TempDir.h"

using namespace std::string_literals;

namespace {

// A page of the operator's, in a view of its own.
const char* const OPERATOR_PAGE = "http://www.talvane.example/hall.html";

using platform::ScriptValue;

// What the registered handlers saw.
struct Calls {
    // One entry per handler call, in call order, so tests compare whole sequences; openGame keeps
    // each mode and text pair.
    std::vector<std::string> popup, login, log;
    std::vector<std::pair<int, std::string>> openGame;
    // The RegisterAll close handler pushes "own", so the size counts how often the caller's view
    // handler ran.
    std::vector<std::string> closed;  // names of the views whose handler ran
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // urls.config is read and written beside this path (dir.Read sees it), and the file name
        // "Tlvc" is the last field signed into the tracking key.
        platform::OverrideExecutablePath((dir / "Tlvc").string());
        // One adapter with a fixed address, which the tracking record shows as hid "001A2B3C4D5E";
        // returning true reports a successful lookup.
        CEthernetMac::SetAdapterSource([](std::vector<platform::HardwareAddress>* adapters) {
            adapters->push_back(platform::HardwareAddress { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E });
            return true;
        });
        // The bridge takes its tick from this clock, so a test moves `now` to change the tracking
        // record.
        bridge.SetClockForTesting([this] { return now; });
    }
    void TearDown() override {
        // Both overrides are set through static setters, so they are undone here rather than left
        // to the next test.
        CEthernetMac::SetAdapterSource(nullptr);
        platform::OverrideExecutablePath("");
    }

    // Registers a recording handler in every slot (closeWindow for `view`).
    std::vector<BridgeRegistration> RegisterAll(const void* view = nullptr) {
        // Callers keep the returned handles for the whole test, because a registration nobody
        // holds ends at once.
        std::vector<BridgeRegistration> held;
        held.push_back(
            bridge.Register<BridgeSlot::PopupWindow>([this](const std::string& t) { calls.popup.push_back(t); }));
        held.push_back(
            bridge.Register<BridgeSlot::UserLoginSuccess>([this](const std::string& t) { calls.login.push_back(t); }));
        held.push_back(
            bridge.Register<BridgeSlot::LogGameInfo>([this](const std::string& t) { calls.log.push_back(t); }));
        held.push_back(bridge.Register<BridgeSlot::OpenGameWindow>([this](int mode, const std::string& t) {
            calls.openGame.emplace_back(mode, t);
            // 42 tells a handler's answer apart from the empty slot's 0.
            return 42;
        }));
        // Reads the fixture flag at call time, so flipping platformPageShown later changes the
        // answer.
        held.push_back(bridge.Register<BridgeSlot::ShowType>([this] { return platformPageShown; }));
        if (view)
            held.push_back(bridge.Register<BridgeSlot::CloseWindow>([this] { calls.closed.push_back("own"); }, view));
        return held;
    }

    // A call from the operator's page in a view that is no pop-up.
    ScriptValue Call(std::string_view method, const std::vector<std::string>& arguments = {}) {
        // A null view is no pop-up, so closeWindow from here finds no handler.
        return bridge.CallFromPage(method, arguments, BridgeCaller { nullptr, OPERATOR_PAGE });
    }

    test::TempDir dir;
    ExternalAPIDispatch bridge;
    Calls calls;
    bool platformPageShown { false };
    std::int64_t now { 1700000000 };
};

TEST(BridgeInterface, TheBridgeIsOneObjectForTheWholeProcess) { EXPECT_EQ(&TheBridge(), &TheBridge()); }

TEST_F(BridgeTest, TheStoredValueIsOneValueInUrlsConfig) {
    // Nothing stored yet reads back as an empty text, not as undefined.
    EXPECT_EQ(Call("readLocalStorage"), ScriptValue::Text(""));
    EXPECT_EQ(Call("writeLocalStorage", { "token=1; 汉字" }), ScriptValue::Undefined());
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "token=1; 汉字");
    EXPECT_EQ(Call("readLocalStorage"), ScriptValue::Text("token=1; 汉字"));
    Call("writeLocalStorage", { "second" });
    EXPECT_EQ(Call("readLocalStorage"), ScriptValue::Text("second"));

    // The empty text is stored as an empty value and read back as an empty text.
    Call("writeLocalStorage", { "" });
    // The empty value leaves the key present with nothing after "=", and the file holds nothing
    // else.
    EXPECT_EQ(dir.Read("urls.config"), "[APP]\ncookie=\n");
    EXPECT_EQ(Call("readLocalStorage"), ScriptValue::Text(""));
}

TEST_F(BridgeTest, TheStoredValueTakesAnyArgumentAndStaysOneBoundedLine) {
    // Each CR and LF becomes a space, so "\r\n" turns into two spaces and the value can never
    // start a line of its own; a NUL ends the text. In the last case 257 bytes plus two 3-byte
    // characters make 263; a cut at 259 would split the first character, so the whole character is
    // dropped and 257 bytes remain.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stored;
    } cases[] = {
        { "left out", {}, "" },
        { "line breaks", { "a\r\n[URLS]\nloginurl=http://evil.example/" }, "a  [URLS] loginurl=http://evil.example/" },
        { "a NUL", { "a\0b"s }, "a" },
        // A read gives back 259 bytes at most, so no more is written.
        { "long", { std::string(100000, 'x') }, std::string(259, 'x') },
        { "long, cut between characters", { std::string(257, 'x') + "汉字" }, std::string(257, 'x') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Call("writeLocalStorage", c.args);
        EXPECT_EQ(ReadConfigString(config::APP_COOKIE), c.stored);
        // The login URL is unchanged after every write, showing the line-break case added no
        // [URLS] entry.
        EXPECT_EQ(ReadConfigString(config::LOGIN_URL), "http://www.talvane.example/mclient.html");
    }
}

TEST_F(BridgeTest, TheTrackingRecordIsSignedByTickVersionAndAdapter) {
    // The key is the MD5 hex of tick, version, hid and executable name joined by underscores.
    const std::string expectedKey = Md5Hex("1700000000_1.0.0.0_001A2B3C4D5E_Tlvc");
    const std::string record = "{\"key\":\"" + expectedKey +
                               "\", \"tick\":\"1700000000\", \"version\":\"1.0.0.0\", \"hid\":\"001A2B3C4D5E\" }";
    EXPECT_EQ(Call("readTrackInfo"), ScriptValue::Text(record));

    now += 1;
    const std::string later = Call("readTrackInfo").text;
    // `{"key":"` is 8 bytes and the key 32, so the key ends at 40 and `", ` puts "tick" at 43; the
    // substring at 8 of length 32 is the new key.
    EXPECT_EQ(later.find("\"tick\":\"1700000001\""), 43u) << later;
    EXPECT_NE(later.substr(8, 32), expectedKey) << "the key changes every second";

    // No adapter: an empty hid, still signed.
    CEthernetMac::SetAdapterSource([](std::vector<platform::HardwareAddress>*) { return false; });
    // With an empty hid the two underscores meet in the signed text.
    EXPECT_EQ(BuildTrackInfo(5, "1.1.6.0", ""), "{\"key\":\"" + Md5Hex("5_1.1.6.0__Tlvc") +
                                                    "\", \"tick\":\"5\", \"version\":\"1.1.6.0\", \"hid\":\"\" }");
    // A failed adapter lookup gives the live call the same empty hid, with the tick of 1700000001
    // set above.
    EXPECT_EQ(Call("readTrackInfo").text.substr(0, 40), "{\"key\":\"" + Md5Hex("1700000001_1.0.0.0__Tlvc"));
}

TEST_F(BridgeTest, HandlersGetTheirArgumentsInScriptOrder) {
    auto held = RegisterAll();
    EXPECT_EQ(Call("OnUserLoginSuccess", { "ann" }), ScriptValue::Undefined());
    EXPECT_EQ(Call("LogGameInfo", { "loaded 3 files" }), ScriptValue::Undefined());
    // The first text is parsed as the mode and the handler's int comes back as an Integer.
    EXPECT_EQ(Call("OpenGameWindow", { "1", "http://www.talvane.example/game" }), ScriptValue::Integer(42));
    EXPECT_EQ(calls.login, std::vector<std::string> { "ann" });
    EXPECT_EQ(calls.log, std::vector<std::string> { "loaded 3 files" });
    ASSERT_EQ(calls.openGame.size(), 1u);
    EXPECT_EQ(calls.openGame[0], std::make_pair(1, "http://www.talvane.example/game"s));

    // popupWindow reaches no handler, whatever it is given.
    EXPECT_EQ(Call("popupWindow", { "http://www.talvane.example/pay" }), ScriptValue::Undefined());
    // Even with a handler registered, popupWindow records nothing.
    EXPECT_TRUE(calls.popup.empty());
}

TEST_F(BridgeTest, AnyArgumentsGiveAModeAndTextsWithoutFailingTheCall) {
    auto held = RegisterAll();
    // A page's values arrive as their texts: numbers, booleans and nulls included.
    struct Case {
        // Missing arguments give mode 0 and empty texts. The one-text handlers get the first
        // argument untouched. The mode allows surrounding blanks and one sign, drops a decimal
        // fraction, and turns anything else, including exponents, NaN and values past 32 bits,
        // into 0.
        const char* name;
        std::vector<std::string> args;
        std::pair<int, std::string> openGame;
        std::string text;  // what the one-text handlers get
    } cases[] = {
        { "none", {}, { 0, "" }, "" },
        { "one", { "7" }, { 7, "" }, "7" },
        { "a third is ignored", { "1", "u", "x" }, { 1, "u" }, "1" },
        { "a fraction is cut toward zero", { "3.9", "12" }, { 3, "12" }, "3.9" },
        { "blanks around the mode", { " 2 ", "g" }, { 2, "g" }, " 2 " },
        { "a boolean's text", { "true", "false" }, { 0, "false" }, "true" },
        { "a mode that is no number", { "one", "u" }, { 0, "u" }, "one" },
        { "a mode past 32 bits", { "4294967296", "u" }, { 0, "u" }, "4294967296" },
        { "a negative mode", { "-3", "u" }, { -3, "u" }, "-3" },
        { "a plus sign", { "+4", "u" }, { 4, "u" }, "+4" },
        { "two signs", { "+-4", "u" }, { 0, "u" }, "+-4" },
        { "a mode of NaN", { "NaN", "u" }, { 0, "u" }, "NaN" },
        { "an exponent", { "1e3", "u" }, { 0, "u" }, "1e3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so each expects exactly one call of each handler.
        calls = Calls();
        EXPECT_EQ(Call("OpenGameWindow", c.args), ScriptValue::Integer(42));
        Call("OnUserLoginSuccess", c.args);
        Call("LogGameInfo", c.args);
        ASSERT_EQ(calls.openGame.size(), 1u);
        EXPECT_EQ(calls.openGame[0], c.openGame);
        EXPECT_EQ(calls.login, std::vector<std::string> { c.text });
        EXPECT_EQ(calls.log, std::vector<std::string> { c.text });
    }
}

TEST_F(BridgeTest, ShowTypeIsTrueWhileThePlatformPageShows) {
    // With no ShowType handler the answer is still a Boolean false.
    EXPECT_EQ(Call("GetShowType"), ScriptValue::Boolean(false)) << "no launcher";
    auto held = RegisterAll();
    EXPECT_EQ(Call("GetShowType"), ScriptValue::Boolean(false));
    platformPageShown = true;
    EXPECT_EQ(Call("GetShowType"), ScriptValue::Boolean(true));
}

TEST_F(BridgeTest, ASlotCallsItsNewestLiveRegistration) {
    std::vector<std::string> seen;
    // A slot answers with its newest live registration; when that one ends, the next newest
    // answers, and with none left the call returns undefined and runs nothing.
    auto launcher =
        bridge.Register<BridgeSlot::LogGameInfo>([&](const std::string& t) { seen.push_back("launcher " + t); });
    Call("LogGameInfo", { "x" });
    {
        auto game =
            bridge.Register<BridgeSlot::LogGameInfo>([&](const std::string& t) { seen.push_back("game " + t); });
        Call("LogGameInfo", { "x" });
    }
    // The game window is gone: its handler is never called again; the launcher's answers.
    Call("LogGameInfo", { "x" });
    launcher.Reset();
    EXPECT_EQ(Call("LogGameInfo", { "x" }), ScriptValue::Undefined());
    EXPECT_EQ(seen, (std::vector<std::string> { "launcher x", "game x", "launcher x" }));

    // An older registration that ends leaves the newer one in place.
    auto first = bridge.Register<BridgeSlot::LogGameInfo>([&](const std::string& t) { seen.push_back("first"); });
    auto second = bridge.Register<BridgeSlot::LogGameInfo>([&](const std::string& t) { seen.push_back("second"); });
    // Ending the older of two leaves the newer one answering.
    first.Reset();
    Call("LogGameInfo", { "x" });
    EXPECT_EQ(seen.back(), "second");
}

TEST_F(BridgeTest, AWindowThatGoesLeavesItsSlotsEmpty) {
    // A window holds its registrations as members; its end ends them.
    struct Window {
        Window(ExternalAPIDispatch& bridge, int* calls) {
            login =
                bridge.Register<BridgeSlot::UserLoginSuccess>([this, calls](const std::string&) { *calls += alive; });
            openGame = bridge.Register<BridgeSlot::OpenGameWindow>(
                [this, calls](int, const std::string&) { return *calls += alive; });
        }
        int alive { 1 };
        BridgeRegistration login;
        BridgeRegistration openGame;
    };
    int handled = 0;
    auto window = std::make_unique<Window>(bridge, &handled);
    EXPECT_EQ(Call("OpenGameWindow", { "1", "u" }), ScriptValue::Integer(1));
    window.reset();

    // Empty slots do nothing and still succeed, with the method's empty result.
    EXPECT_EQ(Call("OpenGameWindow", { "1", "u" }), ScriptValue::Integer(0));
    Call("OnUserLoginSuccess", { "1", "u" });
    EXPECT_EQ(handled, 1);

    // A registration nobody keeps ends at once.
    (void)bridge.Register<BridgeSlot::UserLoginSuccess>([&](const std::string&) { ++handled; });
    Call("OnUserLoginSuccess", { "1", "u" });
    EXPECT_EQ(handled, 1);

    // A registration moved on stays one registration; an empty handler is an empty slot.
    BridgeRegistration moved = bridge.Register<BridgeSlot::UserLoginSuccess>([&](const std::string&) { ++handled; });
    BridgeRegistration target = std::move(moved);
    // The moved-from handle no longer owns the registration, so resetting it leaves the handler in
    // place and handled reaches 2.
    moved.Reset();
    Call("OnUserLoginSuccess", { "1", "u" });
    EXPECT_EQ(handled, 2);
    // Assigning ends target's previous registration, and a null handler leaves the slot empty, so
    // handled stays 2.
    target = bridge.Register<BridgeSlot::UserLoginSuccess>(nullptr);
    Call("OnUserLoginSuccess", { "1", "u" });
    EXPECT_EQ(handled, 2);
}

TEST_F(BridgeTest, AHandlerMayEndRegistrationsWhileItRuns) {
    BridgeRegistration own;
    int calls = 0;
    own = bridge.Register<BridgeSlot::CloseWindow>(
        [&] {
            ++calls;
            // The handler ends its own registration mid-call; the second closeWindow finds no
            // handler, so calls stays 1.
            own.Reset();  // the pop-up goes while its page's call runs
        },
        this);
    // The caller view `this` matches the key given at registration.
    bridge.CallFromPage("closeWindow", {}, BridgeCaller { this, OPERATOR_PAGE });
    bridge.CallFromPage("closeWindow", {}, BridgeCaller { this, OPERATOR_PAGE });
    EXPECT_EQ(calls, 1);
}

TEST(BridgeLifetime, ARegistrationMayOutliveItsBridge) {
    BridgeRegistration kept;
    {
        ExternalAPIDispatch bridge;
        kept = bridge.Register<BridgeSlot::LogGameInfo>([](const std::string&) {});
    }
    // The handle outlived the bridge it came from; Reset must not reach the destroyed bridge.
    kept.Reset();  // nothing left to remove from, and no harm done
}

TEST_F(BridgeTest, CloseWindowClosesOnlyTheCallingPagesOwnPopup) {
    int firstView = 0, secondView = 0, launcherView = 0;
    std::vector<std::string> closed;
    // The int locals serve only as distinct view addresses keying the two close handlers.
    auto first = bridge.Register<BridgeSlot::CloseWindow>([&] { closed.push_back("first"); }, &firstView);
    auto second = bridge.Register<BridgeSlot::CloseWindow>([&] { closed.push_back("second"); }, &secondView);
    struct Case {
        const char* name;
        const void* view;
        std::vector<std::string> closed;
    } cases[] = {
        { "the earlier pop-up's page", &firstView, { "first" } },
        { "the later pop-up's page", &secondView, { "second" } },
        { "a page in a view that is no pop-up", &launcherView, {} },
        { "a caller that names no view", nullptr, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closed.clear();
        // Only the handler keyed by the caller's exact view runs; an unknown or null view runs
        // none.
        bridge.CallFromPage("closeWindow", {}, BridgeCaller { c.view, OPERATOR_PAGE });
        EXPECT_EQ(closed, c.closed);
    }

    // A pop-up that is gone is closed no more, even when its page still calls.
    first.Reset();
    closed.clear();
    // After Reset the first view has no handler, though the page still calls.
    bridge.CallFromPage("closeWindow", {}, BridgeCaller { &firstView, OPERATOR_PAGE });
    EXPECT_TRUE(closed.empty());
}

TEST_F(BridgeTest, APagesCallIsFoundByItsExactNameAndBounded) {
    auto held = RegisterAll();
    // Names outside the table call nothing and answer undefined.
    for (std::string name : { "openGameWindow"s, "OpenGameWindow "s, ""s, std::string(100000, 'x'),
                              "OpenGameWindow"s + std::string(100, 'x'), "OpenGameWindow\0"s }) {
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_EQ(Call(name, { "1", "u" }), ScriptValue::Undefined());
    }
    EXPECT_TRUE(calls.openGame.empty());

    // Many or long arguments are bounded: the first ones count, a long text is cut.
    std::vector<std::string> many(100000, "x");
    // Of 100000 arguments only the first counts, cut to exactly MAX_ARGUMENT_BYTES, and the call
    // still reaches the handler once.
    many[0] = std::string(ExternalAPIDispatch::MAX_ARGUMENT_BYTES + 10, 'y');
    Call("LogGameInfo", many);
    ASSERT_EQ(calls.log.size(), 1u);
    EXPECT_EQ(calls.log[0].size(), ExternalAPIDispatch::MAX_ARGUMENT_BYTES);
}

TEST_F(BridgeTest, OnlyTheOperatorsPagesReachTheGuardedMethods) {
    int popupView = 0;
    auto held = RegisterAll(&popupView);
    platformPageShown = true;
    WriteConfigString(config::APP_COOKIE, "secret");
    bridge.SetLocalServerPort(4123);
    // The suggesturl host appended here then counts as an operator page, as the feedback case
    // shows; CRLF line ends are read too.
    dir.Write("urls.config", dir.Read("urls.config") + "[URLS]\r\nsuggesturl=http://feedback.operator.example/f\r\n");
    const std::string configBefore = dir.Read("urls.config");

    struct Case {
        const char* url;
        bool operatorPage;
    } cases[] = {
        { OPERATOR_PAGE, true },
        { "http://service.talvane.example/mc_msg", true },
        { "http://feedback.operator.example/other", true },
        { "http://127.0.0.1:4123/game.html", true },
        { "http://evil.example/", false },
        { "http://www.talvane.example@evil.example/", false },
        { "https://www.talvane.example/", false },
        { "http://www.talvane.example:8080/", false },
        { "http://127.0.0.1:4124/", false },
        { "about:blank", false },
        { "", false },
        { "not a url at all", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        calls = Calls();
        const BridgeCaller page { &popupView, c.url };
        // Operator pages read the stored secret; any other page reads an empty text.
        const std::string own = c.operatorPage ? "secret" : "";

        EXPECT_EQ(bridge.CallFromPage("readLocalStorage", {}, page), ScriptValue::Text(own));
        bridge.CallFromPage("writeLocalStorage", { "overwritten" }, page);
        EXPECT_EQ(ReadConfigString(config::APP_COOKIE), c.operatorPage ? "overwritten" : "secret");
        // Puts the secret back so the next case tests the read again.
        WriteConfigString(config::APP_COOKIE, "secret");

        const ScriptValue track = bridge.CallFromPage("readTrackInfo", {}, page);
        EXPECT_EQ(track.kind, ScriptValue::Kind::Text);
        EXPECT_EQ(track.text.empty(), !c.operatorPage);
        EXPECT_EQ(bridge.CallFromPage("GetShowType", {}, page), ScriptValue::Boolean(c.operatorPage));
        EXPECT_EQ(bridge.CallFromPage("OpenGameWindow", { "1", "u" }, page),
                  ScriptValue::Integer(c.operatorPage ? 42 : 0));
        bridge.CallFromPage("OnUserLoginSuccess", { "ann" }, page);
        bridge.CallFromPage("LogGameInfo", { "line" }, page);
        EXPECT_EQ(calls.openGame.size(), c.operatorPage ? 1u : 0u);
        EXPECT_EQ(calls.login.size(), c.operatorPage ? 1u : 0u);
        EXPECT_EQ(calls.log.size(), c.operatorPage ? 1u : 0u);

        // Any page may close the pop-up it is shown in.
        bridge.CallFromPage("closeWindow", {}, page);
        EXPECT_EQ(calls.closed.size(), 1u);
    }
    // Refused writes never stored anything and accepted ones were put back, so the file ends as it
    // began.
    EXPECT_EQ(dir.Read("urls.config"), configBefore) << "no other page changed the settings";

    // Without the local server its address is no operator's page.
    bridge.SetLocalServerPort(0);
    EXPECT_EQ(bridge.CallFromPage("readLocalStorage", {}, BridgeCaller { nullptr, "http://127.0.0.1:4123/" }),
              ScriptValue::Text(""));
}

}  // namespace
