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

// Feeds the queue from a script, a fake window or redirected standard input, and reads it back
// through the same calls whatever the source.
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { beginRun(run); }

  // Reads until the source ends, so it also gets script keys, which never count as waiting and
  // which takeAllWaiting would miss. Use it only with a source that ends, since nothing else stops
  // the loop; the ending event itself is consumed.
  std::vector<Key> takeAll() {
    std::vector<Key> keys;
    for (KeyEvent event = waitKey(run); event.outcome == KeyOutcome::Pressed; event = waitKey(run)) {
      keys.push_back(event.key);
    }
    return keys;
  }

  // Declared before the run so that it is destroyed after it, because startKeyboard ties the run
  // to this object's address.
  FakePresenter presenter;
  RunState run;
};

TEST_F(Keyboard, ScriptPressesOneKeyAtATimeThenEnds) {
  startKeyboard(run, KeySource::Script, {charKey('1'), charKey(13)}, &presenter);
  EXPECT_FALSE(keyWaiting(run));
  EXPECT_FALSE(peekKey(run).has_value());
  EXPECT_EQ(waitKey(run).key, charKey('1'));
  // Each waitKey presents the display once, even when the source has ended, while keyWaiting and
  // peekKey do not. The four calls in this test therefore make four presents.
  EXPECT_EQ(presenter.presents, 1);
  EXPECT_EQ(waitKey(run).key, charKey(13));
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
  EXPECT_EQ(presenter.presents, 4);
}

TEST_F(Keyboard, ScriptIgnoresWindowKeysButNotItsClosing) {
  // The window's x is dropped because keys come from the script, but the close event still ends
  // the input before the script's own key is pressed.
  presenter.events = {keyEvent(charKey('x')), closedEvent()};
  startKeyboard(run, KeySource::Script, {charKey('1')}, &presenter);
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
}

TEST_F(Keyboard, WindowKeysWaitInTheQueue) {
  presenter.events = {keyEvent(charKey('a')), keyEvent(extKey(ExtKey::Left))};
  startKeyboard(run, KeySource::Window, {}, &presenter);
  EXPECT_TRUE(keyWaiting(run));
  EXPECT_EQ(peekKey(run), charKey('a'));
  EXPECT_EQ(waitKey(run).key, charKey('a'));
  EXPECT_EQ(waitKey(run).key, extKey(ExtKey::Left));
  EXPECT_FALSE(keyWaiting(run));
  presenter.events = {keyEvent(charKey('b')), closedEvent()};
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);  // closing wins over waiting keys
  EXPECT_FALSE(keyWaiting(run));
}

TEST_F(Keyboard, CtrlBreakDropsTheKeysTypedBeforeIt) {
  presenter.events = {keyEvent(charKey('a')), keyEvent(charKey('b')),
                      keyEvent(extKey(ExtKey::CtrlBreak)), keyEvent(charKey('c'))};
  startKeyboard(run, KeySource::Window, {}, &presenter);
  EXPECT_EQ(takeAllWaiting(run), (std::vector<Key>{extKey(ExtKey::CtrlBreak), charKey('c')}));

  startKeyboard(run, KeySource::Script, {charKey('z')}, nullptr);
  // The Ctrl-C is dropped because it was queued before the Ctrl-Break. The z survives because it
  // is still in the script and has not been pressed.
  queueBreakKey(run, charKey(kCtrlCCode));
  queueBreakKey(run, extKey(ExtKey::CtrlBreak));
  EXPECT_EQ(takeAll(), (std::vector<Key>{extKey(ExtKey::CtrlBreak), charKey('z')}));
}

TEST_F(Keyboard, SigintBecomesACtrlCKeyAheadOfTheScript) {
  startKeyboard(run, KeySource::Script, {charKey('1')}, nullptr);
  // This must come before the raises, since the default action of SIGINT would end the test
  // process. Two signals must give two keys, not one.
  takeOverBreakChecking();
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_TRUE(keyWaiting(run));
  EXPECT_EQ(takeAll(), (std::vector<Key>{charKey(3), charKey(3), charKey('1')}));
  restoreBreakChecking();
}

TEST_F(Keyboard, DiscardDropsWaitingKeysNotTheUnpressedScript) {
  presenter.events = {keyEvent(charKey('a'))};
  startKeyboard(run, KeySource::Window, {}, &presenter);
  // The a is still with the presenter at this point, so discarding has to fetch pending window
  // events as well as empty the queue.
  discardKeys(run);
  EXPECT_FALSE(keyWaiting(run));

  startKeyboard(run, KeySource::Script, {charKey('1')}, nullptr);
  queueBreakKey(run, charKey(kCtrlCCode));
  discardKeys(run);
  EXPECT_EQ(takeAll(), (std::vector<Key>{charKey('1')}));
}

TEST_F(Keyboard, BeepAndNoSource) {
  startKeyboard(run, KeySource::None, {}, &presenter);
  // Sound goes through the presenter even when no keys come from it.
  beep(run);
  EXPECT_EQ(presenter.beeps, 1);
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
  startKeyboard(run, KeySource::Window, {}, nullptr);
  beep(run);  // no presenter: nothing to sound, nothing to fail
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
}

TEST_F(Keyboard, StandardInputBytesAreWaitingKeys) {
  // Bytes become key codes unchanged, so 0xE9 stays a single key and is not read as UTF-8, as it
  // would be in a key script. Only line ends are translated, with CR LF as one Enter.
  RedirectedInput input("a\r\nb\rc\n\nd\x03\x1b\xe9\r");
  startKeyboard(run, KeySource::Stdin, {}, &presenter);
  EXPECT_TRUE(keyWaiting(run));
  EXPECT_EQ(takeAllWaiting(run),
            (std::vector<Key>{charKey('a'), charKey(13), charKey('b'), charKey(13), charKey('c'),
                              charKey(13), charKey(13), charKey('d'), charKey(3), charKey(27),
                              charKey(0xE9), charKey(13)}));
  // Standard input that runs out is reported apart from a script or window that ends, and asking
  // again gives the same answer.
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::InputEnded);
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::InputEnded);
}

TEST_F(Keyboard, CarriageReturnAndLineFeedSplitAcrossReads) {
  // More than one read's worth, with the CR LF pair straddling the boundary.
  std::string bytes(4095, '1');
  // The CR is byte 4096 and the LF byte 4097. The padding has to change if the size of one read
  // does, or the pair no longer falls across two reads.
  bytes += "\r\n2\n";
  RedirectedInput input(bytes);
  startKeyboard(run, KeySource::Stdin, {}, nullptr);
  std::vector<Key> keys = takeAllWaiting(run);
  // The three extra keys are Enter, 2 and Enter. Forgetting the CR between reads would turn the LF
  // into an Enter of its own and make it four.
  ASSERT_EQ(keys.size(), 4095u + 3u);
  EXPECT_EQ(keys[4095], charKey(13));
  EXPECT_EQ(keys[4096], charKey('2'));
  EXPECT_EQ(keys[4097], charKey(13));
}

TEST_F(Keyboard, StandardInputEndsWhenTheWindowCloses) {
  RedirectedInput input("", RedirectedInput::KeepOpen::Yes);  // a pipe that never ends
  presenter.events = {closedEvent()};
  startKeyboard(run, KeySource::Stdin, {}, &presenter);
  // The write end stays open, so end of file cannot be what stops the wait; the outcome must be
  // the one for a closed window, not InputEnded.
  EXPECT_EQ(waitKey(run).outcome, KeyOutcome::SourceEnded);
}

}  // namespace
