// The application object: escaping exceptions become messages, the silent abort none.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>
#include <QEvent>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "app/tessel_application.h"
#include "tape/tap_reader.h"

namespace tessel {
namespace {

template <typename T>
std::exception_ptr Raised(T error) {
  return std::make_exception_ptr(error);
}

TEST(ExceptionMessage, ShowsTheMessageOrASentenceAndNothingForTheSilentAbort) {
  EXPECT_EQ(ExceptionMessage(Raised(ETapeLoadingError())), "Cannot load block");
  EXPECT_EQ(ExceptionMessage(Raised(std::runtime_error("Disk full."))), "Disk full.");
  EXPECT_EQ(ExceptionMessage(Raised(ESilentAbort())), "");
  EXPECT_EQ(ExceptionMessage(Raised(std::bad_alloc())), "Out of memory: the action was stopped.");
  EXPECT_EQ(ExceptionMessage(Raised(std::runtime_error(""))), "The operation failed.");
  EXPECT_EQ(ExceptionMessage(Raised(42)), "The operation failed with an unknown error.");
}

// An object whose event handler fails the way a window's handler may.
class TThrowing : public QObject {
 public:
  std::exception_ptr Error;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) std::rethrow_exception(Error);
    return QObject::event(e);
  }
};

TEST(TesselApplication, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
  auto* app = qobject_cast<TTesselApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  const auto previous = app->ShowError;
  QStringList shown;
  app->ShowError = [&](const QString& message) { shown << message; };
  TThrowing target;
  const std::exception_ptr errors[] = {Raised(ETapeLoadingError()), Raised(ESilentAbort())};
  for (const std::exception_ptr& error : errors) {
    target.Error = error;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
  }
  app->ShowError = previous;
  EXPECT_EQ(shown, QStringList({"Cannot load block", "Cannot load block"}));
}

// Every window, dialogs included, shows the program's icon in its title bar
// and the task bar.
TEST(TesselApplication, WindowsCarryTheProgramIcon) {
  const QImage icon = QApplication::windowIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(icon.isNull());
  const QImage drawn = QIcon(":/tessel/icons/tessel.svg").pixmap(32, 32).toImage();
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(icon, drawn);
  QWidget window;
  EXPECT_EQ(window.windowIcon().pixmap(32, 32).toImage(), drawn);
}

}  // namespace
}  // namespace tessel
