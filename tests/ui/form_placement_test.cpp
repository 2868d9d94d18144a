// The stored placement values: their written order and form, the reading rules and fallbacks,
// and the fit of a stored rectangle to the screens there are now.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "placement/FormPlacement.h"
#include "memory_placement_store.h"

namespace tirview::ui {

// Readable failures: "{10, 20, 300, 400}".
void PrintTo(const Edges& e, std::ostream* os) {
  *os << '{' << e.left << ", " << e.top << ", " << e.right << ", " << e.bottom << '}';
}

namespace {

using testing::MemoryStore;
using testing::StoreLog;

// The qualified value names in the tests carry this size, as in "NormPos(1280x800)", so changing
// it here means changing those names too.
const QSize kPrimary(1280, 800);
// A stored "PixelsPerInch" that is readable and differs from this rejects the whole placement.
constexpr int kDensity = 96;
// The window's frame now: what unreadable numbers of "NormPos" fall back to.
const Edges kCurrent{50, 60, 250, 160};

using Values = std::vector<std::pair<const char*, const char*>>;

// The values go straight into the log's map, so a case can hold text that WritePlacement would not
// produce. Each call builds its own log and store, and nothing passes from one case to the next.
std::optional<FormPlacement> Read(const Values& values) {
  auto log = std::make_shared<StoreLog>();
  for (const auto& [name, value] : values) log->values[QString::fromUtf8(name)] = value;
  MemoryStore store(log);
  return ReadPlacement(store, kPrimary, kDensity, kCurrent);
}

// An edge that cannot be read is expected to come from kCurrent, so `normal` may mix stored and
// current numbers.
struct ReadCase {
  const char* what;
  Values stored;
  std::optional<Edges> normal;  // nothing: the stored placement must not apply
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as ReadCase. Without it a failing case is printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

// The class adds nothing to the parameter. It exists because TEST_P and the three instantiations
// below must name the same suite.
class ReadPlacementTest : public ::testing::TestWithParam<ReadCase> {};

// Presence is compared first, and by an ASSERT, because the later dereference of `c.normal` is
// valid only when both sides hold a value. For a rejected placement the test ends after that
// comparison.
TEST_P(ReadPlacementTest, AppliesOnlyWhatTheRulesAllow) {
  const ReadCase& c = GetParam();
  const std::optional<FormPlacement> read = Read(c.stored);
  ASSERT_EQ(read.has_value(), c.normal.has_value());
  if (read) {
    EXPECT_EQ(read->normal, *c.normal);
  }
}

// These cases settle which name is used and when a rectangle counts. The name with the current
// screen size is tried before the plain one, and a blank value is passed over. Left must be
// smaller than right: "300,20,300,400" has no width and is refused. Reading does not clip to the
// screen, so "-8,-8,1288,808" comes back unchanged. "MinMaxPos" alone is enough for a placement,
// with kCurrent as its rectangle.
INSTANTIATE_TEST_SUITE_P(
    Positions, ReadPlacementTest,
    ::testing::Values(
        ReadCase{"nothing stored", {}, std::nullopt},
        ReadCase{"plain value", {{"NormPos", "10,20,300,400"}}, Edges{10, 20, 300, 400}},
        ReadCase{"qualified wins over plain",
                 {{"NormPos(1280x800)", "1,2,30,40"}, {"NormPos", "10,20,300,400"}},
                 Edges{1, 2, 30, 40}},
        ReadCase{"another screen size's value is not this one's",
                 {{"NormPos(1024x768)", "1,2,30,40"}, {"NormPos", "10,20,300,400"}},
                 Edges{10, 20, 300, 400}},
        ReadCase{
            "only another screen size's value", {{"NormPos(1024x768)", "1,2,30,40"}}, std::nullopt},
        ReadCase{"empty qualified value counts as missing",
                 {{"NormPos(1280x800)", " "}, {"NormPos", "10,20,300,400"}},
                 Edges{10, 20, 300, 400}},
        ReadCase{"left equal to right", {{"NormPos", "300,20,300,400"}}, std::nullopt},
        ReadCase{"left beyond right", {{"NormPos", "400,20,300,400"}}, std::nullopt},
        ReadCase{
            "only MinMaxPos: the window's own rectangle", {{"MinMaxPos", "-1,-1,-1,-1"}}, kCurrent},
        ReadCase{"both present",
                 {{"MinMaxPos", "0,0,0,0"}, {"NormPos", "-8,-8,1288,808"}},
                 Edges{-8, -8, 1288, 808}}));

// Each number falls back by itself to the same edge of kCurrent. In
// "99999999999,20,300,-99999999999" the first and last exceed int, which gives 50, 20, 300, 160. A
// run of spaces and commas is one separator, so ",," leaves no empty number between. The left and
// right check comes after the fallback: "x,20,40,400" becomes left 50 with right 40 and is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Garbage, ReadPlacementTest,
    ::testing::Values(
        ReadCase{
            "spaces and commas mixed", {{"NormPos", " 10 ,20  30,,40 "}}, Edges{10, 20, 30, 40}},
        ReadCase{"missing numbers", {{"NormPos", "10,20"}}, Edges{10, 20, 250, 160}},
        ReadCase{"text instead of numbers", {{"NormPos", "a,b,c,d"}}, kCurrent},
        ReadCase{"beyond int",
                 {{"NormPos", "99999999999,20,300,-99999999999"}},
                 Edges{50, 20, 300, 160}},
        ReadCase{"fractions and hexadecimal",
                 {{"NormPos", "10.5,0x10,300,400"}},
                 Edges{50, 60, 300, 400}},
        ReadCase{"digits glued to text", {{"NormPos", "10px,20,300,400"}}, Edges{50, 20, 300, 400}},
        ReadCase{
            "extra numbers ignored", {{"NormPos", "10,20,300,400,5,6"}}, Edges{10, 20, 300, 400}},
        ReadCase{"fallback left beyond stored right", {{"NormPos", "x,20,40,400"}}, std::nullopt},
        ReadCase{"garbage MinMaxPos still a position", {{"MinMaxPos", "junk"}}, kCurrent}));

// A readable wrong value and an unreadable one are treated differently. Version -1 or density 120
// rejects the placement, while "new" or "high" lets it apply.
INSTANTIATE_TEST_SUITE_P(
    VersionAndDensity, ReadPlacementTest,
    ::testing::Values(ReadCase{"negative version",
                               {{"FormVersion", "-1"}, {"NormPos", "10,20,300,400"}},
                               std::nullopt},
                      ReadCase{"later version",
                               {{"FormVersion", "3"}, {"NormPos", "10,20,300,400"}},
                               Edges{10, 20, 300, 400}},
                      ReadCase{"unreadable version counts as 0",
                               {{"FormVersion", "new"}, {"NormPos", "10,20,300,400"}},
                               Edges{10, 20, 300, 400}},
                      ReadCase{"another density",
                               {{"PixelsPerInch", "120"}, {"NormPos", "10,20,300,400"}},
                               std::nullopt},
                      ReadCase{"same density",
                               {{"PixelsPerInch", "96"}, {"NormPos", "10,20,300,400"}},
                               Edges{10, 20, 300, 400}},
                      ReadCase{"unreadable density counts as equal",
                               {{"PixelsPerInch", "high"}, {"NormPos", "10,20,300,400"}},
                               Edges{10, 20, 300, 400}}));

// The four numbers of "MinMaxPos" are the x and y of min_pos, then the x and y of max_pos, and
// they follow the same separator rule as "NormPos".
TEST(ReadPlacementValues, ShowStateFlagsAndMinMaxPositionsAreRead) {
  const auto read = Read({{"Flags", "2"},
                          {"ShowCmd", "2"},
                          {"MinMaxPos(1280x800)", "-1 -1 , -8 -8"},
                          {"NormPos", "10,20,300,400"}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->flags, kRestoreToMaximized);
  EXPECT_EQ(read->show_cmd, 2);
  EXPECT_EQ(read->min_pos, QPoint(-1, -1));
  EXPECT_EQ(read->max_pos, QPoint(-8, -8));
}

// "NormPos" is present in every read here because without a position no placement would be
// returned at all. Its "1,2,3,4" is small but valid, since left 1 is below right 3.
TEST(ReadPlacementValues, MissingOrUnreadableShowStateAndFlagsFallBack) {
  for (const char* garbage : {"", "x", "99999999999"}) {
    SCOPED_TRACE(garbage);
    const auto read = Read({{"Flags", garbage}, {"ShowCmd", garbage}, {"NormPos", "1,2,3,4"}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->flags, 0);
    // The garbage cases check the state that results, not the number kept in show_cmd. Only the
    // missing value below is held to kShowNormal exactly.
    EXPECT_EQ(ShowStateOf(read->show_cmd), ShowState::Normal);
  }
  const auto missing = Read({{"NormPos", "1,2,3,4"}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->show_cmd, kShowNormal);
}

// Only 3 gives Maximized, and only 2, 6 and 7 give Minimized. Every other number in the table,
// including 0, negatives and INT_MAX, gives Normal, so a strange stored value still yields a
// usable window.
TEST(ShowStateOfTest, MapsEveryStoredValue) {
  const std::vector<std::pair<int, ShowState>> table = {
      {1, ShowState::Normal},      {5, ShowState::Normal},    {9, ShowState::Normal},
      {2, ShowState::Minimized},   {6, ShowState::Minimized}, {7, ShowState::Minimized},
      {3, ShowState::Maximized},   {0, ShowState::Normal},    {4, ShowState::Normal},
      {8, ShowState::Normal},      {10, ShowState::Normal},   {-3, ShowState::Normal},
      {INT_MAX, ShowState::Normal}};
  for (const auto& [cmd, state] : table) EXPECT_EQ(ShowStateOf(cmd), state) << cmd;
}

// The comparison is of a sequence, so a changed order fails as well as a changed value. Both
// position values are written twice with the same text, first under the name with the screen size,
// then under the plain name that other screen sizes fall back to.
TEST(WritePlacementTest, WritesEveryValueInOrderThenCommitsOnce) {
  auto log = std::make_shared<StoreLog>();
  MemoryStore store(log);
  FormPlacement p;
  p.flags = kRestoreToMaximized;
  p.show_cmd = kShowMinimized;
  // Differs from kDensity on purpose of the check: the number written is the placement's own, 120.
  p.pixels_per_inch = 120;
  p.min_pos = QPoint(-1, -1);
  p.max_pos = QPoint(-8, -9);
  p.normal = Edges{-4, 10, 654, 375};
  WritePlacement(store, p, kPrimary, false);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FormVersion", "0"},
      {"Flags", "2"},
      {"ShowCmd", "2"},
      {"PixelsPerInch", "120"},
      {"MinMaxPos(1280x800)", "-1,-1,-8,-9"},
      {"MinMaxPos", "-1,-1,-8,-9"},
      {"NormPos(1280x800)", "-4,10,654,375"},
      {"NormPos", "-4,10,654,375"},
      {"Visible", "0"}};
  EXPECT_EQ(log->Writes(), expected);
  EXPECT_EQ(log->commits, 1);

  // Cleared so that the last entry checked below comes from the second call. The ASSERT before
  // `back()` matters, as calling it on an empty vector is undefined.
  log->writes.clear();
  WritePlacement(store, p, kPrimary, true);
  ASSERT_FALSE(log->writes.empty());
  EXPECT_EQ(log->Writes().back(), std::make_pair(std::string("Visible"), std::string("1")));
}

// Writing and reading share one store. The density is left at its default, so the read at 96 also
// shows that a default placement is accepted at that density.
TEST(WritePlacementTest, WhatIsWrittenReadsBackTheSame) {
  auto log = std::make_shared<StoreLog>();
  MemoryStore store(log);
  FormPlacement p;
  p.show_cmd = kShowMaximized;
  p.max_pos = QPoint(0, 0);
  p.normal = Edges{100, 120, 500, 420};
  WritePlacement(store, p, kPrimary, true);
  const auto read = ReadPlacement(store, kPrimary, 96, kCurrent);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->show_cmd, kShowMaximized);
  EXPECT_EQ(read->max_pos, QPoint(0, 0));
  EXPECT_EQ(read->normal, p.normal);
}

// The failure of the store's commit has to reach the caller as an exception; std::runtime_error or
// a type derived from it passes.
TEST(WritePlacementTest, AFailingCommitIsReported) {
  auto log = std::make_shared<StoreLog>();
  log->fail_commit = true;
  MemoryStore store(log);
  EXPECT_THROW(WritePlacement(store, FormPlacement{}, kPrimary, false), std::runtime_error);
}

// Two screens side by side: 1280 x 800 with a task bar of 40 at the bottom, then 1024 x 768.
const QList<ScreenArea> kScreens = {{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760)},
                                    {QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 768)}};

// `stored` holds edges while `frame` holds a position and a size. Right and bottom are exclusive:
// {100, 120, 500, 420} is 400 x 300 at (100, 120).
struct FitCase {
  const char* what;
  Edges stored;
  std::optional<QRect> frame;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

class FitToScreensTest : public ::testing::TestWithParam<FitCase> {};

// The optionals are compared whole, so an empty result matches only a case that expects
// std::nullopt.
TEST_P(FitToScreensTest, KeepsTheWindowWhereItCanBeReached) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FitToScreens(c.stored, kScreens), c.frame);
}

