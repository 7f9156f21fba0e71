/*
 * Starts an upgrade program recorded at a previous run, orders version texts and turns a version
 * reply into a queued upgrade task. RunPendingUpgrade reads the upgrade record, refuses names that
 * leave the update directory, starts the program without waiting and clears the record.
 * ReadUpgradeOffer accepts only strictly newer versions by CompareVersionTexts, which parses texts
 * of dot-separated decimal numbers and otherwise falls back to a byte order. HandleVersionReply
 * builds the task from an accepted offer and hands it to the updater and scheduler.
 */
#include "launcher/ClientUpgrade.h"

#include <json/json.h>

#include <filesystem>
#include <system_error>

#include "base/ClientLog.h"
#include "base/Config.h"
#include "base/FileUtils.h"
#include "base/PathUtils.h"
#include "base/Sha256.h"
#include "cache/ResourceUpdater.h"
#include "cache/UpdateScheduler.h"
#include "net/ServerComm.h"
#include "platform/NativePath.h"
#include "platform/Process.h"

namespace {

// The argument the upgrade program is started with: install without asking.
constexpr const char* UPGRADE_ARGUMENT = "silence";

// True only for non-empty runs of ASCII digits joined by single dots: "1.2.10" passes, while "",
// ".1", "1..2", "1." and "1.a" fail, an empty part being caught at the next dot or by the final
// check.
bool IsDottedNumbers(std::string_view text) {
    if (text.empty()) return false;
    bool partEmpty = true;
    for (char c : text) {
        if (c == '.') {
            if (partEmpty) return false;
            partEmpty = true;
        } else if (c >= '0' && c <= '9') {
            partEmpty = false;
        } else {
            return false;
        }
    }
    return !partEmpty;
}

// Two decimal numbers of any length, without converting them.
int CompareNumbers(std::string_view left, std::string_view right) {
    // Leading zeros are dropped so "007" equals "7"; an all-zero number becomes empty and still
    // ties with any other all-zero number. Then more digits means larger, and equal lengths
    // compare as text: "10" against "6" is two digits against one, so 10 is larger.
    auto strip = [](std::string_view number) {
        std::size_t first = number.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : number.substr(first);
    };
    left = strip(left);
    right = strip(right);
    if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

// The next dot-separated number of `text` from `position`, "0" past its end.
std::string_view NextNumber(std::string_view text, std::size_t& position) {
    if (position > text.size()) return "0";
    std::size_t dot = text.find('.', position);
    if (dot == std::string_view::npos) dot = text.size();
    std::string_view number = text.substr(position, dot - position);
    position = dot + 1;
    return number;
}

// Bytes are compared as unsigned so bytes above 0x7F order after ASCII whatever the sign of char;
// when one text begins the other, the shorter is smaller.
int CompareBytes(std::string_view left, std::string_view right) {
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

}  // namespace

bool RunPendingUpgrade() {
    const int need = ReadConfigInt(config::UPGRADE_NEED);
    const std::string name = ReadConfigString(config::UPGRADE_EXE);
    if (need == 0 || name.empty()) return false;
    // The engine records a file name of the update directory; a name that leads anywhere else
    // names no upgrade program of ours.
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") {
        LogClientEvent("upgrade: the recorded program name " + name + " is refused");
        return false;
    }
    const std::string path = AppPath("update\\" + name);
    if (!PathExists(path)) {
        LogClientEvent("upgrade: the recorded program update/" + name + " is missing");
        return false;
    }

    const std::string program = platform::NativePath(path);
    // Downloaded files are stored without their execute bit.
    std::error_code ignored;
    // The error_code overload does not throw; a failure to add the bit is ignored here.
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                                 ignored);
    // Not waited for: the program replaces this client's files once the client has ended.
    const int started = platform::StartProcess(program, { UPGRADE_ARGUMENT },
                                               { { "INSTALLPATH", platform::NativePath(ProgramDirectory()) },
                                                 { "CALLPROCESSID", std::to_string(platform::CurrentProcessId()) } });
    // A result of 0 or less counts as a failed start; it is logged, yet the record is cleared and
    // the answer is still true.
    if (started <= 0) LogClientEvent("upgrade: " + program + " could not be started");
    // Cleared whether or not it started: a program that cannot start would otherwise stop every
    // later start of the client.
    WriteConfigInt(config::UPGRADE_NEED, 0);
    WriteConfigString(config::UPGRADE_EXE, "");
    return true;
}

int CompareVersionTexts(std::string_view left, std::string_view right) {
    if (!IsDottedNumbers(left) || !IsDottedNumbers(right)) return CompareBytes(left, right);
    std::size_t leftPosition = 0;
    std::size_t rightPosition = 0;
    while (leftPosition <= left.size() || rightPosition <= right.size()) {
        const int order = CompareNumbers(NextNumber(left, leftPosition), NextNumber(right, rightPosition));
        if (order != 0) return order;
    }
    return 0;
}

std::optional<UpgradeOffer> ReadUpgradeOffer(const Json::Value& reply, const std::string& runningVersion) {
    try {
        // An object with fewer than three members, whatever their names, offers nothing before any
        // field is read.
        if (!reply.isObject() || reply.size() < 3) return std::nullopt;
        auto text = [&](const char* name) {
            const Json::Value& member = reply[name];
            return member.isString() ? member.asString() : std::string();
        };
        UpgradeOffer offer { text("version"), text("up_url"), {} };
        if (offer.version.empty() || offer.url.empty()) return std::nullopt;
        // An equal or older version offers nothing.
        if (CompareVersionTexts(offer.version, runningVersion) <= 0) return std::nullopt;
        const Json::Value& digest = reply["sha256"];
        // A missing member reads as null on a const Value, so missing and empty both leave sha256
        // empty; any other value, a number included, must normalise or the whole offer is refused.
        if (!digest.isNull() && !(digest.isString() && digest.asString().empty())) {
            auto normalized = digest.isString() ? NormalizeSha256Hex(digest.asString()) : std::nullopt;
            if (!normalized) return std::nullopt;
            offer.sha256 = *normalized;
        }
        return offer;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool HandleVersionReply(const Json::Value& reply, const std::string& runningVersion, ResourceUpdater& updater,
                        UpdateScheduler& scheduler) {
    auto offer = ReadUpgradeOffer(reply, runningVersion);
    if (!offer) return false;
    auto task = MakeUpgradeTask(offer->version, offer->url, runningVersion, offer->sha256);
    // When MakeUpgradeTask refuses the offer, the updater's list is left as it was.
    if (!task) return false;
    // The list is emptied before the task is added; the other order would drop the upgrade task as
    // well.
    updater.ResetTasks();
    updater.AddTask(*task);
    if (scheduler.SignedIn()) updater.StartRun();
    // Transfers start only while a user is signed in; until then the task waits.
    scheduler.Pump();
    return true;
}

bool RequestClientVersion(const std::shared_ptr<ServerComm>& comm) {
    // The service address is read from the configuration on every call.
    return RequestVersion(comm, ReadConfigString(config::VERSION_URL));
}
