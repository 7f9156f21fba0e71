// Fuzzes the scripting bridge's handling of page calls and the reading of page addresses.
//
// Input: the first byte holds switches (bits 1-2: the calling view); the rest is split at NUL
// bytes into the method name, the arguments and, last, the page address. A one-byte method name
// below 16 stands for the table's name of that index, so every method is reached. Each call runs
// twice: with every slot empty, then with recording handlers in every slot.
// Invariants: a call never fails (undefined for a name outside the table); each method's result
// has its own type; a page whose origin is not
// the operator's reaches no handler but closeWindow, gets empty answers and leaves urls.config as
// it was; closeWindow reaches only the calling view's handler; an origin that parses is made of a
// lower-case http or https scheme, a host of the allowed characters and reads back the same from
// its own text; the log kept by the handler never passes its limit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/GameLog.h"
#include "game/ExternalAPIDispatch.h"
#include "game/OperatorOrigins.h"
#include "game/WebOrigin.h"
#include "platform/ExecutablePath.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t LOCAL_SERVER_PORT = 4123;
constexpr std::uint64_t LOG_LIMIT = 4096;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bridge_args_fuzz: %s\n", what);
    std::abort();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program directory of its own, whose urls.config names an operator host on an IPv6 address
// and a port, so the origin rules meet both.
struct ProgramDirectory {
    fs::path dir;

    ProgramDirectory() {
        dir = fs::temp_directory_path() / ("tlv-bridge-fuzz-" + std::to_string(std::random_device()()));
        fs::create_directories(dir);
        std::ofstream(dir / "urls.config", std::ios::binary)
            << "[URLS]\r\nloginurl=http://[::1]:8080/login\r\nmainpage=HTTPS://Game.Operator.Example\r\n"
               "[APP]\r\ncookie=before\r\n";
        platform::OverrideExecutablePath((dir / "Tlvc").string());
    }
    ~ProgramDirectory() {
        platform::OverrideExecutablePath("");
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const ProgramDirectory& TheProgramDirectory() {
    static ProgramDirectory program;
    return program;
}

struct Recorded {
    int handled { 0 };
    int closed { 0 };
    int closedElsewhere { 0 };
};

void CheckOrigin(std::string_view url) {
    auto origin = ParseWebOrigin(url);
    if (!origin) return;
    if (origin->scheme != "http" && origin->scheme != "https") Fail("a scheme other than http or https");
    if (origin->host.empty()) Fail("an empty host");
    if (origin->host.front() != '[') {
        for (char c : origin->host) {
            bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
            if (!allowed) Fail("a host character outside the allowed ones");
        }
    }
    if (ParseWebOrigin(origin->ToString()) != origin) Fail("an origin that reads back differently");
    if (ParseWebOrigin(origin->ToString() + "/path?q#f") != origin) Fail("a path that changes the origin");
}

void CheckResultType(std::string_view method, const platform::ScriptValue& value) {
    using Kind = platform::ScriptValue::Kind;
    if (method == "readLocalStorage" || method == "readTrackInfo") {
        if (value.kind != Kind::Text) Fail("a read that answers no text");
    } else if (method == "OpenGameWindow") {
        if (value.kind != Kind::Integer) Fail("OpenGameWindow without an integer");
    } else if (method == "GetShowType") {
        if (value.kind != Kind::Boolean) Fail("GetShowType not a boolean");
    } else if (value.kind != Kind::Undefined) {
        Fail("a result from a method without one");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const ProgramDirectory& program = TheProgramDirectory();
    static int views[4];
    const void* callerView = (data[0] & 6) == 0 ? nullptr : &views[(data[0] >> 1) & 3];

    std::vector<std::string> fields;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (true) {
        std::size_t nul = rest.find('\0');
        fields.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    std::string method = fields.front();
    if (method.size() == 1 && static_cast<unsigned char>(method[0]) < 16)
        method = std::string(ExternalAPIDispatch::PageMethods()[static_cast<unsigned char>(method[0]) %
                                                                ExternalAPIDispatch::PageMethods().size()]
                                 .name);
    const std::string pageUrl = fields.size() > 1 ? fields.back() : std::string();
    std::vector<std::string> arguments;
    if (fields.size() > 2) arguments.assign(fields.begin() + 1, fields.end() - 1);

    CheckOrigin(pageUrl);
    for (const std::string& argument : arguments) CheckOrigin(argument);

    ExternalAPIDispatch bridge;
    bridge.SetLocalServerPort(LOCAL_SERVER_PORT);
    const BridgeCaller caller { callerView, pageUrl };
    const bool operatorPage = IsOperatorPage(pageUrl, LOCAL_SERVER_PORT);
    const fs::path log = program.dir / "fuzz-log.txt";

    const bool known = platform::FindExternalMethod(ExternalAPIDispatch::PageMethods(), method) != nullptr;

    for (int round = 0; round < 2; ++round) {
        Recorded recorded;
        std::vector<BridgeRegistration> held;
        if (round == 1) {
            auto text = [&](const std::string& t) {
                ++recorded.handled;
                AppendLogLine((program.dir / "fuzz-log.txt").string(), (program.dir / "fuzz-log.old.txt").string(), t,
                              LOG_LIMIT);
            };
            held.push_back(bridge.Register<BridgeSlot::PopupWindow>(text));
            held.push_back(bridge.Register<BridgeSlot::UserLoginSuccess>(text));
            held.push_back(bridge.Register<BridgeSlot::LogGameInfo>(text));
            held.push_back(bridge.Register<BridgeSlot::OpenGameWindow>([&](int mode, const std::string& t) {
                ++recorded.handled;
                return mode;
            }));
            held.push_back(bridge.Register<BridgeSlot::ShowType>([&] {
                ++recorded.handled;
                return true;
            }));
            held.push_back(bridge.Register<BridgeSlot::CloseWindow>(
                [&] {
                    if (callerView == &views[1]) {
                        ++recorded.closed;
                    } else {
                        ++recorded.closedElsewhere;
                    }
                },
                &views[1]));
        }

        const std::string configBefore = ReadFile(program.dir / "urls.config");
        const platform::ScriptValue value = bridge.CallFromPage(method, arguments, caller);
        if (known) {
            CheckResultType(method, value);
        } else if (value != platform::ScriptValue::Undefined()) {
            Fail("an unknown name answered");
        }

        if (recorded.closedElsewhere != 0) Fail("closeWindow reached another view's pop-up");
        if (!operatorPage) {
            if (recorded.handled != 0) Fail("another site's page reached a handler");
            if (!value.text.empty()) Fail("another site's page read a text");
            if (value.integer != 0 || value.boolean) Fail("another site's page got an answer");
            if (ReadFile(program.dir / "urls.config") != configBefore) Fail("another site's page changed urls.config");
        }
        std::error_code error;
        if (fs::exists(log, error) && fs::file_size(log, error) > LOG_LIMIT) Fail("the log passed its limit");
    }
    return 0;
}
