#include "game/ExternalAPIDispatch.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

#include "base/CMD5.h"
#include "base/ClientVersion.h"
#include "base/Config.h"
#include "game/OperatorOrigins.h"
#include "telemetry/CEthernetMac.h"

namespace {

// The longest stored value a read gives back; a longer write would only grow the file.
constexpr std::size_t MAX_COOKIE_BYTES = 259;

// `text` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string CutText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// A page's number as a 32-bit integer: blanks around it are allowed, a fraction is cut toward
// zero, and anything else (no number, NaN, beyond the range) reads as 0.
std::int32_t TextToInt32(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    if (begin < end && text[begin] == '+') {  // from_chars takes no plus sign
        ++begin;
        if (begin < end && text[begin] == '-') return 0;
    }
    if (begin == end) return 0;
    double number = 0;
    auto result = std::from_chars(text.data() + begin, text.data() + end, number, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != text.data() + end) return 0;
    if (!(number > -2147483649.0 && number < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(number);
}

}  // namespace

// Registrations in the order they were made; a slot answers with its newest live entry.
struct BridgeRegistration::Registry {
    struct Entry {
        std::uint64_t id { 0 };
        BridgeSlot slot { BridgeSlot::PopupWindow };
        const void* view { nullptr };
        ExternalAPIDispatch::Handler handler;
    };

    std::vector<Entry> entries;
    std::uint64_t nextId { 1 };

    void Remove(std::uint64_t id) {
        std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
    }
};

BridgeRegistration::BridgeRegistration(BridgeRegistration&& other) noexcept
    : m_registry(std::move(other.m_registry)), m_id(other.m_id) {
    other.m_registry.reset();
    other.m_id = 0;
}

BridgeRegistration& BridgeRegistration::operator=(BridgeRegistration&& other) noexcept {
    if (this != &other) {
        Reset();
        m_registry = std::move(other.m_registry);
        m_id = other.m_id;
        other.m_registry.reset();
        other.m_id = 0;
    }
    return *this;
}

void BridgeRegistration::Reset() {
    if (auto registry = m_registry.lock()) registry->Remove(m_id);
    m_registry.reset();
    m_id = 0;
}

// A method pages see: its name (matched exactly, case included), the script arguments it reads,
// and what runs it.
struct ExternalAPIDispatch::PageMethod {
    platform::ExternalMethod method;
    platform::ScriptValue (ExternalAPIDispatch::*run)(const Arguments&, const BridgeCaller&);
};

// The one table of page methods.
std::span<const ExternalAPIDispatch::PageMethod> ExternalAPIDispatch::Table() {
    static constexpr PageMethod TABLE[] = {
        { { "readLocalStorage", 0 }, &ExternalAPIDispatch::ReadLocalStorage },
        { { "writeLocalStorage", 1 }, &ExternalAPIDispatch::WriteLocalStorage },
        { { "readTrackInfo", 0 }, &ExternalAPIDispatch::ReadTrackInfo },
        { { "popupWindow", 1 }, &ExternalAPIDispatch::PopupWindow },
        { { "closeWindow", 0 }, &ExternalAPIDispatch::CloseWindow },
        { { "OnUserLoginSuccess", 1 }, &ExternalAPIDispatch::OnUserLoginSuccess },
        { { "OpenGameWindow", 2 }, &ExternalAPIDispatch::OpenGameWindow },
        { { "GetShowType", 0 }, &ExternalAPIDispatch::GetShowType },
        { { "LogGameInfo", 1 }, &ExternalAPIDispatch::LogGameInfo },
    };
    return TABLE;
}

std::span<const platform::ExternalMethod> ExternalAPIDispatch::PageMethods() {
    static const std::vector<platform::ExternalMethod> methods = [] {
        std::vector<platform::ExternalMethod> names;
        for (const PageMethod& entry : Table()) names.push_back(entry.method);
        return names;
    }();
    return methods;
}

ExternalAPIDispatch::ExternalAPIDispatch() : m_registry(std::make_shared<Registry>()) {}

ExternalAPIDispatch::~ExternalAPIDispatch() = default;

platform::ScriptValue ExternalAPIDispatch::CallFromPage(std::string_view method,
                                                        const std::vector<std::string>& arguments,
                                                        const BridgeCaller& caller) {
    for (const PageMethod& entry : Table()) {
        if (entry.method.name != method) continue;
        Arguments texts(static_cast<std::size_t>(entry.method.arguments));
        for (std::size_t i = 0; i < texts.size() && i < arguments.size(); ++i)
            texts[i] = CutText(arguments[i], MAX_ARGUMENT_BYTES);
        return (this->*entry.run)(texts, caller);
    }
    return platform::ScriptValue::Undefined();
}

BridgeRegistration ExternalAPIDispatch::Add(BridgeSlot slot, const void* view, Handler handler) {
    const std::uint64_t id = m_registry->nextId++;
    m_registry->entries.push_back(Registry::Entry { id, slot, view, std::move(handler) });
    return BridgeRegistration(m_registry, id);
}

// A copy, so that a handler may end its own registration (or any other) while it runs.
template <BridgeSlot S>
typename BridgeSlotHandler<S>::Type ExternalAPIDispatch::Active(const void* view) const {
    using Type = typename BridgeSlotHandler<S>::Type;
    const auto& entries = m_registry->entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->slot == S && it->view == view) {
            const Type* handler = std::get_if<Type>(&it->handler);
            return handler ? *handler : Type();
        }
    }
    return Type();
}

