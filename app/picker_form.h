#pragma once
// The modal choice of one screen when a tape holds several.

#include <QDialog>

#include <vector>

#include "app/picker_entries.h"
#include "app/window_hooks.h"
#include "foundation/qt/std_form.h"

class QListWidget;
class QPushButton;
class QWidget;

namespace tessel {

class TPictureView;

class TPickerForm : public TFormOperations<QDialog> {
  Q_OBJECT

 public:
  explicit TPickerForm(TWindowHooks hooks, QWidget* parent = nullptr);
  ~TPickerForm() override;

  // The chosen block of `tape`, or null when the user cancels.
  const TTAPBlock* Pick(const TAP& tape);
  // The name of the file the next pick is from, for the title; empty when unknown.
  QString FileName;
  // The index of the chosen entry, or -1 when the user cancels. `kind` names
  // the file's kind in the caption ("TZX", "ZIP", ...). The entries' data must
  // outlive the call.
  int PickEntry(std::vector<TPickerEntry> entries, const QString& kind);

  QListWidget* Screens;
  QWidget* Panel1;
  TPictureView* SCR;
  QWidget* Panel2;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

 private:
  void ScreensClick();
  std::span<const uint8_t> EntryData(const TPickerEntry& entry);
  void ScreensDblClick();
  void SCRResize();

  TWindowHooks Hooks;
  std::vector<TPickerEntry> Entries;
  TSharedBytes Shown;  // the selected row's packed screen, held only while it is shown
};

}  // namespace tessel
