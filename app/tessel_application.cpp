#include "app/tessel_application.h"

#include <QIcon>

#include "foundation/qt/prompts.h"

namespace tessel {

TTesselApplication::TTesselApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Set on the application so the dialogs carry it too, not only the main window.
  setWindowIcon(QIcon(":/tessel/icons/tessel.svg"));
  ShowError = [](const QString& message) { ErrorMessage(message); };
}

bool TTesselApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const QString message = ExceptionMessage(std::current_exception());
    if (!message.isEmpty() && ShowError) ShowError(message);
    return true;
  }
}

QString ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ESilentAbort&) {
    return {};
  } catch (const std::bad_alloc&) {
    // In the words of a Linux desktop, not of the Windows system message.
    return "Out of memory: the action was stopped.";
  } catch (const std::exception& e) {
    const QString text = QString::fromStdString(e.what());
    return text.isEmpty() ? QString("The operation failed.") : text;
  } catch (...) {
    return "The operation failed with an unknown error.";
  }
}

}  // namespace tessel
