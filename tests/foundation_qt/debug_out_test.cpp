/*
 * Tests DebugOut through a TDebugCapture that records each piece, checking that line breaks become
 * CR LF and that long text is cut into pieces for a given width. It then watches the default hook
 * through a replaced Qt message handler and checks that SetDebugOutHook hands back the hook it
 * replaces.
 */
#include "foundation/qt/debug_out.h"
#include "foundation_qt/debug_capture_fixture.h"
#include "foundation_qt/qt_print_fixture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <climits>

namespace tessel {
namespace {

struct TWrapCase {
  const char* Message;
  int Width;
  QStringList Pieces;
};

TEST(DebugOut, NormalisesLineBreaksAndWraps) {
  // INT_MAX leaves only the line-break rewrite to check; a width of zero or less cuts after every
  // character.
  const TWrapCase cases[] = {
      {"a\nb", INT_MAX, {"a\r\nb"}},
      {"a\r\nb\rc\n\nd", INT_MAX, {"a\r\nb\r\nc\r\n\r\nd"}},
      {"", INT_MAX, {""}},
      {"aaa bbb ccc", 7, {"aaa", "bbb ccc"}},
      {"aaa bbb ccc", 8, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 11, {"aaa bbb ccc"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab   cd", 4, {"ab", " cd"}},
      {"ab\ncd ef", 6, {"ab", "cd ef"}},
      {"abc de\nfg hi", 8, {"abc", "de\r\nfg hi"}},
      {"abc\ndefghijkl", 8, {"abc\r\ndefg", "hijkl"}},
      {"abc", 0, {"a", "b", "c"}},
      {"abc", -5, {"a", "b", "c"}},
  };
  for (const TWrapCase& c : cases) {
    // A fresh capture per case, so pieces never carry over and the earlier hook is back when the
    // iteration ends.
    test::TDebugCapture debug;
    DebugOut(c.Message, c.Width);
    EXPECT_EQ(debug.Pieces, c.Pieces) << c.Message << " width " << c.Width;
  }
}

struct TLogged {
  QString Category;
  QString Message;
};
// Collect is a plain function, so it reaches the test's list through this pointer; it stays null
// outside the tests.
QList<TLogged>* Logged = nullptr;

void Collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
  if (Logged) Logged->append({QString::fromUtf8(context.category), message});
}

TEST(DebugOut, DefaultHookIsQuietUnlessTheCategoryIsOn) {
  QList<TLogged> logged;
  Logged = &logged;
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  // An empty hook makes DebugOut use its default one.
  SetDebugOutHook({});
  DebugOut("unasked");
  qInstallMessageHandler(previous);
  Logged = nullptr;
  EXPECT_TRUE(logged.isEmpty());
}

TEST(DebugOut, DefaultHookWritesLinesUnderItsLoggingCategory) {
  QList<TLogged> logged;
  Logged = &logged;
  const QtMessageHandler previous = qInstallMessageHandler(Collect);
  SetDebugOutHook({});
  EnableDebugOutput();
  // The default hook logs each line of the message as its own message.
  DebugOut("first\nsecond");
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous);
  Logged = nullptr;
  ASSERT_EQ(logged.size(), 2);
  EXPECT_EQ(logged[0].Category, QString("tessel.debug"));
  EXPECT_EQ(logged[0].Message, QString("first"));
  EXPECT_EQ(logged[1].Message, QString("second"));
}

TEST(DebugOut, ReplacedHookReceivesAndHandsBack) {
  QStringList seen;
  TDebugOutHook previous = SetDebugOutHook([&seen](const QString& text) { seen.append(text); });
  DebugOut("one");
  TDebugOutHook mine = SetDebugOutHook(previous);
  DebugOut("two");
  EXPECT_EQ(seen, QStringList{"one"});
  ASSERT_TRUE(mine);
  mine("direct");
  EXPECT_EQ(seen, (QStringList{"one", "direct"}));
}

}  // namespace
}  // namespace tessel
