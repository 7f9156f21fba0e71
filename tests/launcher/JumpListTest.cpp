/*
 * Checks the desktop entry that lists the client's tasks: where it lands under XDG_DATA_HOME, its
 * exact text, that DeleteJumpList removes it and tolerates a missing file, and that a path the
 * entry cannot hold writes nothing. The fixture points the executable path into a fresh temporary
 * directory for each test and clears it in TearDown. One test reads the entry back with ParseEntry
 * and runs each Exec through /bin/sh after ShellLine. The client there is a small script that
 * records its $0, argument count and first argument.
 */
#include "launcher/JumpList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "launcher/RelayRequest.h"
#include "platform/ExecutablePath.h"
#include "platform/Process.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Group name to key to value, as a desktop-entry reader sees the text (values not unescaped).
using EntryGroups = std::map<std::string, std::map<std::string, std::string>>;

// Groups start at "[name]" lines; blank and '#' lines are skipped, and keys before any header land
// under the empty group name. Only the first '=' splits, so "Exec=a=b" gives key "Exec" and value
// "a=b".
EntryGroups ParseEntry(const std::string& text) {
    EntryGroups groups;
    std::istringstream lines(text);
    std::string line;
    std::string group;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            EXPECT_FALSE(groups.contains(group)) << "group twice: " << group;
            // Creates the group even if no key follows, so the duplicate check still sees an empty
            // group.
            groups[group];
            continue;
        }
        const std::size_t equals = line.find('=');
        EXPECT_NE(equals, std::string::npos) << line;
        // The bad line has already failed the test; skipping it lets parsing go on.
        if (equals == std::string::npos) continue;
        groups[group][line.substr(0, equals)] = line.substr(equals + 1);
    }
    return groups;
}

// An Exec value as the desktop runs it: string escapes undone, "%%" made "%", then split into
// arguments by the shell's rules for double quotes, which the entry's quoting follows.
std::string ShellLine(const std::string& exec) {
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') ++i;
        unescaped += exec[i];
    }
    std::string line;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        // "100%%" becomes "100%". Splitting into arguments is left to /bin/sh, which callers hand
        // this line with "-c".
        if (unescaped[i] == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') ++i;
        line += unescaped[i];
    }
    return line;
}

class JumpListTest : public ::testing::Test {
protected:
    void SetUp() override { platform::OverrideExecutablePath((m_dir / "talvane/Tlvc").string()); }
    void TearDown() override { platform::OverrideExecutablePath(""); }

    test::TempDir m_dir;
    // Declared after m_dir so the directory exists when this initializer uses it; the entry then
    // goes to m_dir/data/applications.
    test::ScopedVariable m_data { "XDG_DATA_HOME", (m_dir / "data").string() };
};

