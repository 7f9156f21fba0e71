#include "game/ExternalAPIDispatch.h"

#include <algorithm>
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

constexpr Guid IID_NULL {};

// `text` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string CutText(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

// Script argument `index` (0 = first) of a call whose arguments arrive last first; a missing one
// reads as empty.
Variant ScriptArgument(const DISPPARAMS& params, std::size_t index) {
    const std::size_t count = params.rgvarg.size();
    if (index >= count) return Variant();
    return params.rgvarg[count - 1 - index];
}

std::string TextArgument(const DISPPARAMS& params, std::size_t index) {
    return VariantToText(ScriptArgument(params, index));
}

}  // namespace

// Registrations in the order they were made; a slot answers with its newest live entry.
struct BridgeRegistration::Registry {
    enum Slot { POPUP_WINDOW, CLOSE_WINDOW, USER_LOGIN_SUCCESS, OPEN_GAME_WINDOW, LOG_GAME_INFO, SHOW_TYPE };

    struct Entry {
        std::uint64_t id { 0 };
        Slot slot { POPUP_WINDOW };
        const void* view { nullptr };
        ExternalAPIDispatch::TextHandler text;
        ExternalAPIDispatch::CloseHandler close;
        ExternalAPIDispatch::OpenGameHandler openGame;
        ExternalAPIDispatch::ShowTypeQuery showType;
    };

    std::vector<Entry> entries;
    std::uint64_t nextId { 1 };

    std::uint64_t Add(Entry entry) {
        entry.id = nextId++;
        entries.push_back(std::move(entry));
        return entries.back().id;
    }

    void Remove(std::uint64_t id) {
        std::erase_if(entries, [id](const Entry& entry) { return entry.id == id; });
    }

    // A copy, so that a handler may end its own registration (or any other) while it runs.
    std::optional<Entry> Active(Slot slot, const void* view = nullptr) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->slot == slot && it->view == view) return *it;
        }
        return std::nullopt;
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

ExternalAPIDispatch::ExternalAPIDispatch() : m_registry(std::make_shared<Registry>()) {}

ExternalAPIDispatch::~ExternalAPIDispatch() = default;

HRESULT ExternalAPIDispatch::QueryInterface(const Guid& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IDispatch) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
}

std::int32_t ExternalAPIDispatch::AddRef() { return ++m_refCount; }

std::int32_t ExternalAPIDispatch::Release() { return --m_refCount; }

HRESULT ExternalAPIDispatch::GetTypeInfoCount(unsigned* count) { return E_NOTIMPL; }

HRESULT ExternalAPIDispatch::GetTypeInfo(unsigned index, std::uint32_t locale, void** typeInfo) { return E_NOTIMPL; }

