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

// Arguments in the platform's order, given in script order.
DISPPARAMS ScriptArgs(std::vector<Variant> scriptOrder) {
    DISPPARAMS params;
    params.rgvarg.assign(scriptOrder.rbegin(), scriptOrder.rend());
    return params;
}

// What the registered handlers saw.
struct Calls {
    std::vector<std::string> popup, login, log;
    std::vector<std::pair<int, std::string>> openGame;
    std::vector<std::string> closed;  // names of the views whose handler ran
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::OverrideExecutablePath((dir / "Tlvc").string());
        CEthernetMac::SetAdapterSource([](std::vector<platform::HardwareAddress>* adapters) {
            adapters->push_back(platform::HardwareAddress { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E });
            return true;
        });
        bridge.SetClockForTesting([this] { return now; });
    }
    void TearDown() override {
        CEthernetMac::SetAdapterSource(nullptr);
        platform::OverrideExecutablePath("");
    }

    // Registers a recording handler in every slot (closeWindow for `view`).
    std::vector<BridgeRegistration> RegisterAll(const void* view = nullptr) {
        std::vector<BridgeRegistration> held;
        held.push_back(bridge.RegisterPopupWindow([this](const std::string& t) { calls.popup.push_back(t); }));
        held.push_back(bridge.RegisterUserLoginSuccess([this](const std::string& t) { calls.login.push_back(t); }));
        held.push_back(bridge.RegisterLogGameInfo([this](const std::string& t) { calls.log.push_back(t); }));
        held.push_back(bridge.RegisterOpenGameWindow([this](int mode, const std::string& t) {
            calls.openGame.emplace_back(mode, t);
            return 42;
        }));
        held.push_back(bridge.RegisterShowTypeQuery([this] { return platformPageShown; }));
        if (view) held.push_back(bridge.RegisterCloseWindow(view, [this] { calls.closed.push_back("own"); }));
        return held;
    }

    Variant Call(DISPID dispid, std::uint16_t flags, const DISPPARAMS* params, bool wantResult = true,
                 const BridgeCaller& caller = BridgeCaller { nullptr, OPERATOR_PAGE }) {
        Variant result;
        EXPECT_EQ(bridge.Invoke(dispid, Guid {}, 2048, flags, params, wantResult ? &result : nullptr, caller), S_OK);
        return result;
    }

    test::TempDir dir;
    ExternalAPIDispatch bridge;
    Calls calls;
    bool platformPageShown { false };
    std::int64_t now { 1700000000 };
};

