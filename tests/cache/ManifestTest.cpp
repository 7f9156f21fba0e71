/*
 * Tests how manifests become update tasks: the naming rules that turn a listed path and a prefix
 * into a directory, stored name and extension, and the check that keeps stored paths inside the
 * cache. It also checks the XML reading and writing of manifests as ordered attribute lists, and
 * the updater's handling of the FileVersion and Res manifests. In the fixture tests, manifest
 * copies are written under update/ with program.Write before the updater reads them, so each test
 * writes first and then calls LoadLocalVersions or the Add*Entries methods.
 */
#include <filesystem>

#include "cache/Manifest.h"
#include "tests/cache/CacheFixture.h"

namespace fs = std::filesystem;

namespace {

// Each case traces one path. For example, "ui/a.b.png" with prefix "3" splits at the last slash
// into "ui/" and "a.b.png", joins the prefix with an underscore into "3_a.b.png", and takes the
// text after the last dot, "png". An empty prefix adds no underscore, and a name without a dot or
// ending in one has an empty extension.
TEST(UpdateTask, NamingRules) {
    struct Case {
        std::string path, prefix, dir, fileName, storedName, extension;
    } cases[] = {
        { "assets/ui/button.swf", "9f", "assets/ui/", "button.swf", "9f_button.swf", "swf" },
        { "Talvane.swf", "", "", "Talvane.swf", "Talvane.swf", "swf" },
        { "ui/a.b.png", "3", "ui/", "a.b.png", "3_a.b.png", "png" },
        { "sounds/readme", "1", "sounds/", "readme", "1_readme", "" },
        { "maps/", "1", "maps/", "", "1_", "" },
        { "a.", "", "", "a.", "a.", "" },
    };
    for (const auto& c : cases) {
        UpdateTask task = MakeUpdateTask(c.path, c.prefix, "v");
        EXPECT_EQ(task.dir, c.dir) << c.path;
        EXPECT_EQ(task.fileName, c.fileName) << c.path;
        EXPECT_EQ(task.storedName, c.storedName) << c.path;
        EXPECT_EQ(task.extension, c.extension) << c.path;
        EXPECT_EQ(task.state, TASK_PENDING);
        EXPECT_EQ(task.phase, PHASE_MANIFESTS);
        // The stored path is always "update/" plus dir plus stored name, so "maps/" with prefix
        // "1" gives "update/maps/1_".
        EXPECT_EQ(task.StoredPath(), "update/" + c.dir + c.storedName);
    }
}

TEST(UpdateTask, TheUpgradeTaskNamesItsProgramAtTheTopOfTheCache) {
    // The stored name comes from the first argument, not from the URL's file name, and the third
    // argument becomes the task's version.
    auto task = MakeUpgradeTask("1.2.0.0", "http://h/setup.exe", "1.1.6.0");
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->StoredPath(), "update/upgrade_1.2.0.0.exe");
    EXPECT_EQ(task->url, "http://h/setup.exe");
    EXPECT_EQ(task->version, "1.1.6.0");
    EXPECT_EQ(task->phase, PHASE_MANIFESTS);
    EXPECT_EQ(task->kind, TaskKind::Upgrade);
    // The version text comes from the network: it may not lead anywhere else.
    for (const std::string& version :
         { std::string(""), std::string("../../x"), std::string("a/b"), std::string("a\\b"), std::string("1\0x", 3) }) {
        // Every one of these versions yields no task. The std::string(…, 3) form keeps the NUL
        // byte inside the text, where a plain literal would end at it.
        EXPECT_FALSE(MakeUpgradeTask(version, "http://h/setup.exe", "1").has_value()) << version;
    }
    // A digest to check the program against, in the one form the engine compares.
    const std::string digest(64, 'a');
    // A digest is accepted only as exactly 64 lowercase hexadecimal characters: uppercase, 63
    // characters or a non-hex letter each refuse the task. Passing no digest leaves sha256 empty.
    EXPECT_EQ(MakeUpgradeTask("2", "http://h/setup.exe", "1", digest)->sha256, digest);
    EXPECT_EQ(MakeUpgradeTask("2", "http://h/setup.exe", "1")->sha256, "");
    for (const std::string& bad : { std::string(64, 'A'), std::string(63, 'a'), std::string(64, 'g') }) {
        EXPECT_FALSE(MakeUpgradeTask("2", "http://h/setup.exe", "1", bad).has_value()) << bad;
    }
}