// Signing in, opening the game, the stored value, the tracking record, the page state and the
// log belong to the operator's pages; any other page gets empty answers and no effect. Asked at
// each call, as the addresses in urls.config are read at each use.
bool ExternalAPIDispatch::FromOperatorPage(const BridgeCaller& caller) const {
    return IsOperatorPage(caller.pageUrl, m_localServerPort);
}

platform::ScriptValue ExternalAPIDispatch::ReadLocalStorage(const Arguments&, const BridgeCaller& caller) {
    return platform::ScriptValue::Text(FromOperatorPage(caller) ? ReadConfigString(config::APP_COOKIE) : std::string());
}

platform::ScriptValue ExternalAPIDispatch::WriteLocalStorage(const Arguments& arguments, const BridgeCaller& caller) {
    if (FromOperatorPage(caller)) WriteConfigString(config::APP_COOKIE, CutText(arguments[0], MAX_COOKIE_BYTES));
    return platform::ScriptValue::Undefined();
}

platform::ScriptValue ExternalAPIDispatch::ReadTrackInfo(const Arguments&, const BridgeCaller& caller) {
    std::string record;
    if (FromOperatorPage(caller)) {
        CEthernetMac mac;
        record = BuildTrackInfo(Now(), ClientFileVersion(), mac.GetMacText());
    }
    return platform::ScriptValue::Text(std::move(record));
}

platform::ScriptValue ExternalAPIDispatch::PopupWindow(const Arguments&, const BridgeCaller&) {
    // Pop-ups are opened by the windows themselves; a page's request changes nothing.
    return platform::ScriptValue::Undefined();
}

platform::ScriptValue ExternalAPIDispatch::CloseWindow(const Arguments&, const BridgeCaller& caller) {
    // Only the page's own pop-up closes, whoever's page it shows; a page in any other view closes
    // nothing.
    if (caller.view) {
        if (auto close = Active<BridgeSlot::CloseWindow>(caller.view)) close();
    }
    return platform::ScriptValue::Undefined();
}

platform::ScriptValue ExternalAPIDispatch::OnUserLoginSuccess(const Arguments& arguments, const BridgeCaller& caller) {
    if (FromOperatorPage(caller)) {
        if (auto handler = Active<BridgeSlot::UserLoginSuccess>()) handler(arguments[0]);
    }
    return platform::ScriptValue::Undefined();
}

platform::ScriptValue ExternalAPIDispatch::OpenGameWindow(const Arguments& arguments, const BridgeCaller& caller) {
    int value = 0;
    if (FromOperatorPage(caller)) {
        if (auto handler = Active<BridgeSlot::OpenGameWindow>())
            value = handler(TextToInt32(arguments[0]), arguments[1]);
    }
    return platform::ScriptValue::Integer(value);
}

platform::ScriptValue ExternalAPIDispatch::GetShowType(const Arguments&, const BridgeCaller& caller) {
    auto query = Active<BridgeSlot::ShowType>();
    return platform::ScriptValue::Boolean(query && FromOperatorPage(caller) && query());
}

platform::ScriptValue ExternalAPIDispatch::LogGameInfo(const Arguments& arguments, const BridgeCaller& caller) {
    if (FromOperatorPage(caller)) {
        if (auto handler = Active<BridgeSlot::LogGameInfo>()) handler(arguments[0]);
    }
    return platform::ScriptValue::Undefined();
}

void ExternalAPIDispatch::SetClockForTesting(Clock clock) { m_clock = std::move(clock); }

std::int64_t ExternalAPIDispatch::Now() const {
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string BuildTrackInfo(std::int64_t tick, const std::string& version, const std::string& hid) {
    const std::string tickText = std::to_string(tick);
    const std::string key = Md5Hex(tickText + "_" + version + "_" + hid + "_Tlvc");
    return "{\"key\":\"" + key + "\", \"tick\":\"" + tickText + "\", \"version\":\"" + version + "\", \"hid\":\"" +
           hid + "\" }";
}

ExternalAPIDispatch& TheBridge() {
    static ExternalAPIDispatch bridge;
    return bridge;
}
