/*
 * Builds the signed platform page address. The account is converted to GBK and the time written as
 * decimal seconds. The verify key is the MD5 hex of account, time and key joined by dots. The
 * one-argument form reads the configured base address and the current clock.
 */
#include "launcher/PlatformPage.h"

#include <chrono>

#include "base/CMD5.h"
#include "base/Config.h"
#include "platform/TextEncoding.h"

std::string SignedPlatformPageUrl(const std::string& baseUrl, const std::string& account, std::int64_t time) {
    // The same GBK bytes go into both the digest and the address, so the two agree.
    const std::string gbkAccount = platform::Utf8ToGbk(account);
    const std::string timeText = std::to_string(time);
    const std::string verifyKey = Md5Hex(gbkAccount + "." + timeText + "." + PLATFORM_SIGNING_KEY);
    return baseUrl + "?account=" + gbkAccount + "&time=" + timeText + "&verify_key=" + verifyKey;
}

std::string SignedPlatformPageUrl(const std::string& account) {
    // Counted from system_clock's epoch and truncated to whole seconds by duration_cast.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return SignedPlatformPageUrl(ReadConfigString(config::KX_MAIN_URL), account,
                                 std::chrono::duration_cast<std::chrono::seconds>(now).count());
}
