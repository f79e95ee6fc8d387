// The keyboard queue: where keys come from, what counts as waiting, and breaks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/run.h"
#include "keyboard_fakes.h"
#include "platform/console.h"
#include "services/keyboard.h"
#include "services/presenter.h"

using namespace velquarin;

namespace {

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { beginRun(); }
  void TearDown() override { startKeyboard(KeySource::None, {}, nullptr); }
  FakePresenter presenter;
};

std::vector<Key> takeAll() {
  std::vector<Key> keys;
  for (KeyEvent event = waitKey(); event.outcome == KeyOutcome::Pressed; event = waitKey()) {
    keys.push_back(event.key);
  }
  return keys;
}

TEST_F(Keyboard, ScriptPressesOneKeyAtATimeThenEnds) {
  startKeyboard(KeySource::Script, {charKey('1'), charKey(13)}, &presenter);
  EXPECT_FALSE(keyWaiting());
  EXPECT_FALSE(peekKey().has_value());
  EXPECT_EQ(waitKey().key, charKey('1'));
  EXPECT_EQ(presenter.presents, 1);
  EXPECT_EQ(waitKey().key, charKey(13));
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
  EXPECT_EQ(presenter.presents, 4);
}

TEST_F(Keyboard, ScriptIgnoresWindowKeysButNotItsClosing) {
  presenter.events = {keyEvent(charKey('x')), closedEvent()};
  startKeyboard(KeySource::Script, {charKey('1')}, &presenter);
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
}

TEST_F(Keyboard, WindowKeysWaitInTheQueue) {
  presenter.events = {keyEvent(charKey('a')), keyEvent(extKey(ExtKey::Left))};
  startKeyboard(KeySource::Window, {}, &presenter);
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(peekKey(), charKey('a'));
  EXPECT_EQ(waitKey().key, charKey('a'));
  EXPECT_EQ(waitKey().key, extKey(ExtKey::Left));
  EXPECT_FALSE(keyWaiting());
  presenter.events = {keyEvent(charKey('b')), closedEvent()};
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);  // closing wins over waiting keys
  EXPECT_FALSE(keyWaiting());
}

TEST_F(Keyboard, CtrlBreakDropsTheKeysTypedBeforeIt) {
  presenter.events = {keyEvent(charKey('a')), keyEvent(charKey('b')),
                      keyEvent(extKey(ExtKey::CtrlBreak)), keyEvent(charKey('c'))};
  startKeyboard(KeySource::Window, {}, &presenter);
  EXPECT_EQ(takeAllWaiting(), (std::vector<Key>{extKey(ExtKey::CtrlBreak), charKey('c')}));

  startKeyboard(KeySource::Script, {charKey('z')}, nullptr);
  queueBreakKey(charKey(kCtrlCCode));
  queueBreakKey(extKey(ExtKey::CtrlBreak));
  EXPECT_EQ(takeAll(), (std::vector<Key>{extKey(ExtKey::CtrlBreak), charKey('z')}));
}

TEST_F(Keyboard, SigintBecomesACtrlCKeyAheadOfTheScript) {
  startKeyboard(KeySource::Script, {charKey('1')}, nullptr);
  takeOverBreakChecking();
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(takeAll(), (std::vector<Key>{charKey(3), charKey(3), charKey('1')}));
  restoreBreakChecking();
}

TEST_F(Keyboard, DiscardDropsWaitingKeysNotTheUnpressedScript) {
  presenter.events = {keyEvent(charKey('a'))};
  startKeyboard(KeySource::Window, {}, &presenter);
  discardKeys();
  EXPECT_FALSE(keyWaiting());

  startKeyboard(KeySource::Script, {charKey('1')}, nullptr);
  queueBreakKey(charKey(kCtrlCCode));
  discardKeys();
  EXPECT_EQ(takeAll(), (std::vector<Key>{charKey('1')}));
}

TEST_F(Keyboard, BeepAndNoSource) {
  startKeyboard(KeySource::None, {}, &presenter);
  beep();
  EXPECT_EQ(presenter.beeps, 1);
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
  startKeyboard(KeySource::Window, {}, nullptr);
  beep();  // no presenter: nothing to sound, nothing to fail
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
}

TEST_F(Keyboard, StandardInputBytesAreWaitingKeys) {
  RedirectedInput input("a\r\nb\rc\n\nd\x03\x1b\xe9\r");
  startKeyboard(KeySource::Stdin, {}, &presenter);
  EXPECT_TRUE(keyWaiting());
  EXPECT_EQ(takeAllWaiting(),
            (std::vector<Key>{charKey('a'), charKey(13), charKey('b'), charKey(13), charKey('c'),
                              charKey(13), charKey(13), charKey('d'), charKey(3), charKey(27),
                              charKey(0xE9), charKey(13)}));
  EXPECT_EQ(waitKey().outcome, KeyOutcome::InputEnded);
  EXPECT_EQ(waitKey().outcome, KeyOutcome::InputEnded);
}

TEST_F(Keyboard, CarriageReturnAndLineFeedSplitAcrossReads) {
  // More than one read's worth, with the CR LF pair straddling the boundary.
  std::string bytes(4095, '1');
  bytes += "\r\n2\n";
  RedirectedInput input(bytes);
  startKeyboard(KeySource::Stdin, {}, nullptr);
  std::vector<Key> keys = takeAllWaiting();
  ASSERT_EQ(keys.size(), 4095u + 3u);
  EXPECT_EQ(keys[4095], charKey(13));
  EXPECT_EQ(keys[4096], charKey('2'));
  EXPECT_EQ(keys[4097], charKey(13));
}

TEST_F(Keyboard, StandardInputEndsWhenTheWindowCloses) {
  RedirectedInput input("", RedirectedInput::KeepOpen::Yes);  // a pipe that never ends
  presenter.events = {closedEvent()};
  startKeyboard(KeySource::Stdin, {}, &presenter);
  EXPECT_EQ(waitKey().outcome, KeyOutcome::SourceEnded);
}

}  // namespace