// ".." is refused only as a whole component, so "a..b" stays inside, and backslashes count as
// separators. A path rooted by either slash, or carrying a drive letter with or without a slash
// after the colon, is refused.
TEST(UpdateTask, PathsThatWouldLeaveTheCache) {
    struct Case {
        const char* path;
        bool inside;
    } cases[] = {
        { "assets/a.swf", true },   { "a..b/c.swf", true },        { "./a.swf", true },   { "../a.swf", false },
        { "a/../../b.swf", false }, { "a\\..\\..\\b.swf", false }, { "..", false },       { "a/..", false },
        { "/etc/passwd", false },   { "\\system\\a.swf", false },  { "C:/a.swf", false }, { "c:a.swf", false },
    };
    for (const auto& c : cases) EXPECT_EQ(StaysInsideCache(c.path), c.inside) << c.path;
}

// The root's own name is ignored. Only its direct element children become entries, in document
// order, and their children, text and comments are dropped. Values are entity-decoded, may be
// single-quoted and keep their order. An empty value is still present, so Attribute returns a
// pointer to "" rather than null.
TEST(Manifest, EntriesAreTheRootsChildrenWithTheirAttributes) {
    auto entries = ParseManifest(
        "<?xml version=\"1.0\"?><any><x name=\"a&amp;b.swf\" md5=\"\" version='1'><nested name=\"n\"/></x>text"
        "<!-- comment --><y/></any>");
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2u);
    const ManifestEntry& first = (*entries)[0];
    EXPECT_EQ(first.attributes, (std::vector<std::pair<std::string, std::string>> {
                                    { "name", "a&b.swf" }, { "md5", "" }, { "version", "1" } }));
    ASSERT_NE(first.Attribute("md5"), nullptr);
    EXPECT_EQ(*first.Attribute("md5"), "");
    EXPECT_EQ(first.Attribute("other"), nullptr);
    EXPECT_TRUE((*entries)[1].attributes.empty());
    // An empty root gives an empty list, not nothing, unlike the inputs refused below.
    EXPECT_EQ(ParseManifest("<files/>")->size(), 0u);
}

// The third entry holds quotes, an ampersand, angle brackets, a newline, a NUL, a byte-order mark
// and a multi-byte character; the length 14 keeps the NUL. The test requires FormatManifest's
// output to read back into identical attribute lists.
TEST(Manifest, AFormattedManifestReadsBackAsItsEntries) {
    const std::vector<ManifestEntry> entries {
        { { { "name", "a.swf" }, { "md5", "" }, { "version", "1" } } },
        { {} },
        { { { "name", std::string("q\"'&<>\n\0\xEF\xBB\xBF\xE4\xB8\xAD", 14) }, { "version", "\xEF\xBF\xBF" } } },
    };
    auto read = ParseManifest(FormatManifest(entries));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ((*read)[i].attributes, entries[i].attributes) << i;
}

TEST(Manifest, TextThatIsNotAManifestGivesNothing) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        { "empty", "" },
        { "broken", "<files><file name=\"a.swf\"" },
        { "no root element", "<?xml version=\"1.0\"?>" },
        { "binary", std::string("\x00\xff\xfe junk", 8) },
        { "nested too deeply", test::DeepManifest() },
        { "too large", "<files>" + std::string(MANIFEST_LIMITS.maxBytes, ' ') + "</files>" },
    };
    // The too-large case pads with exactly MANIFEST_LIMITS.maxBytes spaces, so the tags push it
    // past the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ParseManifest(c.text).has_value());
    }
}

using ManifestTest = test::CacheFixture;

// Manifest tasks hang off the resource root, and SetResourceUrl replaces that root.
// FileVersion.xml is stored at the top of the cache, while Res.xml keeps its config/simplified/
// directories. Manifest tasks carry an empty version.
TEST_F(ManifestTest, ManifestTasksComeFromTheResourceRoot) {
    auto defaults = updater.MakeManifestTasks();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].url, "http://www.talvane.example/220_9/config/FileVersion.xml");
    EXPECT_EQ(defaults[0].StoredPath(), "update/FileVersion.xml");
    EXPECT_EQ(defaults[1].url, "http://www.talvane.example/220_9/config/simplified/Res.xml");
    EXPECT_EQ(defaults[1].StoredPath(), "update/config/simplified/Res.xml");

    SetResourceUrl("http://127.0.0.1:9/r/");
    auto configured = updater.MakeManifestTasks();
    EXPECT_EQ(configured[0].url, "http://127.0.0.1:9/r/config/FileVersion.xml");
    EXPECT_EQ(configured[0].version, "");
    EXPECT_EQ(configured[1].url, "http://127.0.0.1:9/r/config/simplified/Res.xml");
}