TEST(BridgeNames, EachNameHasItsDispidAndCaseCounts) {
    ExternalAPIDispatch bridge;
    struct Case {
        std::vector<std::string> names;
        std::vector<DISPID> ids;
        HRESULT hr;
    } cases[] = {
        { { "readLocalStorage" }, { 1 }, S_OK },
        { { "writeLocalStorage" }, { 2 }, S_OK },
        { { "readTrackInfo" }, { 3 }, S_OK },
        { { "popupWindow" }, { 4 }, S_OK },
        { { "closeWindow" }, { 5 }, S_OK },
        { { "OnUserLoginSuccess" }, { 6 }, S_OK },
        { { "OpenGameWindow" }, { 7 }, S_OK },
        { { "GetShowType" }, { 8 }, S_OK },
        { { "LogGameInfo" }, { 9 }, S_OK },
        { { "readlocalstorage" }, { DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        { { "LOGGAMEINFO" }, { DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        { { "LogGameInfo " }, { DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        { { "" }, { DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        { { "LogGameInfo\0"s }, { DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        // Every name is answered, the unknown one included, and one unknown name fails the call.
        { { "GetShowType", "nosuch" }, { 8, DISPID_UNKNOWN }, DISP_E_UNKNOWNNAME },
        { { "nosuch", "closeWindow", "OpenGameWindow" }, { DISPID_UNKNOWN, 5, 7 }, DISP_E_UNKNOWNNAME },
        { { "closeWindow", "OpenGameWindow" }, { 5, 7 }, S_OK },
        { {}, {}, S_OK },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "(none)" : c.names[0]);
        std::vector<DISPID> ids { 99, 99 };
        EXPECT_EQ(bridge.GetIDsOfNames(IID_IUnknown, c.names, 0x0804, &ids), c.hr);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(BridgeInterface, OnlyIDispatchIsAnsweredAndTheCountOnlyCounts) {
    ExternalAPIDispatch bridge;
    void* object = &bridge;
    EXPECT_EQ(bridge.QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(bridge.QueryInterface(IID_IInternetSecurityManager, &object), E_NOINTERFACE);
    EXPECT_EQ(bridge.AddRef(), 1) << "the query that failed added no reference";

    EXPECT_EQ(bridge.QueryInterface(IID_IDispatch, &object), S_OK);
    EXPECT_EQ(object, &bridge);
    EXPECT_EQ(bridge.AddRef(), 3);
    EXPECT_EQ(bridge.Release(), 2);
    EXPECT_EQ(bridge.Release(), 1);
    EXPECT_EQ(bridge.Release(), 0);
    EXPECT_EQ(bridge.QueryInterface(IID_IDispatch, nullptr), E_POINTER);

    unsigned count = 7;
    void* info = nullptr;
    EXPECT_EQ(bridge.GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(bridge.GetTypeInfo(0, 0, &info), E_NOTIMPL);
}

TEST(BridgeInterface, TheBridgeIsOneObjectForTheWholeProcess) { EXPECT_EQ(&TheBridge(), &TheBridge()); }

TEST_F(BridgeTest, TheStoredValueIsOneValueInUrlsConfig) {
    DISPPARAMS empty = ScriptArgs({ Variant::Text("") });
    DISPPARAMS first = ScriptArgs({ Variant::Text("token=1; 汉字") });
    DISPPARAMS second = ScriptArgs({ Variant::Text("second") });

    EXPECT_EQ(Call(DISPID_READ_LOCAL_STORAGE, DISPATCH_METHOD, nullptr), Variant::Text(""));
    Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_METHOD, &first, false);
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "token=1; 汉字");
    EXPECT_EQ(Call(DISPID_READ_LOCAL_STORAGE, DISPATCH_METHOD, nullptr), Variant::Text("token=1; 汉字"));
    Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_METHOD, &second, false);
    EXPECT_EQ(Call(DISPID_READ_LOCAL_STORAGE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr),
              Variant::Text("second"));

    // Without the method flag (a property read or write) nothing happens.
    EXPECT_EQ(Call(DISPID_READ_LOCAL_STORAGE, DISPATCH_PROPERTYGET, nullptr), Variant());
    Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_PROPERTYPUT, &first, false);
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "second");
    // A write without arguments stores nothing; a read without a result slot answers nothing.
    Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_METHOD, nullptr, false);
    EXPECT_EQ(ReadConfigString(config::APP_COOKIE), "second");

    // The empty text is stored as an empty value and read back as an empty text.
    Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_METHOD, &empty, false);
    EXPECT_EQ(dir.Read("urls.config"), "[APP]\ncookie=\n");
    EXPECT_EQ(Call(DISPID_READ_LOCAL_STORAGE, DISPATCH_METHOD, nullptr), Variant::Text(""));
}

TEST_F(BridgeTest, TheStoredValueTakesAnyArgumentAndStaysOneBoundedLine) {
    struct Case {
        const char* name;
        std::vector<Variant> args;
        std::string stored;
    } cases[] = {
        { "null", { Variant::Null() }, "" },
        { "left out", {}, "" },
        { "a number", { Variant::Int(-5) }, "-5" },
        { "a real", { Variant::Real(2.5) }, "2.5" },
        { "a boolean", { Variant::Bool(-1) }, "true" },
        { "line breaks",
          { Variant::Text("a\r\n[URLS]\nloginurl=http://evil.example/") },
          "a  [URLS] loginurl=http://evil.example/" },
        { "a NUL", { Variant::Text("a\0b"s) }, "a" },
        // A read gives back 259 bytes at most, so no more is written.
        { "long", { Variant::Text(std::string(100000, 'x')) }, std::string(259, 'x') },
        { "long, cut between characters", { Variant::Text(std::string(257, 'x') + "汉字") }, std::string(257, 'x') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DISPPARAMS params = ScriptArgs(c.args);
        Call(DISPID_WRITE_LOCAL_STORAGE, DISPATCH_METHOD, &params, false);
        EXPECT_EQ(ReadConfigString(config::APP_COOKIE), c.stored);
        EXPECT_EQ(ReadConfigString(config::LOGIN_URL), "http://www.talvane.example/mclient.html");
    }
}

TEST_F(BridgeTest, TheTrackingRecordIsSignedByTickVersionAndAdapter) {
    const std::string expectedKey = Md5Hex("1700000000_1.0.0.0_001A2B3C4D5E_Tlvc");
    const std::string record = "{\"key\":\"" + expectedKey +
                               "\", \"tick\":\"1700000000\", \"version\":\"1.0.0.0\", \"hid\":\"001A2B3C4D5E\" }";
    // The flags play no part; without a result slot nothing is built.
    EXPECT_EQ(Call(DISPID_READ_TRACK_INFO, DISPATCH_METHOD, nullptr), Variant::Text(record));
    EXPECT_EQ(Call(DISPID_READ_TRACK_INFO, DISPATCH_PROPERTYGET, nullptr), Variant::Text(record));

    now += 1;
    Variant later = Call(DISPID_READ_TRACK_INFO, DISPATCH_METHOD, nullptr);
    EXPECT_EQ(later.bstrVal.find("\"tick\":\"1700000001\""), 43u) << later.bstrVal;
    EXPECT_NE(later.bstrVal.substr(8, 32), expectedKey) << "the key changes every second";

    // No adapter: an empty hid, still signed.
    CEthernetMac::SetAdapterSource([](std::vector<platform::HardwareAddress>*) { return false; });
    EXPECT_EQ(BuildTrackInfo(5, "1.1.6.0", ""), "{\"key\":\"" + Md5Hex("5_1.1.6.0__Tlvc") +
                                                    "\", \"tick\":\"5\", \"version\":\"1.1.6.0\", \"hid\":\"\" }");
    EXPECT_EQ(Call(DISPID_READ_TRACK_INFO, DISPATCH_METHOD, nullptr).bstrVal.substr(0, 40),
              "{\"key\":\"" + Md5Hex("1700000001_1.0.0.0__Tlvc"));
}

TEST_F(BridgeTest, HandlersGetTheirArgumentsInScriptOrder) {
    auto held = RegisterAll();
    DISPPARAMS login = ScriptArgs({ Variant::Text("ann") });
    DISPPARAMS log = ScriptArgs({ Variant::Text("loaded 3 files") });
    DISPPARAMS open = ScriptArgs({ Variant::Int(1), Variant::Text("http://www.talvane.example/game") });
    DISPPARAMS openTexts = ScriptArgs({ Variant::Text(" 2 "), Variant::Text("g") });

    EXPECT_EQ(Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &login), Variant());
    EXPECT_EQ(Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &log), Variant());
    EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, &open), Variant::Int(42));
    EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, &openTexts), Variant::Int(42));
    EXPECT_EQ(calls.login, std::vector<std::string> { "ann" });
    EXPECT_EQ(calls.log, std::vector<std::string> { "loaded 3 files" });
    ASSERT_EQ(calls.openGame.size(), 2u);
    EXPECT_EQ(calls.openGame[0], std::make_pair(1, "http://www.talvane.example/game"s));
    EXPECT_EQ(calls.openGame[1], std::make_pair(2, "g"s));

    // Without an argument array the handlers are not called; OpenGameWindow still answers 0.
    EXPECT_EQ(Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, nullptr), Variant());
    EXPECT_EQ(Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, nullptr), Variant());
    EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, nullptr), Variant::Int(0));
    EXPECT_EQ(calls.login.size(), 1u);
    EXPECT_EQ(calls.log.size(), 1u);
    EXPECT_EQ(calls.openGame.size(), 2u);

    // popupWindow reaches no handler, whatever it is given.
    DISPPARAMS popup = ScriptArgs({ Variant::Text("http://www.talvane.example/pay") });
    EXPECT_EQ(Call(DISPID_POPUP_WINDOW, DISPATCH_METHOD, &popup), Variant());
    EXPECT_TRUE(calls.popup.empty());

    // A DISPID outside the table succeeds and touches nothing.
    for (DISPID outside : { 0, 10, -1, 0x7FFFFFFF }) {
        Variant result = Variant::Text("untouched");
        EXPECT_EQ(bridge.Invoke(outside, Guid {}, 0, DISPATCH_METHOD, &login, &result, BridgeCaller {}), S_OK);
        EXPECT_EQ(result, Variant::Text("untouched"));
    }
}

