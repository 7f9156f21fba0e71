#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/Automation.h"

// The scripting object every browser view of the client gives its pages as window.external.
// It knows nine methods; it answers the stored value, the tracking record and the launcher's page
// state itself and hands the other calls to handlers that the client's windows register.
// The web view's script object is a thin shim over CallFromPage, so a page's call and a test
// take the same road through the name table and Invoke.
//
// Only the operator's pages (OperatorOrigins.h) may sign the user in, open the game window, read
// or write the stored value, read the tracking record or the launcher's page state, and write to
// log.txt. For any other page those methods do nothing and answer empty values (an empty text,
// 0, false). popupWindow does nothing for anyone; closeWindow closes at most the caller's own
// pop-up.
//
// All calls and registrations happen on the user-interface thread.

enum BridgeDispid : DISPID {
    DISPID_READ_LOCAL_STORAGE = 1,
    DISPID_WRITE_LOCAL_STORAGE = 2,
    DISPID_READ_TRACK_INFO = 3,
    DISPID_POPUP_WINDOW = 4,
    DISPID_CLOSE_WINDOW = 5,
    DISPID_ON_USER_LOGIN_SUCCESS = 6,
    DISPID_OPEN_GAME_WINDOW = 7,
    DISPID_GET_SHOW_TYPE = 8,
    DISPID_LOG_GAME_INFO = 9,
};

struct BridgeMethod {
    const char* name;
    DISPID dispid;
    // Script arguments the method reads.
    int arguments;
};

// The method table: names compared exactly (case counts), looked up in this order.
inline constexpr BridgeMethod BRIDGE_METHODS[] = {
    { "readLocalStorage", DISPID_READ_LOCAL_STORAGE, 0 },
    { "writeLocalStorage", DISPID_WRITE_LOCAL_STORAGE, 1 },
    { "readTrackInfo", DISPID_READ_TRACK_INFO, 0 },
    { "popupWindow", DISPID_POPUP_WINDOW, 1 },
    { "closeWindow", DISPID_CLOSE_WINDOW, 0 },
    { "OnUserLoginSuccess", DISPID_ON_USER_LOGIN_SUCCESS, 1 },
    { "OpenGameWindow", DISPID_OPEN_GAME_WINDOW, 2 },
    { "GetShowType", DISPID_GET_SHOW_TYPE, 0 },
    { "LogGameInfo", DISPID_LOG_GAME_INFO, 1 },
};

// Who makes a call: the browser view it comes from (an identity only, never dereferenced) and the
// address of the calling page or frame as the browser knows it; never a text the page hands over,
// since the address decides what the page may do.
struct BridgeCaller {
    const void* view { nullptr };
    std::string pageUrl;
};

// The answer to a page's call.
struct BridgeCallResult {
    // S_OK, or DISP_E_UNKNOWNNAME for a name outside the table (nothing was called).
    HRESULT hr { S_OK };
    // The method's result; VT_EMPTY for methods without one.
    Variant value;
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
    using TextHandler = std::function<void(const std::string&)>;
    using CloseHandler = std::function<void()>;
    using OpenGameHandler = std::function<int(int mode, const std::string& text)>;
    // True while the launcher shows its platform page.
    using ShowTypeQuery = std::function<bool()>;
    // Calendar time in seconds since 1970.
    using Clock = std::function<std::int64_t()>;

    // Longest text a page can hand over in one argument; the rest is cut.
    static constexpr std::size_t MAX_ARGUMENT_BYTES = 1024 * 1024;
    // Script arguments looked at in one call; later ones are ignored.
    static constexpr std::size_t MAX_ARGUMENTS = 16;

    ExternalAPIDispatch();
    ~ExternalAPIDispatch();
    ExternalAPIDispatch(const ExternalAPIDispatch&) = delete;
    ExternalAPIDispatch& operator=(const ExternalAPIDispatch&) = delete;

    // Overridden from IDispatch (with IUnknown):
    // Only IDispatch is answered (IUnknown too is refused); `object` is cleared first.
    HRESULT QueryInterface(const Guid& iid, void** object);
    // The count only counts: the object lives for the whole process.
    std::int32_t AddRef();
    std::int32_t Release();
    HRESULT GetTypeInfoCount(unsigned* count);
    HRESULT GetTypeInfo(unsigned index, std::uint32_t locale, void** typeInfo);
    // Every name gets its DISPID or DISPID_UNKNOWN; any unknown name makes the answer
    // DISP_E_UNKNOWNNAME. The interface and the locale play no part.
    HRESULT GetIDsOfNames(const Guid& iid, std::span<const std::string> names, std::uint32_t locale,
                          std::vector<DISPID>* ids);
    // Runs the method. Arguments come in the platform's order (the last script argument is
    // element 0); a script argument the page left out reads as empty. Always S_OK, also for a
    // DISPID outside the table. `caller` says which view and page called.
    HRESULT Invoke(DISPID dispid, const Guid& iid, std::uint32_t locale, std::uint16_t flags, const DISPPARAMS* params,
                   Variant* result, const BridgeCaller& caller);

    // A page's call of `method` with its arguments as texts, in script order.
    BridgeCallResult CallFromPage(std::string_view method, const std::vector<std::string>& arguments,
                                  const BridgeCaller& caller);

    // The handler slots. Each slot calls the most recent of its live registrations: a later
    // registration takes over, and when it ends the one before it (if still live) answers again.
    [[nodiscard]] BridgeRegistration RegisterPopupWindow(TextHandler handler);
    // closeWindow is answered per view: a page's call reaches the handler its own view
    // registered (its pop-up), and nothing when its view registered none.
    [[nodiscard]] BridgeRegistration RegisterCloseWindow(const void* view, CloseHandler handler);
    [[nodiscard]] BridgeRegistration RegisterUserLoginSuccess(TextHandler handler);
    [[nodiscard]] BridgeRegistration RegisterOpenGameWindow(OpenGameHandler handler);
    [[nodiscard]] BridgeRegistration RegisterLogGameInfo(TextHandler handler);
    // The launcher's page state for GetShowType (false while nothing is registered).
    [[nodiscard]] BridgeRegistration RegisterShowTypeQuery(ShowTypeQuery query);

    // The port the local resource server listens on at 127.0.0.1, whose pages count as the
    // operator's; 0 when it does not run.
    void SetLocalServerPort(std::uint16_t port) { m_localServerPort = port; }
    std::uint16_t LocalServerPort() const { return m_localServerPort; }

    // Replaces the calendar clock of the tracking record; an empty function restores it.
    void SetClockForTesting(Clock clock);

private:
    using Registry = BridgeRegistration::Registry;

    std::int64_t Now() const;

    std::int32_t m_refCount { 0 };
    std::shared_ptr<Registry> m_registry;
    std::uint16_t m_localServerPort { 0 };
    Clock m_clock;
};

// The tracking record pages read: {"key":"…", "tick":"…", "version":"…", "hid":"…" }, the key
// being the MD5 of "tick_version_hid_Tlvc".
std::string BuildTrackInfo(std::int64_t tick, const std::string& version, const std::string& hid);

// The one bridge of the process, shared by every browser view.
ExternalAPIDispatch& TheBridge();
