/*
 * Runs the work on a separate thread while an application-modal progress dialog shows how far it
 * has got, reading the shared TProgressState every 100 ms. Cancel only sets state.Cancelled; the
 * dialog stays until the thread ends. An exception from the work is rethrown on the caller's
 * thread once the thread has been joined.
 */
#include "foundation/qt/progress_prompt.h"

#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

#include "foundation/qt/cursor_stack.h"
#include "foundation/text_funcs.h"

namespace tessel {

namespace {

QString Amount(uint64_t done, uint64_t total) {
  const QString doneText = QString::fromStdString(SizeText(2, 1024, int64_t(done)));
  // A total of 0 means the size is unknown, so only the done amount is shown.
  return total == 0 ? doneText : doneText + " of " + QString::fromStdString(SizeText(2, 1024, int64_t(total)));
}

}  // namespace

void RunWithProgress(const QString& title, const QString& label, TProgressState& state,
                     const std::function<void()>& work) {
  std::exception_ptr failure;
  // Captures by reference, which holds because the function joins the thread with wait() before
  // returning.
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QProgressDialog dialog;
  dialog.setObjectName("ProgressDialog");
  dialog.setWindowTitle(title);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  // A 0…0 range shows a busy bar until a total is known.
  dialog.setRange(0, 0);
  // The work may outlive a click on Cancel by a moment; the dialog stays up
  // until it has really stopped.
  QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
    state.Cancelled = true;
    dialog.setLabelText(label + "\n\nCancelling...");
  });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const uint64_t done = state.Done, total = state.Total;
    // Done 250 of total 1000 gives 250 of 1000; total 0 would divide by zero.
    if (total > 0 && total >= done) {
      dialog.setRange(0, 1000);
      dialog.setValue(int(done * 1000 / total));
    }
    if (!state.Cancelled) dialog.setLabelText(label + "\n\n" + Amount(done, total));
  });
  QObject::connect(worker.get(), &QThread::finished, &dialog, [&] { dialog.done(0); });
  dialog.setLabelText(label);
  tick.start(100);
  worker->start();
  {
    TWaitCursor arrow{QCursor(Qt::ArrowCursor)};
    // Skips exec when the work has already ended.
    if (worker->isRunning()) dialog.exec();
  }
  worker->wait();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tessel