HRESULT ExternalAPIDispatch::GetIDsOfNames(const Guid& iid, std::span<const std::string> names, std::uint32_t locale,
                                           std::vector<DISPID>* ids) {
    HRESULT hr = S_OK;
    std::vector<DISPID> found;
    found.reserve(names.size());
    for (const std::string& name : names) {
        DISPID dispid = DISPID_UNKNOWN;
        for (const BridgeMethod& method : BRIDGE_METHODS) {
            if (name == method.name) {
                dispid = method.dispid;
                break;
            }
        }
        if (dispid == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
        found.push_back(dispid);
    }
    if (ids) *ids = std::move(found);
    return hr;
}

HRESULT ExternalAPIDispatch::Invoke(DISPID dispid, const Guid& iid, std::uint32_t locale, std::uint16_t flags,
                                    const DISPPARAMS* params, Variant* result, const BridgeCaller& caller) {
    using Slot = Registry::Slot;
    const bool methodCall = (flags & DISPATCH_METHOD) != 0;
    // Signing in, opening the game, the stored value, the tracking record, the page state and
    // the log belong to the operator's pages; any other page gets empty answers and no effect.
    // Asked at each call, as the addresses in urls.config are read at each use.
    auto operatorPage = [&] { return IsOperatorPage(caller.pageUrl, m_localServerPort); };

    switch (dispid) {
        case DISPID_READ_LOCAL_STORAGE:
            if (methodCall && result) {
                *result = Variant::Text(operatorPage() ? ReadConfigString(config::APP_COOKIE) : std::string());
            }
            break;

        case DISPID_WRITE_LOCAL_STORAGE:
            if (methodCall && params && operatorPage()) {
                WriteConfigString(config::APP_COOKIE, CutText(TextArgument(*params, 0), MAX_COOKIE_BYTES));
            }
            break;

        case DISPID_READ_TRACK_INFO:
            if (result) {
                std::string record;
                if (operatorPage()) {
                    CEthernetMac mac;
                    record = BuildTrackInfo(Now(), ClientFileVersion(), mac.GetMacText());
                }
                *result = Variant::Text(std::move(record));
            }
            break;

        case DISPID_POPUP_WINDOW:
            // Pop-ups are opened by the windows themselves; a page's request changes nothing.
            break;

        case DISPID_CLOSE_WINDOW:
            // Only the page's own pop-up closes, whoever's page it shows; a page in any other view
            // closes nothing.
            if (caller.view) {
                if (auto entry = m_registry->Active(Slot::CLOSE_WINDOW, caller.view); entry && entry->close) {
                    entry->close();
                }
            }
            break;

        case DISPID_ON_USER_LOGIN_SUCCESS:
            if (params && operatorPage()) {
                if (auto entry = m_registry->Active(Slot::USER_LOGIN_SUCCESS); entry && entry->text) {
                    entry->text(TextArgument(*params, 0));
                }
            }
            break;

        case DISPID_OPEN_GAME_WINDOW: {
            int value = 0;
            if (params && operatorPage()) {
                if (auto entry = m_registry->Active(Slot::OPEN_GAME_WINDOW); entry && entry->openGame) {
                    value = entry->openGame(VariantToInt32(ScriptArgument(*params, 0)), TextArgument(*params, 1));
                }
            }
            if (result) *result = Variant::Int(value);
            break;
        }

        case DISPID_GET_SHOW_TYPE:
            if (result) {
                auto entry = m_registry->Active(Slot::SHOW_TYPE);
                // True is 1 here, the value pages compare against.
                *result = Variant::Bool(entry && entry->showType && operatorPage() && entry->showType() ? 1 : 0);
            }
            break;

        case DISPID_LOG_GAME_INFO:
            if (params && operatorPage()) {
                if (auto entry = m_registry->Active(Slot::LOG_GAME_INFO); entry && entry->text) {
                    entry->text(TextArgument(*params, 0));
                }
            }
            break;

        default: break;
    }
    return S_OK;
}

BridgeCallResult ExternalAPIDispatch::CallFromPage(std::string_view method, const std::vector<std::string>& arguments,
                                                   const BridgeCaller& caller) {
    BridgeCallResult answer;
    const std::string name[] = { std::string(method.substr(0, 64)) };
    std::vector<DISPID> ids;
    if (method.size() > 64 || GetIDsOfNames(IID_NULL, name, 0, &ids) != S_OK) {
        answer.hr = DISP_E_UNKNOWNNAME;
        return answer;
    }

    DISPPARAMS params;
    const std::size_t count = std::min(arguments.size(), MAX_ARGUMENTS);
    params.rgvarg.reserve(count);
    for (std::size_t i = count; i-- > 0;)
        params.rgvarg.push_back(Variant::Text(CutText(arguments[i], MAX_ARGUMENT_BYTES)));
    answer.hr = Invoke(ids[0], IID_NULL, 0, DISPATCH_METHOD, &params, &answer.value, caller);
    return answer;
}

BridgeRegistration ExternalAPIDispatch::RegisterPopupWindow(TextHandler handler) {
    Registry::Entry entry;
    entry.slot = Registry::POPUP_WINDOW;
    entry.text = std::move(handler);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
}

BridgeRegistration ExternalAPIDispatch::RegisterCloseWindow(const void* view, CloseHandler handler) {
    Registry::Entry entry;
    entry.slot = Registry::CLOSE_WINDOW;
    entry.view = view;
    entry.close = std::move(handler);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
}

BridgeRegistration ExternalAPIDispatch::RegisterUserLoginSuccess(TextHandler handler) {
    Registry::Entry entry;
    entry.slot = Registry::USER_LOGIN_SUCCESS;
    entry.text = std::move(handler);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
}

BridgeRegistration ExternalAPIDispatch::RegisterOpenGameWindow(OpenGameHandler handler) {
    Registry::Entry entry;
    entry.slot = Registry::OPEN_GAME_WINDOW;
    entry.openGame = std::move(handler);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
}

BridgeRegistration ExternalAPIDispatch::RegisterLogGameInfo(TextHandler handler) {
    Registry::Entry entry;
    entry.slot = Registry::LOG_GAME_INFO;
    entry.text = std::move(handler);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
}

BridgeRegistration ExternalAPIDispatch::RegisterShowTypeQuery(ShowTypeQuery query) {
    Registry::Entry entry;
    entry.slot = Registry::SHOW_TYPE;
    entry.showType = std::move(query);
    return BridgeRegistration(m_registry, m_registry->Add(std::move(entry)));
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