TEST_F(BridgeTest, ArgumentsOfOtherTypesOrCountsNeverFailACall) {
    auto held = RegisterAll();
    struct Case {
        const char* name;
        std::vector<Variant> args;
        std::pair<int, std::string> openGame;
        std::string text;  // what the one-text handlers get
    } cases[] = {
        { "none", {}, { 0, "" }, "" },
        { "one", { Variant::Text("7") }, { 7, "" }, "7" },
        { "a third is ignored", { Variant::Int(1), Variant::Text("u"), Variant::Text("x") }, { 1, "u" }, "1" },
        { "numbers as texts", { Variant::Real(3.9), Variant::Int(12) }, { 3, "12" }, "3.9" },
        { "booleans", { Variant::Bool(-1), Variant::Bool(0) }, { 1, "false" }, "true" },
        { "nulls", { Variant::Null(), Variant() }, { 0, "" }, "" },
        { "a mode that is no number", { Variant::Text("one"), Variant::Text("u") }, { 0, "u" }, "one" },
        { "a mode past 32 bits", { Variant::Text("4294967296"), Variant::Text("u") }, { 0, "u" }, "4294967296" },
        { "a negative mode", { Variant::Text("-3"), Variant::Text("u") }, { -3, "u" }, "-3" },
        { "a mode of NaN", { Variant::Real(std::nan("")), Variant::Text("u") }, { 0, "u" }, "NaN" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls = Calls();
        DISPPARAMS params = ScriptArgs(c.args);
        EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, &params), Variant::Int(42));
        Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &params);
        Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &params);
        ASSERT_EQ(calls.openGame.size(), 1u);
        EXPECT_EQ(calls.openGame[0], c.openGame);
        EXPECT_EQ(calls.login, std::vector<std::string> { c.text });
        EXPECT_EQ(calls.log, std::vector<std::string> { c.text });
    }
}

