/*
 * Answers two browser-host questions from text alone: a case-insensitive prefix match against the
 * login pages, and a length-capped caption read from the config.
 */
#include "game/HtmlHostPolicy.h"

#include "base/AsciiText.h"
#include "base/Config.h"

bool HtmlHostPolicy::IsLoginServiceUrl(std::string_view url) {
    for (const char* loginUrl : LOGIN_SERVICE_URLS) {
        if (StartsWithIgnoringCase(url, loginUrl)) return true;
    }
    return false;
}

std::string HtmlHostPolicy::MessageBoxCaption() {
    std::string caption = ReadConfigString(config::PRODUCT_NAME);
    if (caption.size() > config::PRODUCT_NAME_MAX) {
        // Moves the cut back over UTF-8 continuation bytes (10xxxxxx) so that it lands on a
        // character's first byte; caption[cut] exists because the size exceeds the limit.
        std::size_t cut = config::PRODUCT_NAME_MAX;
        while (cut > 0 && (static_cast<unsigned char>(caption[cut]) & 0xC0) == 0x80) --cut;
        caption.resize(cut);
    }
    return caption;
}
