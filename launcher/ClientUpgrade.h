#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Json {
class Value;
}
class ResourceUpdater;
class ServerComm;
class UpdateScheduler;

// The client upgrade: a version reply that names a newer client queues its upgrade program on the
// update engine, whose commit records it in update\upgrade.ini; the next start hands over to it.

// Shown in the launcher's status label while the upgrade program downloads.
inline constexpr const char* UPGRADE_STATUS_TEXT = "检测到新版本，正在下载中!";

// Start-up step 2. When update\upgrade.ini records a waiting upgrade program ([UPGRADE] need not
// 0, upgrade-exe a file name in the update directory) and that file exists, starts it with the
// one argument "silence" and the variables INSTALLPATH (the program directory as a host path with
// its trailing "/") and CALLPROCESSID (this process's id), after giving it its execute bit; clears
// the record, whether or not the program could start; and answers true: the client ends at once.
// False, leaving the record as it is, when nothing waits or the recorded file is missing (it is
// tried again at the next start) or its name leads out of the update directory.
bool RunPendingUpgrade();

// Orders two version texts (negative, 0, positive). When both are dot-separated decimal numbers
// they are compared number by number, a missing trailing number counting as 0 (1.1.10.0 is newer
// than 1.1.6.0; 1.1.6 equals 1.1.6.0). Any other texts are compared byte by byte as unsigned
// values, a text that begins the other being the smaller.
int CompareVersionTexts(std::string_view left, std::string_view right);

// What a version reply offers.
struct UpgradeOffer {
    std::string version;  // the newer client's version
    std::string url;      // where its upgrade program is downloaded from
    std::string sha256;   // the program's SHA-256 in lowercase, or empty when the reply names none
};

// The offer in a version reply: a JSON object of at least three members whose "version" and
// "up_url" are non-empty strings (a member missing or of another type reads as empty), the
// version newer than `runningVersion`. A member "sha256" that is not null or empty must hold the
// program's digest (64 hexadecimal digits), or the reply offers nothing: a digest meant to be
// checked is never skipped. Nothing for any other reply.
std::optional<UpgradeOffer> ReadUpgradeOffer(const Json::Value& reply, const std::string& runningVersion);

// The launcher's handling of the version reply. When it offers a newer client, the engine's task
// list is emptied (pending resource downloads are dropped) and the upgrade program's task queued;
// while a user is signed in a new run starts as well; the scheduler is pumped either way. True
// when the task was queued: the launcher then shows UPGRADE_STATUS_TEXT.
bool HandleVersionReply(const Json::Value& reply, const std::string& runningVersion, ResourceUpdater& updater,
                        UpdateScheduler& scheduler);

// Asks the version service (urls.config [URLS] version) through `comm`; the parsed reply comes back
// to the version handler bound on `comm`.
bool RequestClientVersion(const std::shared_ptr<ServerComm>& comm);