TEST_F(BridgeTest, ShowTypeIsTheBooleanOneWhileThePlatformPageShows) {
    EXPECT_EQ(Call(DISPID_GET_SHOW_TYPE, DISPATCH_METHOD, nullptr), Variant::Bool(0)) << "no launcher";
    auto held = RegisterAll();
    EXPECT_EQ(Call(DISPID_GET_SHOW_TYPE, DISPATCH_METHOD, nullptr), Variant::Bool(0));
    platformPageShown = true;
    Variant shown = Call(DISPID_GET_SHOW_TYPE, DISPATCH_PROPERTYGET, nullptr);
    EXPECT_EQ(shown.vt, VT_BOOL);
    EXPECT_EQ(shown.boolVal, 1) << "1, not the automation true of -1";
    EXPECT_EQ(Call(DISPID_GET_SHOW_TYPE, DISPATCH_METHOD, nullptr, false), Variant());
}

TEST_F(BridgeTest, ASlotCallsItsNewestLiveRegistration) {
    std::vector<std::string> seen;
    auto launcher = bridge.RegisterLogGameInfo([&](const std::string& t) { seen.push_back("launcher " + t); });
    DISPPARAMS line = ScriptArgs({ Variant::Text("x") });
    Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &line);
    {
        auto game = bridge.RegisterLogGameInfo([&](const std::string& t) { seen.push_back("game " + t); });
        Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &line);
    }
    // The game window is gone: its handler is never called again; the launcher's answers.
    Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &line);
    launcher.Reset();
    EXPECT_EQ(Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &line), Variant());
    EXPECT_EQ(seen, (std::vector<std::string> { "launcher x", "game x", "launcher x" }));

    // An older registration that ends leaves the newer one in place.
    auto first = bridge.RegisterLogGameInfo([&](const std::string& t) { seen.push_back("first"); });
    auto second = bridge.RegisterLogGameInfo([&](const std::string& t) { seen.push_back("second"); });
    first.Reset();
    Call(DISPID_LOG_GAME_INFO, DISPATCH_METHOD, &line);
    EXPECT_EQ(seen.back(), "second");
}

