/*
 * Tests the install script as run through ScratchHome: it must lay out the client with its
 * built-in configuration defaults and desktop entries, honour a chosen folder and a relocated
 * desktop folder that RemovalJob then clears, keep the user's settings on reinstall, and refuse
 * folders the uninstaller could not delete whole. Each test builds its own ScratchHome, so every
 * path the script and the job touch lies inside a scratch tree. Install returns the script's exit
 * status and, when asked, its error output. INI files are read through IniText, while desktop
 * entries are read line by line because quotes belong to their values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/ConfigKeys.h"
#include "base/IniText.h"
#include "platform/MessageQueue.h"
#include "platform/VersionResource.h"
#include "tests/uninstall/ScratchHome.h"
#include "uninstall/RemovalJob.h"

namespace fs = std::filesystem;
using uninstalltest::ScratchHome;

namespace {

// Reads the whole file in binary so that IniText sees the bytes unchanged; a missing file yields
// an empty text and so no keys at all.
IniText ReadIni(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return IniText(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

std::string Value(const fs::path& file, const char* section, const char* key) {
    // "<absent>" marks a missing key, so an empty value and no key compare differently.
    return ReadIni(file).Get(section, key).value_or("<absent>");
}

// A key of a desktop entry as written: quotes belong to the value there.
std::string EntryKey(const fs::path& file, const std::string& key) {
    // Only a line that starts with the key directly followed by '=' matches, and the first such
    // line wins; for example `Exec="/x/Tlvc"` gives `"/x/Tlvc"`, quotes kept.
    std::ifstream stream(file);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<absent>";
}

TEST(Installer, LaysOutTheClientWithItsDefaultsAndTheEntriesTheUninstallerRemoves) {
    ScratchHome home;
    std::string errors;
    ASSERT_EQ(home.Install({}, &errors), 0) << errors;
    const fs::path installation = home.DefaultInstallation();

    platform::ProductVersion version {};
    // A readable product version shows that Tlvc is the built client program and not some other
    // file.
    EXPECT_TRUE(platform::ReadProductVersion((installation / "Tlvc").string(), version));
    EXPECT_TRUE((fs::status(installation / "Tlvc").permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(installation / "skin/default/index.schema"));
    // The scratch program folder holds only symbolic links, so this shows the skin was copied in
    // and not linked.
    EXPECT_FALSE(fs::is_symlink(installation / "skin"));

    // The written-out defaults are the client's built-in ones.
    const fs::path urls = installation / "urls.config";
    // Each listed key is compared with its own default in the section the key names.
    for (const ConfigString& key :
         { config::LOGIN_URL, config::KX_MAIN_URL, config::GAME_VIEW_URL, config::SUGGEST_URL, config::MAIN_PAGE,
           config::LOG_STAT, config::LOG_UNINSTALL_REASON, config::FLASH_TIP, config::VERSION_URL })
        EXPECT_EQ(Value(urls, key.section, key.key), key.defaultValue) << key.key;
    // Written, it would narrow the cache clearing to the update engine's default.
    EXPECT_EQ(Value(urls, "URLS", "resourceurl"), "<absent>");
    // This key is expected as "1" and is not compared with a default.
    EXPECT_EQ(Value(urls, config::SHADOW_WND.section, config::SHADOW_WND.key), "1");
    EXPECT_EQ(Value(installation / "Config.ini", config::PRODUCT_NAME.section, config::PRODUCT_NAME.key),
              config::PRODUCT_NAME.defaultValue);
    const fs::path upgrade = installation / "update/upgrade.ini";
    // The upgrade settings start on channel "a" with no upgrade pending.
    EXPECT_EQ(Value(upgrade, config::UPGRADE_CHANNEL.section, config::UPGRADE_CHANNEL.key), "a");
    EXPECT_EQ(Value(upgrade, config::UPGRADE_NEED.section, config::UPGRADE_NEED.key), "0");

    // Only the uninstall entry runs TLVUninstall; every other entry must run the client by its
    // absolute, quoted path.
    for (const fs::path& entry : home.Entries()) {
        SCOPED_TRACE(entry.string());
        EXPECT_EQ(EntryKey(entry, "Type"), "Application");
        std::string exec = EntryKey(entry, "Exec");
        const char* program = entry.filename() == "Talvane-uninstall.desktop" ? "TLVUninstall" : "Tlvc";
        EXPECT_EQ(exec, "\"" + (installation / program).string() + "\"");
    }
    // The desktop launcher must be executable by its owner.
    EXPECT_TRUE((fs::status(home.Desktop() / "Talvane.desktop").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);

    // Every web shortcut that link.config names lies on the desktop.
    IniText links = ReadIni(installation / "web/link.config");
    // A missing count reads as 0 and fails the check below.
    const int count = std::stoi(links.Get("DESKTOPICON", "number").value_or("0"));
    EXPECT_GE(count, 1);
    for (int i = 0; i < count; ++i) {
        std::string name = links.Get("WEB" + std::to_string(i), "name").value_or("");
        ASSERT_FALSE(name.empty());
        // rfind at position 0 is a prefix test: each shortcut's URL must start with "http".
        EXPECT_EQ(
            ReadIni(home.Desktop() / (name + ".url")).Get("InternetShortcut", "URL").value_or("").rfind("http", 0), 0u)
            << name;
    }
}

// The installer and the removal job must agree on where the user's folders are.
TEST(Installer, AnInstallationInAFolderOfItsOwnIsFoundAndRemovedWhole) {
    // The message queue is bound to this thread because RemovalJob posts its progress through it.
    ScratchHome home;
    platform::MessageQueue::Instance().BindToCurrentThread();
    // The user-dirs file moves the desktop to $HOME/Schreibtisch; the installer and the removal
    // job must both read it.
    ScratchHome::Write(home.ConfigHome() / "user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // Spaces, quotes and a dollar sign in the folder name test the escaping of the Exec line.
    const fs::path installation = home.Root() / "games/my \"talvane\" $1";
    std::string errors;
    ASSERT_EQ(home.Install({ installation.string() }, &errors), 0) << errors;
    ASSERT_TRUE(fs::exists(installation / "Tlvc"));
    ASSERT_TRUE(fs::exists(home.Home() / "Schreibtisch/Talvane.desktop"));
    // The default desktop folder must not even be created.
    ASSERT_FALSE(fs::exists(home.Desktop()));
    // Quotes and dollars in the Exec line are escaped for the desktop's command line.
    EXPECT_EQ(EntryKey(home.Home() / "Schreibtisch/Talvane.desktop", "Exec"),
              "\"" + home.Root().string() + "/games/my \\\\\"talvane\\\\\" \\\\$1/Tlvc\"");

    // Start(0) names no progress target; Join waits for the removal to finish.
    RemovalJob job;
    job.Prepare(installation.string());
    ASSERT_TRUE(job.Start(0));
    job.Join();

    EXPECT_FALSE(fs::exists(installation));
    // Only the installation folder goes; its parent stays.
    EXPECT_TRUE(fs::exists(home.Root() / "games"));
    EXPECT_EQ(uninstalltest::CountEntries(home.Home() / "Schreibtisch"), 0u);
    EXPECT_FALSE(fs::exists(home.Autostart() / "Tlvc.desktop"));
    EXPECT_FALSE(fs::exists(home.Programs() / "Talvane"));
    EXPECT_FALSE(fs::exists(home.Programs() / "Talvane-uninstall.desktop"));
}

TEST(Installer, KeepsSettingsOnReinstallAndRefusesFoldersThatHoldOtherThings) {
    ScratchHome home;
    // An operator's urls.config beside the programs is installed instead of the defaults.
    ScratchHome::Write(home.Bin() / "urls.config", "[URLS]\nloginurl=http://operator.example/login\n");
    // No arguments means the default installation folder.
    ASSERT_EQ(home.Install(), 0);
    const fs::path urls = home.DefaultInstallation() / "urls.config";
    EXPECT_EQ(Value(urls, "URLS", "loginurl"), "http://operator.example/login");

    // A second installation replaces the programs and keeps what the user changed.
    ScratchHome::Write(urls, "[URLS]\nloginurl=http://mine.example/\n");
    ScratchHome::Write(home.DefaultInstallation() / "update/cache.swf", "cached");
    // A small text file replaces the client, so the size check below shows the reinstall brought
    // the real program back.
    fs::remove(home.DefaultInstallation() / "Tlvc");
    ScratchHome::Write(home.DefaultInstallation() / "Tlvc", "old client");
    ASSERT_EQ(home.Install(), 0);
    EXPECT_EQ(Value(urls, "URLS", "loginurl"), "http://mine.example/");
    EXPECT_TRUE(fs::exists(home.DefaultInstallation() / "update/cache.swf"));
    EXPECT_GT(fs::file_size(home.DefaultInstallation() / "Tlvc"), 1000u);

    // The uninstaller deletes its folder whole, so the installer takes none that holds other
    // things, nor one of the user's own folders.
    ScratchHome::Write(home.Root() / "documents/letter.txt", "mine");
    // A folder holding a foreign file, the home, the data home and the desktop must all be
    // refused.
    const fs::path refused[] = { home.Root() / "documents", home.Home(), home.DataHome(), home.Desktop() };
    for (const fs::path& folder : refused) {
        SCOPED_TRACE(folder.string());
        fs::create_directories(folder);
        // The entry count taken before the attempt proves a refused install adds nothing.
        const std::size_t before = uninstalltest::CountEntries(folder);
        std::string errors;
        EXPECT_NE(home.Install({ folder.string() }, &errors), 0);
        EXPECT_FALSE(errors.empty());
        EXPECT_EQ(uninstalltest::CountEntries(folder), before);
        EXPECT_FALSE(fs::exists(folder / "Tlvc"));
    }
}

}  // namespace