TEST_F(ManifestTest, EntriesBecomeTasksByTheNamingRules) {
    SetResourceUrl("http://h/r/");
    // Of the thirteen FileVersion entries, only four are queued. These lack a name or an md5, or
    // escape the cache through their name or prefix, and sounds/readme and maps/ are not queued
    // either. An empty md5 stores "plain.swf" without a prefix, and Talvane.swf and the loader are
    // stored unprefixed despite md5 "9f".
    program.Write("update/FileVersion.xml", test::Manifest({
                                                R"(name="assets/ui/a.png" md5="9f" version="3")",
                                                R"(name="Talvane.swf" md5="9f" version="1")",
                                                R"(name="assets/loader_new_simplified.swf" md5="77" version="1")",
                                                R"(name="plain.swf" md5="" version="1")",
                                                R"(name="sounds/readme" md5="1" version="1")",
                                                R"(name="maps/" md5="1" version="1")",
                                                R"(name="noversion.swf" md5="1")",
                                                R"(name="nomd5.swf" version="1")",
                                                R"(md5="1" version="1")",
                                                R"(name="../escape.swf" md5="1" version="1")",
                                                R"(name="deep.swf" md5="../../x" version="1")",
                                                R"(name="/abs.swf" md5="1" version="1")",
                                                R"(name="C:\win.swf" md5="1" version="1")",
                                            }));
    // Res entries use their version as the prefix, but their URL keeps the unprefixed name, unlike
    // FileVersion entries. Nested elements, a missing version, a name leaving the cache, and a
    // version of "../.." are skipped.
    program.Write("update/config/simplified/Res.xml",
                  "<anything><x name=\"ui/a.png\" version=\"3\"><nested name=\"n.png\" version=\"1\"/></x>"
                  "<y name=\"ui/b.jpg\" version=\"\" other=\"1\"/><z name=\"noversion.png\"/>"
                  "<w name=\"ui/../../up.png\" version=\"1\"/><v name=\"ui/c.png\" version=\"../..\"/></anything>");
    updater.AddFileVersionEntries("FileVersion.xml");
    updater.AddResEntries("config/simplified/Res.xml");

    struct Expected {
        std::string stored, url;
        int phase;
    } expected[] = {
        { "update/assets/ui/9f_a.png", "http://h/r/assets/ui/9f_a.png", 1 },
        { "update/Talvane.swf", "http://h/r/Talvane.swf", 1 },
        { "update/assets/loader_new_simplified.swf", "http://h/r/assets/loader_new_simplified.swf", 1 },
        { "update/plain.swf", "http://h/r/plain.swf", 1 },
        { "update/ui/3_a.png", "http://h/r/ui/a.png", 2 },
        { "update/ui/b.jpg", "http://h/r/ui/b.jpg", 2 },  // an empty version is no prefix
    };
    ASSERT_EQ(updater.TaskCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(updater.Task(i).StoredPath(), expected[i].stored) << i;
        EXPECT_EQ(updater.Task(i).url, expected[i].url) << i;
        EXPECT_EQ(updater.Task(i).phase, expected[i].phase) << i;
        EXPECT_EQ(updater.Task(i).state, TASK_PENDING) << i;
    }
    // TotalCount covers all six tasks, while FileVersionCount covers only the four from
    // FileVersion.xml.
    EXPECT_EQ(updater.TotalCount(), 6);
    EXPECT_EQ(updater.FileVersionCount(), 4);
}