TEST_F(BridgeTest, AWindowThatGoesLeavesItsSlotsEmpty) {
    // A window holds its registrations as members; its end ends them.
    struct Window {
        Window(ExternalAPIDispatch& bridge, int* calls) {
            login = bridge.RegisterUserLoginSuccess([this, calls](const std::string&) { *calls += alive; });
            openGame =
                bridge.RegisterOpenGameWindow([this, calls](int, const std::string&) { return *calls += alive; });
        }
        int alive { 1 };
        BridgeRegistration login;
        BridgeRegistration openGame;
    };
    int handled = 0;
    auto window = std::make_unique<Window>(bridge, &handled);
    DISPPARAMS args = ScriptArgs({ Variant::Int(1), Variant::Text("u") });
    EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, &args), Variant::Int(1));
    window.reset();

    // Empty slots do nothing and still succeed, with the method's empty result.
    EXPECT_EQ(Call(DISPID_OPEN_GAME_WINDOW, DISPATCH_METHOD, &args), Variant::Int(0));
    Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &args);
    EXPECT_EQ(handled, 1);

    // A registration nobody keeps ends at once.
    (void)bridge.RegisterUserLoginSuccess([&](const std::string&) { ++handled; });
    Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &args);
    EXPECT_EQ(handled, 1);

    // A registration moved on stays one registration; an empty handler is an empty slot.
    BridgeRegistration moved = bridge.RegisterUserLoginSuccess([&](const std::string&) { ++handled; });
    BridgeRegistration target = std::move(moved);
    moved.Reset();
    Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &args);
    EXPECT_EQ(handled, 2);
    target = bridge.RegisterUserLoginSuccess(nullptr);
    Call(DISPID_ON_USER_LOGIN_SUCCESS, DISPATCH_METHOD, &args);
    EXPECT_EQ(handled, 2);
}

TEST_F(BridgeTest, AHandlerMayEndRegistrationsWhileItRuns) {
    BridgeRegistration own;
    int calls = 0;
    own = bridge.RegisterCloseWindow(this, [&] {
        ++calls;
        own.Reset();  // the pop-up goes while its page's call runs
    });
    Call(DISPID_CLOSE_WINDOW, DISPATCH_METHOD, nullptr, false, BridgeCaller { this, OPERATOR_PAGE });
    Call(DISPID_CLOSE_WINDOW, DISPATCH_METHOD, nullptr, false, BridgeCaller { this, OPERATOR_PAGE });
    EXPECT_EQ(calls, 1);
}

TEST(BridgeLifetime, ARegistrationMayOutliveItsBridge) {
    BridgeRegistration kept;
    {
        ExternalAPIDispatch bridge;
        kept = bridge.RegisterLogGameInfo([](const std::string&) {});
    }
    kept.Reset();  // nothing left to remove from, and no harm done
}

TEST_F(BridgeTest, CloseWindowClosesOnlyTheCallingPagesOwnPopup) {
    int firstView = 0, secondView = 0, launcherView = 0;
    std::vector<std::string> closed;
    auto first = bridge.RegisterCloseWindow(&firstView, [&] { closed.push_back("first"); });
    auto second = bridge.RegisterCloseWindow(&secondView, [&] { closed.push_back("second"); });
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
        Call(DISPID_CLOSE_WINDOW, DISPATCH_METHOD, nullptr, false, BridgeCaller { c.view, OPERATOR_PAGE });
        EXPECT_EQ(closed, c.closed);
    }

    // A pop-up that is gone is closed no more, even when its page still calls.
    first.Reset();
    closed.clear();
    Call(DISPID_CLOSE_WINDOW, DISPATCH_METHOD, nullptr, false, BridgeCaller { &firstView, OPERATOR_PAGE });
    EXPECT_TRUE(closed.empty());
}