TEST_F(JumpListTest, TheEntryCarriesOneActionPerTaskAndGoesWithDelete) {
    const fs::path entry = m_dir / "data/applications/bf.tlvc.desktop";
    EXPECT_EQ(JumpListPath(), entry.string());
    ASSERT_TRUE(BuildJumpList());
    const std::string install = (m_dir / "talvane").string();
    // AccountInfo and ModifyPwd carry no Icon line, and the Actions list ends with ';'.
    EXPECT_EQ(m_dir.Read("data/applications/bf.tlvc.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Version=1.0\n"
              "Name=Talvane微端\n"
              "Exec=\"" +
                  install +
                  "/Tlvc\"\n"
                  "Icon=" +
                  install +
                  "/skin/default/app_icon_128.png\n"
                  "StartupWMClass=bf.tlvc\n"
                  "NoDisplay=true\n"
                  "Actions=kx;AccountInfo;ModifyPwd;SwitchAccount;\n"
                  "\n"
                  "[Desktop Action kx]\n"
                  "Name=大神直播\n"
                  "Exec=\"" +
                  install +
                  "/Tlvc\" \"#kx#\"\n"
                  "Icon=" +
                  install +
                  "/skin/default/kx.png\n"
                  "\n"
                  "[Desktop Action AccountInfo]\n"
                  "Name=账号详情\n"
                  "Exec=\"" +
                  install +
                  "/Tlvc\" \"#AccountInfo#\"\n"
                  "\n"
                  "[Desktop Action ModifyPwd]\n"
                  "Name=修改密码\n"
                  "Exec=\"" +
                  install +
                  "/Tlvc\" \"#ModifyPwd#\"\n"
                  "\n"
                  "[Desktop Action SwitchAccount]\n"
                  "Name=切换账号\n"
                  "Exec=\"" +
                  install +
                  "/Tlvc\" \"#SwitchAccount#\"\n"
                  "Icon=" +
                  install + "/skin/default/switch.png\n");

    DeleteJumpList();
    EXPECT_FALSE(fs::exists(entry));
    // The second call finds no file; the applications folder itself stays.
    DeleteJumpList();  // nothing there: nothing happens
    EXPECT_TRUE(fs::is_directory(entry.parent_path()));
}

// Each action starts the client with its marker as its one argument, and that argument, handed
// to a running client, names the task's request; also from a folder whose name holds characters
// the entry must quote or escape.
TEST_F(JumpListTest, EveryActionStartsTheClientWithItsMarker) {
    // Space, double quote, $, backquote, %, backslash and # each need quoting or escaping. If one
    // leaks, the shell expands $HOME or runs `id`, and the recorded $0 no longer equals the client
    // path.
    const fs::path folder = m_dir / "in st\"all $HOME `id` 100% a\\b #x";
    const fs::path client = m_dir.Write(folder.lexically_relative(m_dir.Path()).string() + "/Tlvc",
                                        "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" \"$1\" > \"$RECORD\"\n");
    // The script must be executable for the shell's exec to run it.
    fs::permissions(client, fs::perms::owner_all, fs::perm_options::replace);

    const EntryGroups groups = ParseEntry(JumpListEntryText(client.string(), folder.string() + "/"));
    const RelayCode codes[] = { RELAY_PLATFORM, RELAY_ACCOUNT_INFO, RELAY_MODIFY_PASSWORD, RELAY_SWITCH_ACCOUNT };
    // codes is indexed in step with JUMP_TASKS, so a size mismatch stops the test before indexing.
    ASSERT_EQ(std::size(JUMP_TASKS), std::size(codes));
    for (std::size_t i = 0; i < std::size(JUMP_TASKS); ++i) {
        const JumpTask& task = JUMP_TASKS[i];
        SCOPED_TRACE(task.action);
        const auto group = groups.find(std::string("Desktop Action ") + task.action);
        ASSERT_NE(group, groups.end());
        EXPECT_EQ(group->second.at("Name"), task.title);
        EXPECT_EQ(group->second.count("Icon"), task.icon ? 1u : 0u);

        const fs::path record = m_dir / ("record-" + std::string(task.action));
        // "exec" replaces the shell with the client, so $0 is the path as the shell unquoted it.
        // RECORD reaches the script through its environment.
        const int pid = platform::StartProcess("/bin/sh", { "-c", "exec " + ShellLine(group->second.at("Exec")) },
                                               { { "RECORD", record.string() } });
        ASSERT_GT(pid, 0);
        EXPECT_EQ(platform::WaitForProcess(pid), 0);
        EXPECT_EQ(m_dir.Read(record.filename().string()), client.string() + "\n1\n" + task.arguments + "\n");
        // A running client receives the command line as path, space, marker.
        EXPECT_EQ(RelayCodeFor(client.string() + " " + task.arguments), codes[i]);
    }

    // The entry itself starts the client with no argument.
    const fs::path record = m_dir / "record-entry";
    const int pid =
        platform::StartProcess("/bin/sh", { "-c", "exec " + ShellLine(groups.at("Desktop Entry").at("Exec")) },
                               { { "RECORD", record.string() } });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::WaitForProcess(pid), 0);
    // "0" arguments and an empty $1 line.
    EXPECT_EQ(m_dir.Read("record-entry"), client.string() + "\n0\n\n");
}

TEST_F(JumpListTest, APathAnEntryCannotCarryWritesNothing) {
    ASSERT_TRUE(BuildJumpList());
    const std::string before = m_dir.Read("data/applications/bf.tlvc.desktop");
    // A line break in the install path makes JumpListEntryText return "" and BuildJumpList fail.
    // The file from the first build stays byte for byte as it was.
    platform::OverrideExecutablePath((m_dir / "line\nbreak/Tlvc").string());
    EXPECT_EQ(JumpListEntryText((m_dir / "line\nbreak/Tlvc").string(), (m_dir / "line\nbreak/").string()), "");
    EXPECT_FALSE(BuildJumpList());
    EXPECT_EQ(m_dir.Read("data/applications/bf.tlvc.desktop"), before);
}

}  // namespace
