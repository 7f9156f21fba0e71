#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ExternalCall.h"

// The scripting object every browser view of the client gives its pages as window.external.
// It knows nine methods; it answers the stored value, the tracking record and the launcher's page
// state itself and hands the other calls to handlers that the client's windows register.
// One table names the methods, their argument counts and their handlers: the web view gives its
// names and counts to pages (PageMethods), and a page's call comes back through CallFromPage, so
// a page's call and a test take the same road.
//
// Only the operator's pages (OperatorOrigins.h) may sign the user in, open the game window, read
// or write the stored value, read the tracking record or the launcher's page state, and write to
// log.txt. For any other page those methods do nothing and answer empty values (an empty text,
// 0, false). popupWindow does nothing for anyone; closeWindow closes at most the caller's own
// pop-up.
//
// All calls and registrations happen on the user-interface thread.

// Who makes a call: the browser view it comes from (an identity only, never dereferenced) and the
// address of the calling page or frame as the browser knows it; never a text the page hands over,
// since the address decides what the page may do.
struct BridgeCaller {
    const void* view { nullptr };
    std::string pageUrl;
};

// The handler slots of the client's windows.
enum class BridgeSlot { PopupWindow, CloseWindow, UserLoginSuccess, OpenGameWindow, LogGameInfo, ShowType };

// What a slot's handler is given and answers.
template <BridgeSlot>
struct BridgeSlotHandler {
    // popupWindow, OnUserLoginSuccess, LogGameInfo: the call's text.
    using Type = std::function<void(const std::string&)>;
};
template <>
struct BridgeSlotHandler<BridgeSlot::CloseWindow> {
    using Type = std::function<void()>;
};
template <>
struct BridgeSlotHandler<BridgeSlot::OpenGameWindow> {
    using Type = std::function<int(int mode, const std::string& text)>;
};
template <>
struct BridgeSlotHandler<BridgeSlot::ShowType> {
    // True while the launcher shows its platform page.
    using Type = std::function<bool()>;
};

// One registration of a handler. The registration lasts as long as this object: keep it as a
// member of the window whose handler it holds, and the window's end ends it, so a page's call can
// never reach a window that is gone. Dropping the object at once (it is [[nodiscard]]) leaves
// nothing registered.
class BridgeRegistration {
public:
    BridgeRegistration() = default;
    ~BridgeRegistration() { Reset(); }
    BridgeRegistration(BridgeRegistration&& other) noexcept;
    BridgeRegistration& operator=(BridgeRegistration&& other) noexcept;
    BridgeRegistration(const BridgeRegistration&) = delete;
    BridgeRegistration& operator=(const BridgeRegistration&) = delete;

    // Ends the registration now.
    void Reset();

private:
    friend class ExternalAPIDispatch;
    struct Registry;
    BridgeRegistration(std::weak_ptr<Registry> registry, std::uint64_t id)
        : m_registry(std::move(registry)), m_id(id) {}

    std::weak_ptr<Registry> m_registry;
    std::uint64_t m_id { 0 };
};

class ExternalAPIDispatch {
public:
    // Calendar time in seconds since 1970.
    using Clock = std::function<std::int64_t()>;

    // Longest text a page can hand over in one argument; the rest is cut.
    static constexpr std::size_t MAX_ARGUMENT_BYTES = 1024 * 1024;

    ExternalAPIDispatch();
    ~ExternalAPIDispatch();
    ExternalAPIDispatch(const ExternalAPIDispatch&) = delete;
    ExternalAPIDispatch& operator=(const ExternalAPIDispatch&) = delete;

    // The methods pages see as window.external, names and argument counts, in table order.
    static std::span<const platform::ExternalMethod> PageMethods();

    // A page's call of `method` (its exact name, case included) with its arguments as texts, in
    // script order. A missing argument reads as empty, extra ones are ignored, a long one is cut
    // to MAX_ARGUMENT_BYTES. Undefined, and nothing called, for a name outside the table.
    // `caller` says which view and page called.
    platform::ScriptValue CallFromPage(std::string_view method, const std::vector<std::string>& arguments,
                                       const BridgeCaller& caller);

    // Puts `handler` in `slot`. Each slot calls the most recent of its live registrations: a
    // later registration takes over, and when it ends the one before it (if still live) answers
    // again. An empty handler makes the slot empty while it is the newest.
    // closeWindow is answered per view: `view` names the view whose pages' calls reach the
    // handler (its pop-up), and a page in a view that registered none closes nothing.
    template <BridgeSlot S>
    [[nodiscard]] BridgeRegistration Register(typename BridgeSlotHandler<S>::Type handler, const void* view = nullptr) {
        return Add(S, view, Handler(std::in_place_type<typename BridgeSlotHandler<S>::Type>, std::move(handler)));
    }

    // The port the local resource server listens on at 127.0.0.1, whose pages count as the
    // operator's; 0 when it does not run.
    void SetLocalServerPort(std::uint16_t port) { m_localServerPort = port; }
    std::uint16_t LocalServerPort() const { return m_localServerPort; }

    // Replaces the calendar clock of the tracking record; an empty function restores it.
    void SetClockForTesting(Clock clock);

private:
    using Registry = BridgeRegistration::Registry;
    friend struct BridgeRegistration::Registry;
    using Handler =
        std::variant<BridgeSlotHandler<BridgeSlot::PopupWindow>::Type, BridgeSlotHandler<BridgeSlot::CloseWindow>::Type,
                     BridgeSlotHandler<BridgeSlot::OpenGameWindow>::Type,
                     BridgeSlotHandler<BridgeSlot::ShowType>::Type>;
    using Arguments = std::vector<std::string>;
    struct PageMethod;
    static std::span<const PageMethod> Table();

    BridgeRegistration Add(BridgeSlot slot, const void* view, Handler handler);
    // The newest live handler of `slot` (for `view`), if it is not empty.
    template <BridgeSlot S>
    typename BridgeSlotHandler<S>::Type Active(const void* view = nullptr) const;
    bool FromOperatorPage(const BridgeCaller& caller) const;
    std::int64_t Now() const;

    // The methods, one for each entry of the table.
    platform::ScriptValue ReadLocalStorage(const Arguments&, const BridgeCaller&);
    platform::ScriptValue WriteLocalStorage(const Arguments&, const BridgeCaller&);
    platform::ScriptValue ReadTrackInfo(const Arguments&, const BridgeCaller&);
    platform::ScriptValue PopupWindow(const Arguments&, const BridgeCaller&);
    platform::ScriptValue CloseWindow(const Arguments&, const BridgeCaller&);
    platform::ScriptValue OnUserLoginSuccess(const Arguments&, const BridgeCaller&);
    platform::ScriptValue OpenGameWindow(const Arguments&, const BridgeCaller&);
    platform::ScriptValue GetShowType(const Arguments&, const BridgeCaller&);
    platform::ScriptValue LogGameInfo(const Arguments&, const BridgeCaller&);

    std::shared_ptr<Registry> m_registry;
    std::uint16_t m_localServerPort { 0 };
    Clock m_clock;
};

// The tracking record pages read: {"key":"…", "tick":"…", "version":"…", "hid":"…" }, the key
// being the MD5 of "tick_version_hid_Tlvc".
std::string BuildTrackInfo(std::int64_t tick, const std::string& version, const std::string& hid);

// The one bridge of the process, shared by every browser view.
ExternalAPIDispatch& TheBridge();
