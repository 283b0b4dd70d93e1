#pragma once
// The application object: an exception that escapes an event handler is shown
// to the user in a message box and the program goes on.

#include <QApplication>

#include <functional>
#include <stdexcept>

#include "foundation/qt/silent_abort.h"

namespace tessel {

class TTesselApplication : public QApplication {
  Q_OBJECT

 public:
  TTesselApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows an escaping exception's message; the error prompt unless replaced.
  std::function<void(const QString& message)> ShowError;
};

// The message of an exception for the error box: its own text, or a sentence
// for those that carry none. Empty for the silent abort.
QString ExceptionMessage(std::exception_ptr error);

}  // namespace tessel
