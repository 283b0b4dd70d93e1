#pragma once

#include "foundation/qt/silent_abort.h"

#include <QString>

#include <cstdint>
#include <initializer_list>

namespace tessel {

enum class TMsgDlgType { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

enum class TMsgDlgBtn { Yes = 0, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help, Close };

class TMsgDlgButtons {
 public:
  TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn button : buttons) Include(button);
  }
  void Include(TMsgDlgBtn button) { Bits |= uint16_t(1u << int(button)); }
  bool Contains(TMsgDlgBtn button) const { return Bits & (1u << int(button)); }

 private:
  uint16_t Bits = 0;
};

// What a prompt returns: the code of the button that was pressed.
namespace ModalResult {
inline constexpr int None = 0, OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, Close = 8,
                     Help = 9, All = 12, NoToAll = 13, YesToAll = 14;
}

int ResultOf(TMsgDlgBtn button);

// The standard message box with the arrow pointer while it is open. The
// message is shown as written: no mnemonic marks, no rich text. Escape presses
// Cancel, else No, else OK (with none of them it closes the box); closing the
// box without a button gives ModalResult::Cancel.
int ShowPrompt(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
void ErrorMessage(const QString& message, TMsgDlgBtn button = TMsgDlgBtn::OK);
// As ShowPrompt, with DefaultButton as the one Enter presses.
int PromptDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                 int helpContext = 0);

// A Yes/No question, true for Yes. With ExtraShown the ExtraButton is offered
// too; its answer throws ESilentAbort, which ends the calling operation
// without a message.
bool Confirm(const QString& message, bool defaultNo, bool extraShown, TMsgDlgBtn extraButton);
bool ConfirmYes(const QString& message, bool extraShown = false, TMsgDlgBtn extraButton = TMsgDlgBtn::Abort);
bool ConfirmNo(const QString& message, bool extraShown = false, TMsgDlgBtn extraButton = TMsgDlgBtn::Abort);

// Number of prompts open right now.
int PromptDepth();
// "A&bort" when the last prompt offered Yes to all as well, whose Alt+A it
// would take; "&Abort" otherwise.
QString AbortCaption();

}  // namespace tessel