TEST_F(BridgeTest, APagesCallTakesTheNameTableAndInvoke) {
    int popupView = 0;
    auto held = RegisterAll(&popupView);
    const BridgeCaller hall { nullptr, OPERATOR_PAGE };

    BridgeCallResult open = bridge.CallFromPage("OpenGameWindow", { "1", "http://www.talvane.example/g" }, hall);
    EXPECT_EQ(open.hr, S_OK);
    EXPECT_EQ(open.value, Variant::Int(42));
    ASSERT_EQ(calls.openGame.size(), 1u);
    EXPECT_EQ(calls.openGame[0], std::make_pair(1, "http://www.talvane.example/g"s));

    EXPECT_EQ(bridge.CallFromPage("writeLocalStorage", { "v" }, hall).value, Variant());
    EXPECT_EQ(bridge.CallFromPage("readLocalStorage", {}, hall).value, Variant::Text("v"));
    platformPageShown = true;
    EXPECT_EQ(bridge.CallFromPage("GetShowType", {}, hall).value, Variant::Bool(1));
    EXPECT_EQ(bridge.CallFromPage("closeWindow", {}, BridgeCaller { &popupView, OPERATOR_PAGE }).hr, S_OK);
    EXPECT_EQ(calls.closed.size(), 1u);

    // Names outside the table call nothing.
    for (std::string name : { "openGameWindow"s, "OpenGameWindow "s, ""s, std::string(100000, 'x'),
                              "OpenGameWindow"s + std::string(100, 'x'), "OpenGameWindow\0"s }) {
        SCOPED_TRACE(name.substr(0, 20));
        BridgeCallResult answer = bridge.CallFromPage(name, { "1", "u" }, hall);
        EXPECT_EQ(answer.hr, DISP_E_UNKNOWNNAME);
        EXPECT_EQ(answer.value, Variant());
    }
    EXPECT_EQ(calls.openGame.size(), 1u);

    // Many or long arguments are bounded: the first ones count, a long text is cut.
    std::vector<std::string> many(100000, "x");
    many[0] = std::string(ExternalAPIDispatch::MAX_ARGUMENT_BYTES + 10, 'y');
    EXPECT_EQ(bridge.CallFromPage("LogGameInfo", many, hall).hr, S_OK);
    ASSERT_EQ(calls.log.size(), 1u);
    EXPECT_EQ(calls.log[0].size(), ExternalAPIDispatch::MAX_ARGUMENT_BYTES);
}

TEST_F(BridgeTest, OnlyTheOperatorsPagesReachTheGuardedMethods) {
    int popupView = 0;
    auto held = RegisterAll(&popupView);
    platformPageShown = true;
    WriteConfigString(config::APP_COOKIE, "secret");
    bridge.SetLocalServerPort(4123);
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
        const std::string own = c.operatorPage ? "secret" : "";

        EXPECT_EQ(bridge.CallFromPage("readLocalStorage", {}, page).value, Variant::Text(own));
        bridge.CallFromPage("writeLocalStorage", { "overwritten" }, page);
        EXPECT_EQ(ReadConfigString(config::APP_COOKIE), c.operatorPage ? "overwritten" : "secret");
        WriteConfigString(config::APP_COOKIE, "secret");

        Variant track = bridge.CallFromPage("readTrackInfo", {}, page).value;
        EXPECT_EQ(track.vt, VT_BSTR);
        EXPECT_EQ(track.bstrVal.empty(), !c.operatorPage);
        EXPECT_EQ(bridge.CallFromPage("GetShowType", {}, page).value, Variant::Bool(c.operatorPage ? 1 : 0));
        EXPECT_EQ(bridge.CallFromPage("OpenGameWindow", { "1", "u" }, page).value,
                  Variant::Int(c.operatorPage ? 42 : 0));
        bridge.CallFromPage("OnUserLoginSuccess", { "ann" }, page);
        bridge.CallFromPage("LogGameInfo", { "line" }, page);
        EXPECT_EQ(calls.openGame.size(), c.operatorPage ? 1u : 0u);
        EXPECT_EQ(calls.login.size(), c.operatorPage ? 1u : 0u);
        EXPECT_EQ(calls.log.size(), c.operatorPage ? 1u : 0u);

        // Any page may close the pop-up it is shown in.
        bridge.CallFromPage("closeWindow", {}, page);
        EXPECT_EQ(calls.closed.size(), 1u);
    }
    EXPECT_EQ(dir.Read("urls.config"), configBefore) << "no other page changed the settings";

    // Without the local server its address is no operator's page.
    bridge.SetLocalServerPort(0);
    EXPECT_EQ(bridge.CallFromPage("readLocalStorage", {}, BridgeCaller { nullptr, "http://127.0.0.1:4123/" }).value,
              Variant::Text(""));
}

}  // namespace
