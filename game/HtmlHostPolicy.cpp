#include "game/HtmlHostPolicy.h"

#include <cstring>

#include "base/AsciiText.h"
#include "base/Config.h"

namespace {

HRESULT AnswerPolicy(std::uint32_t value, std::uint8_t* policy, std::uint32_t policySize) {
    if (!policy || policySize < sizeof value) return S_FALSE;
    std::memcpy(policy, &value, sizeof value);
    return S_OK;
}

}  // namespace

bool HtmlHostPolicy::IsLoginServiceUrl(std::string_view url) {
    for (const char* loginUrl : LOGIN_SERVICE_URLS) {
        if (StartsWithIgnoringCase(url, loginUrl)) return true;
    }
    return false;
}

HtmlHostPolicy::HostInfo HtmlHostPolicy::GetHostInfo() {
    return HostInfo { DOCHOSTUIINFO_SIZE, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO, DOCHOSTUIDBLCLK_DEFAULT };
}

HRESULT HtmlHostPolicy::ProcessUrlAction(std::string_view url, std::uint32_t action, std::uint8_t* policy,
                                         std::uint32_t policySize) {
    if (action >= URLACTION_ACTIVEX_MIN && action <= URLACTION_ACTIVEX_MAX) {
        return AnswerPolicy(URLPOLICY_ALLOW, policy, policySize);
    }
    if ((action >= URLACTION_JAVA_MIN && action <= URLACTION_JAVA_MAX) || action == URLACTION_HTML_JAVA_RUN) {
        return INET_E_DEFAULT_ACTION;
    }
    // Pages of the client have no need to read another site's data, and a page of another site
    // shown in a pop-up must not read the operator's.
    if (action == URLACTION_CROSS_DOMAIN_DATA) return AnswerPolicy(URLPOLICY_DISALLOW, policy, policySize);
    if (action >= URLACTION_SCRIPT_MIN && action <= URLACTION_SCRIPT_MAX) {
        return AnswerPolicy(URLPOLICY_ALLOW, policy, policySize);
    }
    return INET_E_DEFAULT_ACTION;
}

HRESULT HtmlHostPolicy::QueryService(const Guid& service, const Guid& iid, void* securityManager, void** object) {
    if (!object) return E_POINTER;
    if (service == IID_IInternetSecurityManager && iid == IID_IInternetSecurityManager && securityManager) {
        *object = securityManager;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::string HtmlHostPolicy::MessageBoxCaption() {
    std::string caption = ReadConfigString(config::PRODUCT_NAME);
    if (caption.size() > config::PRODUCT_NAME_MAX) {
        std::size_t cut = config::PRODUCT_NAME_MAX;
        while (cut > 0 && (static_cast<unsigned char>(caption[cut]) & 0xC0) == 0x80) --cut;
        caption.resize(cut);
    }
    return caption;
}
