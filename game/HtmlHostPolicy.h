#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/Automation.h"

// The browser host's answers that are plain logic over texts and numbers: which navigations go to
// the outside login service (cancelled and reported instead), how pages are framed, the security
// answers, and the caption of message boxes raised by page scripts. The browser view asks these;
// none of them looks at the browser itself.

// Page chrome flags.
inline constexpr std::uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
inline constexpr std::uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
inline constexpr std::uint32_t DOCHOSTUIDBLCLK_DEFAULT = 0;
// The size the host-information record declares, as hosts have always filled it in.
inline constexpr std::uint32_t DOCHOSTUIINFO_SIZE = 20;

// URL actions and policies.
inline constexpr std::uint32_t URLACTION_ACTIVEX_MIN = 0x1200;
inline constexpr std::uint32_t URLACTION_ACTIVEX_MAX = 0x13FF;
inline constexpr std::uint32_t URLACTION_SCRIPT_MIN = 0x1400;
inline constexpr std::uint32_t URLACTION_CROSS_DOMAIN_DATA = 0x1406;
inline constexpr std::uint32_t URLACTION_SCRIPT_MAX = 0x15FF;
inline constexpr std::uint32_t URLACTION_HTML_JAVA_RUN = 0x1605;
inline constexpr std::uint32_t URLACTION_JAVA_MIN = 0x1C00;
inline constexpr std::uint32_t URLACTION_JAVA_MAX = 0x1CFF;
inline constexpr std::uint32_t URLPOLICY_ALLOW = 0;
inline constexpr std::uint32_t URLPOLICY_DISALLOW = 3;

// The outside login service's pages, which the client handles itself. They sit under the
// reserved example domain like the operator's built-in hosts.
#define TLV_LOGIN_SERVICE_HOST "http://login.passport.example"
inline constexpr const char* LOGIN_SERVICE_URLS[] = {
    TLV_LOGIN_SERVICE_HOST "/sdo/Login/LoginCAPTCHA.php",
    TLV_LOGIN_SERVICE_HOST "/sdo/Login/LoginEkey.php",
    TLV_LOGIN_SERVICE_HOST "/sdo/Login/LoginSDO.php",
};
#undef TLV_LOGIN_SERVICE_HOST

class HtmlHostPolicy {
public:
    struct HostInfo {
        std::uint32_t cbSize;
        std::uint32_t dwFlags;
        std::uint32_t dwDoubleClick;
    };

    // Whether a navigation to `url` goes to one of the login service's pages: the URL begins with
    // one of them over its whole length, letters in any case (a query string may follow).
    static bool IsLoginServiceUrl(std::string_view url);

    // Pages never show a 3-D border or scroll bars; double clicks keep their default.
    static HostInfo GetHostInfo();

    // The policy for `action` on a page at `url`, the same in every zone:
    // ActiveX controls and scripts are allowed, except that a script's access to another site's
    // data is refused; Java and every other action are left to the browser
    // (INET_E_DEFAULT_ACTION). An answered policy is written as 32 bits into `policy` when
    // `policySize` holds at least 4 bytes (S_OK); with a smaller buffer nothing is written and the
    // answer is S_FALSE.
    static HRESULT ProcessUrlAction(std::string_view url, std::uint32_t action, std::uint8_t* policy,
                                    std::uint32_t policySize);

    // The site's own security manager (`securityManager`) when both the service and the interface
    // asked for are the security manager's; otherwise `object` is cleared and the answer is
    // E_NOINTERFACE.
    static HRESULT QueryService(const Guid& service, const Guid& iid, void* securityManager, void** object);

    // Caption of a message box raised by a page script: [CONFIG] NAME of Config.ini, read now, at
    // most 255 bytes (never cut inside a character); "Talvane" without the file or the key.
    static std::string MessageBoxCaption();
};