// A window with enough showing keeps its place, even across two screens. With too little showing
// it is centred at its own size: {-592, 732, 62, 1097} shows 760 - 732 = 28 rows above the task
// bar and moves to x (1280 - 654) / 2 = 313, y 197. Touching is not showing, as the second screen
// ends at 1280 + 1024 = 2304. An oversized side is cut to the available area and the other side
// kept. For the widest ints, right minus left does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitToScreensTest,
    ::testing::Values(
        FitCase{"inside the first screen", {100, 120, 500, 420}, QRect(100, 120, 400, 300)},
        FitCase{"on the second screen", {1400, 100, 1800, 400}, QRect(1400, 100, 400, 300)},
        FitCase{"across both screens", {1000, 100, 1600, 400}, QRect(1000, 100, 600, 300)},
        FitCase{"partly off the left edge", {-300, 10, 100, 310}, QRect(-300, 10, 400, 300)},
        FitCase{"only a corner of 62 x 28 showing", {-592, 732, 62, 1097}, QRect(313, 197, 654, 365)},
        FitCase{"only its title bar showing", {100, 740, 500, 1040}, QRect(440, 230, 400, 300)},
        FitCase{"left of every screen", {-500, 0, -100, 300}, std::nullopt},
        FitCase{"right of every screen", {2400, 0, 2800, 300}, std::nullopt},
        FitCase{"below the shorter screen", {1400, 780, 1800, 1000}, std::nullopt},
        FitCase{"touching an edge only", {2304, 0, 2704, 300}, std::nullopt},
        FitCase{"no height", {10, 50, 300, 50}, std::nullopt},
        FitCase{"upside down", {10, 400, 300, 50}, std::nullopt},
        FitCase{"larger than the first screen", {-10, -10, 1990, 990}, QRect(0, 0, 1280, 760)},
        FitCase{"only too wide", {10, 50, 1410, 300}, QRect(0, 50, 1280, 250)},
        FitCase{
            "only too tall on the second screen", {1300, -50, 1700, 900}, QRect(1300, 0, 400, 768)},
        FitCase{"the widest ints", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, QRect(0, 0, 1280, 760)}));

