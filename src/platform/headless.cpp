// The headless presenter, for scripts and tests: nothing on view, no waiting,
// no sound. Keys come from the key script or standard input instead.
#include "platform/presenters.h"

namespace velquarin {

namespace {

class HeadlessPresenter final : public Presenter {
 public:
  void present(const Display&) override {}
  std::optional<PresenterEvent> poll(int) override { return std::nullopt; }
  void beep() override {}
};

}  // namespace

std::unique_ptr<Presenter> makeHeadlessPresenter() { return std::make_unique<HeadlessPresenter>(); }

}  // namespace velquarin
