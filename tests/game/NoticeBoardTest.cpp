/*
 * Feeds NoticeBoard parsed replies and checks the table it keeps, the ticker's place that
 * ShowNextNotice walks, and the address RequestUrl builds from the table. The table reads out in
 * ascending mid order, as every expected list of entries shows. ParseNoticeColor and
 * NoticeLinkColor are checked on their own, and one test pairs a board with GameFrameSchedule on
 * virtual timers. NoticeServiceTest binds a ServerComm's notice handler to a board, fetches from
 * the operator simulator, and pumps the message queue until no request is outstanding.
 */
#include "game/NoticeBoard.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/GameFrameSchedule.h"
#include "net/HttpInternals.h"
#include "net/ServerComm.h"
#include "platform/MessageQueue.h"
#include "tests/game/VirtualTimers.h"
#include "tests/support/OperatorSimulator.h"
#include "tests/support/TempDir.h"

// The pushed-notice table, its ticker and its request, and the whole road of a reply from the
// notice service through ServerComm.

namespace {

using namespace std::chrono_literals;

// A text that does not parse is reported as a test failure showing the text and the reader's
// errors, and the value is returned anyway.
Json::Value Parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text << errors;
    return value;
}

// The table as "mid:message" entries in mid order.
std::vector<std::string> Entries(const NoticeBoard& board) {
    std::vector<std::string> entries;
    for (const auto& [mid, notice] : board.Notices()) entries.push_back(std::to_string(mid) + ":" + notice.message);
    return entries;
}