// The decision rule against the previous run's versions and the files in the cache.
TEST_F(ManifestTest, OnlyChangedOrMissingFilesAreFetched) {
    // This first copy stands for the previous run and is loaded before the new copy replaces it.
    program.Write("update/FileVersion.xml", test::Manifest({
                                                R"(name="same.swf" md5="a1" version="1")",
                                                R"(name="deleted.swf" md5="a2" version="1")",
                                                R"(name="Talvane.swf" md5="a3" version="1.0")",
                                                R"(name="older.swf" md5="a4" version="2")",
                                            }));
    program.Write(
        "update/config/simplified/Res.xml",
        test::Manifest({ R"(name="Talvane.swf" version="1.0")", R"(version="5")", R"(name="r.png" version="1")" }));
    updater.LoadLocalVersions();
    // Names from both manifests merge into one map. Talvane.swf is listed in both, so four
    // FileVersion names plus r.png give five.
    EXPECT_EQ(updater.LocalVersions().size(), 5u);  // the Res entry without a name does not stop the loading
    EXPECT_EQ(updater.LocalVersions().at("Talvane.swf"), "1.0");

    // Files already cached under their stored names take part in the decision below.
    program.Write("update/a1_same.swf", "cached");
    program.Write("update/Talvane.swf", "cached");
    program.Write("update/a4_older.swf", "cached");
    program.Write("update/a5_new.swf", "cached");
    program.Write("update/FileVersion.xml", test::Manifest({
                                                R"(name="same.swf" md5="a1" version="1")",        // current
                                                R"(name="deleted.swf" md5="a2" version="1")",     // file gone
                                                R"(name="Talvane.swf" md5="a3" version="1.00")",  // text differs
                                                R"(name="older.swf" md5="a4" version="1")",       // lower: differs too
                                                R"(name="new.swf" md5="a5" version="1")",         // new, file there
                                                R"(name="new2.swf" md5="a6" version="1")",        // new, no file
                                            }));
    updater.AddFileVersionEntries("FileVersion.xml");
    std::vector<std::string> fetched;
    for (const auto& task : updater.Tasks()) fetched.push_back(task.storedName);
    // Versions are compared as text, so "1.0" against "1.00" and "2" against "1" both refetch. An
    // unchanged version whose file is gone refetches. A new name whose file is already cached is
    // skipped, and a new name without one is fetched.
    EXPECT_EQ(fetched, (std::vector<std::string> { "a2_deleted.swf", "Talvane.swf", "a4_older.swf", "a6_new2.swf" }));
}

TEST_F(ManifestTest, BrokenOrMissingManifestsAddNothing) {
    // Each unreadable text in turn must leave both the task list and the local versions untouched.
    for (const std::string& text : { std::string(""), std::string("<files><file name=\"a.swf\""),
                                     std::string("\x00\xff\xfe junk", 8), std::string("<?xml version=\"1.0\"?>") }) {
        program.Write("update/FileVersion.xml", text);
        updater.AddFileVersionEntries("FileVersion.xml");
        updater.LoadLocalVersions();
    }
    // A Res path that does not exist also adds nothing.
    updater.AddResEntries("config/simplified/missing.xml");
    EXPECT_EQ(updater.TaskCount(), 0u);
    EXPECT_TRUE(updater.LocalVersions().empty());
    EXPECT_EQ(updater.TotalCount(), 0);
}

TEST_F(ManifestTest, AStoredCopyThatIsRefusedCountsAsAbsent) {
    // A copy that ParseManifest refuses counts as absent. Res.xml still loads, and FileVersion
    // entries queue nothing.
    program.Write("update/FileVersion.xml", test::DeepManifest());
    program.Write("update/config/simplified/Res.xml", test::Manifest({ R"(name="r.png" version="1")" }));
    updater.LoadLocalVersions();
    EXPECT_EQ(updater.LocalVersions(), (std::map<std::string, std::string> { { "r.png", "1" } }));
    updater.AddFileVersionEntries("FileVersion.xml");
    EXPECT_EQ(updater.TaskCount(), 0u);
}

TEST_F(ManifestTest, LocalVersionsOnlyGrow) {
    program.Write("update/FileVersion.xml", test::Manifest({ R"(name="a.swf" md5="1" version="1")" }));
    updater.LoadLocalVersions();
    program.Write("update/FileVersion.xml", test::Manifest({ R"(name="b.swf" md5="1" version="2")" }));
    program.Write("update/config/simplified/Res.xml", test::Manifest({ R"(name="b.swf" version="3")" }));
    updater.LoadLocalVersions();
    // The second load adds b.swf without removing a.swf. Where both manifests name b.swf, the Res
    // value "3" replaces FileVersion's "2".
    EXPECT_EQ(updater.LocalVersions(), (std::map<std::string, std::string> { { "a.swf", "1" }, { "b.swf", "3" } }));
}

}  // namespace