// A first start on a screen of 1280 x 800 device pixels with a task bar of 40 at the bottom, at
// each scale: the 654 x 365 window (in the scale's pixels) centred in what the scale leaves.
struct StartCase {
  double scale;
  QRect frame;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << "scale " << c.scale; }

class CentredFrameTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(CentredFrameTest, FitsTheScreenAtEveryScale) {
  const StartCase& c = GetParam();
  // The casts drop the fraction. At scale 1.5 the area is 853 x 506, so the frame starts at (853 -
  // 654) / 2 = 99 and (506 - 365) / 2 = 70, both rounded down. At scale 2 it is 640 x 380, and the
  // width of 654 is cut to 640.
  const QRect available(0, 0, static_cast<int>(1280 / c.scale), static_cast<int>(760 / c.scale));
  const QRect frame = CentredFrame(QSize(654, 365), available);
  EXPECT_EQ(frame, c.frame);
  // Holds the table to the rule as well: an expected frame that left the screen would fail here.
  EXPECT_TRUE(available.contains(frame));
}

INSTANTIATE_TEST_SUITE_P(Scales, CentredFrameTest,
                         ::testing::Values(StartCase{1.0, QRect(313, 197, 654, 365)},
                                           StartCase{1.5, QRect(99, 70, 654, 365)},
                                           StartCase{2.0, QRect(0, 7, 640, 365)}));

TEST(CentredFrame, ASmallerScreenIsFilledWhole) {
  EXPECT_EQ(CentredFrame(QSize(654, 365), QRect(10, 20, 600, 300)), QRect(10, 20, 600, 300));
}

// The area's origin is added after centring: 1280 + (1024 - 100) / 2 = 1742 and 30 + (738 - 50) /
// 2 = 374.
TEST(CentredFrame, CentresInAnOffsetArea) {
  EXPECT_EQ(CentredFrame(QSize(100, 50), QRect(1280, 30, 1024, 738)), QRect(1742, 374, 100, 50));
}

// An empty screen list gives no frame even for a valid rectangle.
TEST(FitToScreensNoScreen, NothingFitsWhereThereIsNoScreen) {
  EXPECT_EQ(FitToScreens({0, 0, 100, 100}, {}), std::nullopt);
}

}  // namespace
}  // namespace tirview::ui