// Every case starts from the same two notices. Only an array holding at least one usable notice
// replaces the table, and OnNoticeData returns whether it did. A usable mid is a whole JSON number
// within 32-bit signed range: a string, a boolean or 2147483648 is left out, while -2147483648 and
// 6.0 are kept. A mid repeated within one reply keeps its last element.
TEST(NoticeBoardTest, ArrayWithNoticesReplacesTheTableAnythingElseKeepsIt) {
    const std::string first = R"([{"mid":5,"msg":"b"},{"mid":3,"msg":"a"}])";
    struct Case {
        const char* name;
        std::string reply;
        bool replaced;
        std::vector<std::string> entries;
    };
    const std::vector<Case> cases = {
        { "a new array replaces every notice", R"([{"mid":9,"msg":"c"}])", true, { "9:c" } },
        { "an empty array keeps them", "[]", false, { "3:a", "5:b" } },
        { "the service's error object keeps them", R"({"ERROR":"no data"})", false, { "3:a", "5:b" } },
        { "an object shaped like a notice keeps them", R"({"mid":9,"msg":"c"})", false, { "3:a", "5:b" } },
        { "a number keeps them", "17", false, { "3:a", "5:b" } },
        { "null keeps them", "null", false, { "3:a", "5:b" } },
        { "an array of no notice objects keeps them", R"([1,"x",null,[{"mid":9}]])", false, { "3:a", "5:b" } },
        { "the same mid later in one reply wins",
          R"([{"mid":4,"msg":"old"},{"mid":4,"msg":"new"}])",
          true,
          { "4:new" } },
        { "elements without a usable mid are left out",
          R"([{"msg":"none"},{"mid":"7","msg":"text"},{"mid":2147483648,"msg":"big"},{"mid":true},)"
          R"({"mid":8,"msg":"kept"},{"mid":-2147483648,"msg":"least"},{"mid":6.0,"msg":"whole"}])",
          true,
          { "-2147483648:least", "6:whole", "8:kept" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBoard board;
        ASSERT_TRUE(board.OnNoticeData(Parse(first)));
        EXPECT_EQ(board.OnNoticeData(Parse(c.reply)), c.replaced);
        EXPECT_EQ(Entries(board), c.entries);
    }
}

// Each expected PushNotice lists message, link, color, ctime and mid in that order. A link is kept
// only with an http or https scheme (letter case aside) followed by more. The time is cut toward
// zero and held at the int64 ends. Each byte that starts no valid UTF-8 sequence becomes U+FFFD,
// so \xFF, \xC0 and \x80 give three; the cut-short E4 B8 gives two.
TEST(NoticeBoardTest, FieldsAreReadAsTheServiceWritesThemAndHostileOnesAreTamed) {
    struct Case {
        const char* name;
        std::string element;  // one notice with mid 1
        PushNotice expected;
    };
    // One byte under the bound, so the next three-byte character cannot fit and is dropped whole.
    const std::string longText(NoticeBoard::MAX_MESSAGE_BYTES - 1, 'x');
    const std::vector<Case> cases = {
        { "every field",
          R"({"mid":1,"msg":"维护通知","murl":"http://www.talvane.example/n?id=1","color":"ff0000","ctime":1700000000})",
          { "维护通知", "http://www.talvane.example/n?id=1", 0xFF0000, 1700000000, 1 } },
        { "missing fields are empty and 0", R"({"mid":1})", { "", "", 0, 0, 1 } },
        { "fields of the wrong kind are empty and 0",
          R"({"mid":1,"msg":5,"murl":[],"color":255,"ctime":"17"})",
          { "", "", 0, 0, 1 } },
        { "an https link in capitals is a link",
          R"({"mid":1,"murl":"HTTPS://x.example/"})",
          { "", "HTTPS://x.example/", 0, 0, 1 } },
        { "a script link is dropped", R"j({"mid":1,"msg":"m","murl":"javascript:alert(1)"})j", { "m", "", 0, 0, 1 } },
        { "a file link is dropped", R"({"mid":1,"murl":"file:///etc/passwd"})", { "", "", 0, 0, 1 } },
        { "a bare path is dropped", R"({"mid":1,"murl":"/usr/bin/xterm"})", { "", "", 0, 0, 1 } },
        { "a scheme alone is dropped", R"({"mid":1,"murl":"http://"})", { "", "", 0, 0, 1 } },
        { "a fractional time is cut", R"({"mid":1,"ctime":1500.75})", { "", "", 0, 1500, 1 } },
        { "a negative time", R"({"mid":1,"ctime":-20})", { "", "", 0, -20, 1 } },
        { "a time past 64 bits holds at the end",
          R"({"mid":1,"ctime":1e300})",
          { "", "", 0, std::numeric_limits<std::int64_t>::max(), 1 } },
        { "a time below 64 bits holds at the end",
          R"({"mid":1,"ctime":-1e300})",
          { "", "", 0, std::numeric_limits<std::int64_t>::min(), 1 } },
        { "an unsigned time past int64",
          R"({"mid":1,"ctime":18446744073709551615})",
          { "", "", 0, std::numeric_limits<std::int64_t>::max(), 1 } },
        { "bytes that are no UTF-8 become replacement characters",
          "{\"mid\":1,\"msg\":\"a\xFF\xC0\x80z\"}",
          { "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz", "", 0, 0, 1 } },
        { "a character cut short at the end",
          "{\"mid\":1,\"msg\":\"ab\xE4\xB8\"}",
          { "ab\xEF\xBF\xBD\xEF\xBF\xBD", "", 0, 0, 1 } },
        { "a long message ends before the character that passes the bound",
          "{\"mid\":1,\"msg\":\"" + longText + "中文\"}",
          { longText, "", 0, 0, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBoard board;
        ASSERT_TRUE(board.OnNoticeData(Parse("[" + c.element + "]")));
        ASSERT_EQ(board.Notices().size(), 1u);
        const PushNotice& notice = board.Notices().begin()->second;
        EXPECT_EQ(notice.message, c.expected.message);
        EXPECT_EQ(notice.link, c.expected.link);
        EXPECT_EQ(notice.color, c.expected.color);
        EXPECT_EQ(notice.ctime, c.expected.ctime);
        EXPECT_EQ(notice.mid, c.expected.mid);
    }
}

// The reply lists mids 5000 down to 1. The table holds MAX_NOTICES entries and its largest mid is
// 5000, so reading stops after the first elements in reply order rather than keeping the smallest
// mids.
TEST(NoticeBoardTest, OnlyTheFirstNoticesOfAHugeReplyAreRead) {
    Json::Value reply(Json::arrayValue);
    for (int mid = 0; mid < 5000; ++mid) {
        Json::Value notice(Json::objectValue);
        notice["mid"] = 5000 - mid;
        reply.append(notice);
    }
    NoticeBoard board;
    ASSERT_TRUE(board.OnNoticeData(reply));
    EXPECT_EQ(board.Notices().size(), NoticeBoard::MAX_NOTICES);
    EXPECT_EQ(board.Notices().rbegin()->first, 5000);
}

// Leading blanks and a 0x prefix are skipped, and hex digits are read up to the first other
// character ("12g4" gives 0x12). No digits, a '#', a bare "0x" or a minus sign give 0. Too many
// digits hold at 0xFFFFFFFF ("123456789" has nine). NoticeLinkColor turns 0 into grey 0x6E6E6E and
// passes every other colour through.
TEST(NoticeBoardTest, ColourTextIsHexadecimalAndZeroDrawsInTheDefaultGrey) {
    struct Case {
        const char* text;
        std::uint32_t color;
    };
    const std::vector<Case> cases = {
        { "ff0000", 0xFF0000 },
        { "FF8800", 0xFF8800 },
        { "0x1a2B3c", 0x1A2B3C },
        { "  12", 0x12 },
        { "12g4", 0x12 },
        { "0", 0 },
        { "", 0 },
        { "zz", 0 },
        { "#ff0000", 0 },
        { "0x", 0 },
        { "-5", 0 },
        { "ffffffff", 0xFFFFFFFF },
        { "123456789", 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseNoticeColor(c.text), c.color);
    }
    EXPECT_EQ(NoticeLinkColor(0), 0x6E6E6Eu);
    EXPECT_EQ(NoticeLinkColor(0xFF0000), 0xFF0000u);
}

// An empty board shows nothing. The ticker then walks the mids upward and wraps to the smallest,
// and its place is kept by mid, so negative and zero mids are visited like any others.
TEST(NoticeBoardTest, TickerGoesThroughTheNoticesInMidOrderAndRestartsAfterAReplacement) {
    struct Case {
        const char* name;
        std::string reply;
        std::vector<int> shown;
    };
    const std::vector<Case> cases = {
        { "3, 5, 9, then 3 again", R"([{"mid":9},{"mid":3},{"mid":5}])", { 3, 5, 9, 3, 5 } },
        { "one notice over and over", R"([{"mid":4}])", { 4, 4, 4 } },
        // 0 is an identifier like any other: the ticker does not take it for "from the start".
        { "mids below and at zero", R"([{"mid":7},{"mid":0},{"mid":-4}])", { -4, 0, 7, -4, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBoard board;
        EXPECT_FALSE(board.ShowNextNotice().has_value());
        ASSERT_TRUE(board.OnNoticeData(Parse(c.reply)));
        std::vector<int> shown;
        for (std::size_t i = 0; i < c.shown.size(); ++i) shown.push_back(board.ShowNextNotice().value().mid);
        EXPECT_EQ(shown, c.shown);
    }

    // After 3 and 5 have been shown, an empty reply replaces nothing, so 9 comes next. A real
    // replacement then starts again from 3 even though 9 was the last one shown.
    NoticeBoard board;
    ASSERT_TRUE(board.OnNoticeData(Parse(R"([{"mid":3},{"mid":5},{"mid":9}])")));
    board.ShowNextNotice();
    board.ShowNextNotice();
    EXPECT_FALSE(board.OnNoticeData(Parse("[]")));
    EXPECT_EQ(board.ShowNextNotice()->mid, 9) << "an empty reply keeps the ticker's place";
    board.ShowNextNotice();
    ASSERT_TRUE(board.OnNoticeData(Parse(R"([{"mid":3},{"mid":5},{"mid":9}])")));
    EXPECT_EQ(board.ShowNextNotice()->mid, 3) << "a replacement starts again from the smallest mid";
}

// The timeline is the ctime of the smallest mid, kept to its low 32 bits and read as signed.
// 4294967301 is 2^32 + 5 and gives 5; 2147483648 gives -2147483648; an empty board gives 0.
TEST(NoticeBoardTest, RequestCarriesTheTimeOfTheSmallestMidAsASigned32BitNumber) {
    struct Case {
        const char* name;
        std::string reply;  // empty: no reply yet
        const char* url;
    };
    const std::vector<Case> cases = {
        { "no notices yet", "", "http://svc.example/mc_msg?timeline=0" },
        { "smallest mid, not the first element", R"([{"mid":9,"ctime":100},{"mid":3,"ctime":200}])",
          "http://svc.example/mc_msg?timeline=200" },
        { "low 32 bits of a larger time", R"([{"mid":1,"ctime":4294967301}])", "http://svc.example/mc_msg?timeline=5" },
        { "past 2^31 reads negative", R"([{"mid":1,"ctime":2147483648}])",
          "http://svc.example/mc_msg?timeline=-2147483648" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeBoard board;
        if (!c.reply.empty()) {
            ASSERT_TRUE(board.OnNoticeData(Parse(c.reply)));
        }
        EXPECT_EQ(board.RequestUrl("http://svc.example/mc_msg"), c.url);
    }
}

// Text that is not JSON, and 100000 unclosed brackets, are both rejected and leave the table
// empty. Only a parsed array fills it.
TEST(NoticeBoardTest, PageTextIsParsedBeforeItIsTaken) {
    NoticeBoard board;
    EXPECT_FALSE(board.OnNoticeText("not json"));
    EXPECT_FALSE(board.OnNoticeText(std::string(100000, '[')));
    EXPECT_TRUE(board.Notices().empty());
    EXPECT_TRUE(board.OnNoticeText(R"([{"mid":2,"msg":"from the page"}])"));
    EXPECT_EQ(Entries(board), (std::vector<std::string> { "2:from the page" }));
}

// The game window's ticker on a virtual clock: its timers as the schedule keeps them, each
// notice step as the window takes it.
TEST(NoticeBoardTest, TickerShowsANoticeEveryTwentySecondsTheFirstAfterTenAndTheIconEvenWithoutNotices) {
    // The callback asks the schedule what each timer means and takes only SHOW_NEXT_NOTICE steps.
    // With 75000 ms on the virtual clock these come at 10000, 30000, 50000 and 70000. The icon
    // counts as shown at every such step, even when the board has nothing to show.
    for (bool withNotices : { true, false }) {
        SCOPED_TRACE(withNotices ? "notices 3, 5, 9" : "no notices");
        gametest::VirtualTimers timers;
        GameFrameSchedule schedule(timers);
        NoticeBoard board;
        if (withNotices) {
            ASSERT_TRUE(board.OnNoticeData(Parse(R"([{"mid":5},{"mid":9},{"mid":3}])")));
        }
        bool iconShown = false;
        std::vector<std::pair<std::uint64_t, int>> shown;
        schedule.Start();
        timers.RunUntil(75000, [&](std::uint32_t id) {
            if (schedule.OnTimer(id) != GameFrameSchedule::Action::SHOW_NEXT_NOTICE) return;
            if (auto notice = board.ShowNextNotice()) shown.emplace_back(timers.Now(), notice->mid);
            iconShown = true;
        });
        EXPECT_TRUE(iconShown);
        if (withNotices) {
            EXPECT_EQ(shown, (std::vector<std::pair<std::uint64_t, int>> {
                                 { 10000, 3 }, { 30000, 5 }, { 50000, 9 }, { 70000, 3 } }));
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

// The queue is bound to the test thread before any request, so Fetch's pumping runs the request's
// completion here. The handler counts each reply that reaches it and hands it to the board.
class NoticeServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MessageQueue::Instance().BindToCurrentThread();
        m_comm->BindNoticeHandler([this](const Json::Value& reply) {
            ++m_replies;
            m_board.OnNoticeData(reply);
        });
    }

    // Sends the board's request and waits until its result has been handled. The number of
    // replies that reached the board.
    int Fetch() {
        // Counting from the value before the request tells replies that reached the handler apart
        // from failures, which are handled without calling it.
        const int before = m_replies;
        EXPECT_TRUE(RequestNotices(m_comm, m_board.RequestUrl(m_server.BaseUrl() + "mc_msg")));
        // Waits until no request is owned any more, so the request's result, reply or failure, has
        // been fully handled before the count is read.
        EXPECT_TRUE(platform::MessageQueue::Instance().PumpUntil([] { return OwnedRequestsForTesting() == 0; }, 10s));
        return m_replies - before;
    }

    test::TempDir m_dir;
    // Uses m_dir's path, so m_dir must stay declared above m_server for it to be built first.
    test::OperatorSimulator m_server { m_dir.Path() };
    std::shared_ptr<ServerComm> m_comm = std::make_shared<ServerComm>();
    NoticeBoard m_board;
    int m_replies { 0 };
};

// The first fetch fills the table. Each keeping step first rearms the simulator with notice 99, so
// a fault has a body to cut. The error object and the empty list reach the board but keep the
// table; a non-JSON body, a 500 and a cut-off reply never reach it. A final list with mid 9
// replaces everything.
TEST_F(NoticeServiceTest, RepliesOverHttpFillAndKeepTheTable) {
    using Fault = test::OperatorSimulator::Fault;
    const std::vector<std::string> first = { "3:第一条", "5:second" };

    m_server.SetNotices({ { 5, "second", "http://www.talvane.example/b", "00ff00", 1700000500 },
                          { 3, "第一条", "http://www.talvane.example/a", "ff0000", 1700000300 } });
    EXPECT_EQ(Fetch(), 1);
    EXPECT_EQ(Entries(m_board), first);
    EXPECT_EQ(m_board.Notices().at(3).color, 0xFF0000u);
    EXPECT_EQ(m_board.Notices().at(5).link, "http://www.talvane.example/b");

    struct Step {
        const char* name;
        std::function<void()> script;
        int replies;  // that reached the board
    };
    const std::vector<Step> keeping = {
        { "the service's error object", [&] { m_server.SetNoticeError("busy"); }, 1 },
        { "an empty list", [&] { m_server.SetNotices({}); }, 1 },
        { "a body that is no JSON", [&] { m_server.SetNoticeBody("<html>oops</html>"); }, 0 },
        { "a failing service", [&] { m_server.SetFault(test::OperatorSimulator::NOTICE_PATH, Fault::ServerError); },
          0 },
        { "a reply cut off", [&] { m_server.SetFault(test::OperatorSimulator::NOTICE_PATH, Fault::CutOff); }, 0 },
    };
    for (const Step& step : keeping) {
        SCOPED_TRACE(step.name);
        m_server.SetFault(test::OperatorSimulator::NOTICE_PATH, Fault::None);
        m_server.SetNotices({ { 99, "unseen", "", "", 1 } });  // a body for the faults to cut
        step.script();
        EXPECT_EQ(Fetch(), step.replies);
        EXPECT_EQ(Entries(m_board), first);
    }

    m_server.SetFault(test::OperatorSimulator::NOTICE_PATH, Fault::None);
    m_server.SetNotices({ { 9, "new", "", "", 1700000900 } });
    EXPECT_EQ(Fetch(), 1);
    EXPECT_EQ(Entries(m_board), (std::vector<std::string> { "9:new" }));

    // Each request carried the time of the smallest mid the board held when it was sent.
    std::vector<std::string> queries;
    for (const auto& request : m_server.Requests()) queries.push_back(request.query);
    // Seven requests: the first, the five keeping steps and the last. All but the first carry
    // 1700000300, the ctime of mid 3, because the table still held 3 and 5 when each was sent.
    // Only after the last reply does the board hold mid 9, whose time the next request would
    // carry.
    ASSERT_EQ(queries.size(), 7u);
    EXPECT_EQ(queries.front(), "timeline=0");
    for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(queries[i], "timeline=1700000300") << i;
    EXPECT_EQ(queries.back(), "timeline=1700000300");
    EXPECT_EQ(m_board.RequestUrl("u"), "u?timeline=1700000900");
}

}  // namespace
