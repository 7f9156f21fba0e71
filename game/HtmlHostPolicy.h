#pragma once

#include <string>
#include <string_view>

// The browser host's answers that are plain logic over texts: which navigations go to the outside
// login service (cancelled and reported instead), and the caption of message boxes raised by page
// scripts. The browser view asks these; neither looks at the browser itself.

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
    // Whether a navigation to `url` goes to one of the login service's pages: the URL begins with
    // one of them over its whole length, letters in any case (a query string may follow).
    static bool IsLoginServiceUrl(std::string_view url);

    // Caption of a message box raised by a page script: [CONFIG] NAME of Config.ini, read now, at
    // most 255 bytes (never cut inside a character); "Talvane" without the file or the key.
    static std::string MessageBoxCaption();
};
