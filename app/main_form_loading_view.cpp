// The live loading view of the main window: room for the display with its
// border while a screen plays, and the normal view back when it stops.
#include <QScreen>

#include "app/loading_fit.h"
#include "app/loading_view.h"
#include "app/main_form.h"
#include "app/picture_view.h"
#include "app/sound_player.h"

namespace tessel {

void TMainForm::ShowLoading(std::span<const uint8_t> screen) {
  if (!vLoadingView) vLoadingView = std::make_unique<TLoadingView>(*SCR, [this] { return Player.PlayedUs(); });
  const QScreen* monitor = this->screen();
  // A maximised or full-screen window has no room to grow into.
  const bool fixed = monitor == nullptr || isMaximized() || isFullScreen();
  const QSize work = fixed ? QSize(0, 0) : monitor->availableGeometry().size();
  const TLoadingFit fit = FitLoadingView(SCR->size(), SCR->Zoom(), frameGeometry().size(), work);
  if (fit.Grow != QSize(0, 0)) {
    BeforeLoading = geometry();
    resize(size() + fit.Grow);
    KeepOnScreen();
    GrownForLoading = size();
  }
  vLoadingView->Start(screen, vSlots.SpeccyName(), PlayRate, fit.Zoom);
}

// A window the user has sized meanwhile stays as it is.
void TMainForm::EndLoading() {
  if (!vLoadingView || !vLoadingView->Active()) return;
  vLoadingView->Stop();
  if (GrownForLoading.isValid() && size() == GrownForLoading) setGeometry(BeforeLoading);
  GrownForLoading = QSize();
}

}  // namespace tessel
