#include "foundation/qt/form_helpers.h"

#include "foundation/qt/key_translation.h"
#include "foundation/qt/settings_store.h"
#include "foundation/qt/window_pos.h"
#include "foundation/version_block.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace tessel {

// ---- Window operations ----------------------------------------------------

int Scale(const QWidget* window, int value) {
  if (!window) return value;
  const QScreen* screen = window->screen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return static_cast<int>(std::lround(value * dpi / 96.0));
}

void Center(QWidget& window, const QScreen& monitor) { Center(window, monitor.availableGeometry()); }

void Center(QWidget& window, const QRect& rect) {
  const QSize frame = window.isWindow() ? window.frameGeometry().size() : window.size();
  window.move((rect.width() - frame.width()) / 2 + rect.left(), (rect.height() - frame.height()) / 2 + rect.top());
  SetPlacementMode(window, TPlacementMode::Designed);
}

void Center(QWidget& window, const QWidget* control) {
  if (!control) return;
  // A child control's geometry is relative to its parent; centring a window
  // on it needs the rectangle where it really is on the desktop.
  QRect rect =
      control->isWindow() ? control->frameGeometry() : QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
  if (!window.isWindow() && window.parentWidget())
    rect.moveTopLeft(window.parentWidget()->mapFromGlobal(rect.topLeft()));
  Center(window, rect);
}

bool IsModal(const QWidget* window) { return window && window->isModal() && window->isVisible(); }

namespace {
QPointer<QWidget>& MainFormRef() {
  static QPointer<QWidget> mainForm;
  return mainForm;
}
}  // namespace

void SetMainForm(QWidget* window) { MainFormRef() = window; }

QWidget* MainForm() { return MainFormRef().data(); }

bool IsMainForm(const QWidget* window) {
  const QWidget* main = MainForm();
  return window && main && window->objectName() == main->objectName();
}

TMessageEvent::TMessageEvent(uint32_t msg, intptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

QEvent::Type TMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool PostMessage(QWidget* window, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (!window) return false;
  QCoreApplication::postEvent(window, new TMessageEvent(msg, wParam, lParam));
  return true;
}

std::vector<QObject*> Children(const QObject& window, const QMetaObject* cls) {
  std::vector<QObject*> result;
  for (QObject* child : window.children())
    if (!cls || child->metaObject()->inherits(cls)) result.push_back(child);
  return result;
}

namespace {

std::vector<QWidget*> ChildWidgets(const QObject& parent) {
  std::vector<QWidget*> result;
  for (QObject* child : parent.children())
    if (child->isWidgetType()) result.push_back(static_cast<QWidget*>(child));
  return result;
}

std::vector<QWidget*> InTabOrder(std::vector<QWidget*> widgets) {
  if (widgets.empty()) return widgets;
  std::map<const QWidget*, int> position;
  QWidget* top = widgets.front()->window();
  int i = 0;
  for (QWidget* w = top; w && !position.contains(w); w = w->nextInFocusChain()) position[w] = i++;
  auto rank = [&](const QWidget* w) { return position.contains(w) ? position[w] : i; };
  std::stable_sort(widgets.begin(), widgets.end(),
                   [&](const QWidget* a, const QWidget* b) { return rank(a) < rank(b); });
  return widgets;
}

void AppendControls(const QWidget& parent, const QMetaObject* cls, std::vector<QObject*>& result) {
  const std::vector<QWidget*> children = InTabOrder(ChildWidgets(parent));
  for (QWidget* child : children)
    if (child->metaObject()->inherits(cls)) result.push_back(child);
  for (QWidget* child : children) AppendControls(*child, cls, result);
}

}  // namespace

std::vector<QObject*> Descendants(const QObject& window, const QMetaObject* cls) {
  std::vector<QObject*> result = Children(window, cls);
  for (QWidget* child : ChildWidgets(window)) {
    if (cls) {
      AppendControls(*child, cls, result);
    } else {
      std::vector<QObject*> below = Descendants(*child, nullptr);
      result.insert(result.end(), below.begin(), below.end());
    }
  }
  return result;
}

void FixMinimumSize(QWidget& window) { window.setMinimumSize(window.size()); }

// ---- Caption ---------------------------------------------------------------

QString VersionText(const QString& productVersion) {
  QStringList parts = productVersion.split(u'.');
  while (!parts.isEmpty() && parts.last() == u"0") parts.removeLast();
  return parts.mid(0, 2).join(u'.');
}

int FileYear(const QString& fileName) {
  const QFileInfo file(fileName);
  return file.exists() ? file.lastModified().toLocalTime().date().year() : 1899;
}

TCaptionFacts ProgramFileFacts(const QString& programFile) {
  TCaptionFacts facts;
  facts.ProductVersion = QString::fromStdString(GetFileInfo(programFile.toStdString()).ProductVersion);
  facts.Year = FileYear(programFile);
  facts.Administrator = IsAdministrator();
  return facts;
}

TCaptionFacts RunningProgramFacts() { return ProgramFileFacts(QCoreApplication::applicationFilePath()); }

QString FillCaption(const QString& caption, const TCaptionFacts& facts) {
  QString c = caption;
  c.replace(QStringLiteral("X.YY"), VersionText(facts.ProductVersion));
  c.replace(QStringLiteral("YYYY"), QString::number(facts.Year));
  if (facts.Administrator) c.prepend(QStringLiteral("[Administrator] "));
  return c;
}

void UpdateCaption(QWidget& window) { UpdateCaption(window, RunningProgramFacts()); }

void UpdateCaption(QWidget& window, const TCaptionFacts& facts) {
  window.setWindowTitle(FillCaption(window.windowTitle(), facts));
}

bool IsAdministrator() { return geteuid() == 0; }

// ---- Controls ----------------------------------------------------------------

namespace {

constexpr const char* OnClickProperty = "tesselOnClick";
constexpr const char* ModalResultProperty = "tesselModalResult";

using THandlerBox = std::shared_ptr<TNotifyEvent>;

void RunOnClick(QWidget* control) {
  if (TNotifyEvent handler = OnClick(*control)) handler(control);
}

// Runs the control's click once: the program's handler when it has one,
// otherwise the Qt signal a user's click would have sent.
void FireClick(QWidget& control) {
  if (TNotifyEvent handler = OnClick(control)) {
    handler(&control);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    emit button->clicked(button->isChecked());
  } else if (auto* list = qobject_cast<QListWidget*>(&control)) {
    emit list->currentRowChanged(list->currentRow());
  }
}

}  // namespace

void SetOnClick(QWidget& control, TNotifyEvent handler) {
  const bool connected = control.property(OnClickProperty).isValid();
  control.setProperty(OnClickProperty, QVariant::fromValue(std::make_shared<TNotifyEvent>(std::move(handler))));
  if (connected) return;
  QWidget* c = &control;
  if (auto* button = qobject_cast<QAbstractButton*>(c))
    QObject::connect(button, &QAbstractButton::clicked, button, [c] { RunOnClick(c); });
  else if (auto* list = qobject_cast<QListWidget*>(c))
    QObject::connect(list, &QListWidget::currentRowChanged, list, [c] { RunOnClick(c); });
}

TNotifyEvent OnClick(const QWidget& control) {
  const QVariant value = control.property(OnClickProperty);
  if (!value.isValid()) return {};
  const auto box = value.value<THandlerBox>();
  return box ? *box : TNotifyEvent{};
}

namespace {

void CloseWithModalResult(QAbstractButton& button) {
  const int result = ButtonModalResult(button);
  auto* dialog = qobject_cast<QDialog*>(button.window());
  if (result != mrNone && dialog && IsModal(dialog)) dialog->done(result);
}

}  // namespace

void SetButtonModalResult(QAbstractButton& button, int result) {
  const bool connected = button.property(ModalResultProperty).isValid();
  button.setProperty(ModalResultProperty, result);
  // Queued: a user's click closes the dialog after every click handler
  // has run, whichever was connected first.
  if (!connected && qobject_cast<QPushButton*>(&button))
    QObject::connect(
        &button, &QAbstractButton::clicked, &button, [b = &button] { CloseWithModalResult(*b); }, Qt::QueuedConnection);
}

int ButtonModalResult(const QAbstractButton& button) { return button.property(ModalResultProperty).toInt(); }

void ClickButton(QAbstractButton* button, QObject* sender) {
  if (!button || !button->isEnabled() || button->isHidden()) return;
  const QPointer<QAbstractButton> alive(button);
  if (TNotifyEvent handler = OnClick(*button))
    handler(sender);
  else
    button->click();
  // The dialog closes after the handler has run, as after a mouse click.
  if (alive && qobject_cast<QPushButton*>(button)) CloseWithModalResult(*button);
}

void SetChecked(QCheckBox* box, bool checked, bool fire) {
  if (!box) return;
  {
    const QSignalBlocker block(box);
    if (box->isTristate())
      box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    else
      box->setChecked(checked);
  }
  if (fire) FireClick(*box);
}

void SetChecked(QRadioButton* button, bool checked, bool fire) {
  if (!button) return;
  QButtonGroup* group = button->group();
  {
    const QSignalBlocker block(button);
    std::optional<QSignalBlocker> blockGroup;
    if (group) blockGroup.emplace(group);
    // Qt refuses to uncheck the checked button of an exclusive set; the
    // caller may still want none of them checked.
    if (!checked && group && group->exclusive()) {
      group->setExclusive(false);
      button->setChecked(false);
      group->setExclusive(true);
    } else if (!checked && button->autoExclusive()) {
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
    } else {
      button->setChecked(checked);
    }
  }
  if (!fire) return;
  if (group) {
    emit group->buttonClicked(button);
    emit group->idClicked(group->id(button));
  } else {
    FireClick(*button);
  }
}

int SetItemIndex(QListWidget* list, int index, bool fire) {
  if (!list) return -1;
  index = std::clamp(index, -1, list->count() - 1);
  {
    const QSignalBlocker block(list);
    if (index < 0) {
      list->setCurrentRow(-1);
      list->clearSelection();
    } else if (list->selectionMode() == QAbstractItemView::MultiSelection ||
               list->selectionMode() == QAbstractItemView::ExtendedSelection) {
      list->clearSelection();
      list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
      list->setCurrentRow(index);
    }
  }
  if (fire) FireClick(*list);
  return index;
}

int ControlBottom(const QWidget& control) { return control.y() + control.height(); }

int ControlRight(const QWidget& control) { return control.x() + control.width(); }

namespace {
bool& SnapToDefaultRef() {
  static bool on = false;
  return on;
}
}  // namespace

bool SnapToDefault() { return SnapToDefaultRef(); }

void SetSnapToDefault(bool on) { SnapToDefaultRef() = on; }

void ReadSnapToDefault(TSettingsStore& store) {
  try {
    const QString value = store.ReadString(QStringLiteral("Mouse"), QStringLiteral("SnapToDefaultButton"), QString());
    SetSnapToDefault(value == u"1");
  } catch (...) {
    SetSnapToDefault(false);
  }
}

void ReadSnapToDefault() {
  try {
    ReadSnapToDefault(SettingsStore());
  } catch (...) {
    SetSnapToDefault(false);
  }
}

void SnapMouseTo(const QWidget* control) {
  if (!SnapToDefault() || !control) return;
  const QPoint centre = control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2));
  if (QScreen* screen = control->screen()) QCursor::setPos(screen, centre);
}

// ---- Hot keys ----------------------------------------------------------------

namespace {

// Each window's registered actions. An entry goes when its window goes, so
// a later window at the same address never inherits it.
class TFormActionList {
 public:
  std::vector<QPointer<QAction>>& ListOf(QWidget& window) {
    auto found = Lists.find(&window);
    if (found == Lists.end()) {
      QObject::connect(&window, &QObject::destroyed, [this, w = &window] { Lists.erase(w); });
      found = Lists.emplace(&window, std::vector<QPointer<QAction>>{}).first;
    }
    return found->second;
  }

  const std::vector<QPointer<QAction>>* Find(const QWidget* window) const {
    auto found = Lists.find(window);
    return found == Lists.end() ? nullptr : &found->second;
  }

  // Hands the action's shortcut to the active window's key handler.
  void ActionExec(QAction* sender) const {
    QWidget* active = QApplication::activeWindow();
    const auto* actions = Find(active);
    auto* target = dynamic_cast<TKeyDownTarget*>(active);
    if (!actions || !target || std::find(actions->begin(), actions->end(), sender) == actions->end()) return;
    const QKeySequence shortCut = sender->shortcut();
    if (shortCut.isEmpty()) return;
    const QKeyCombination combination = shortCut[0];
    int key = VirtualKeyFromQt(combination.key(), combination.keyboardModifiers());
    const Qt::KeyboardModifiers shift =
        combination.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    target->FormKeyDown(sender, key, shift);
  }

 private:
  std::map<const QWidget*, std::vector<QPointer<QAction>>> Lists;
};

TFormActionList& FormActionList() {
  static TFormActionList list;
  return list;
}

bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

QAction* RegisterShortCut(QWidget& window, const QKeySequence& shortCut, TNotifyEvent onExec) {
  if (!onExec && !dynamic_cast<TKeyDownTarget*>(&window))
    throw EAssertionFailed("Cannot register HotKey when OnKeyDown isn't assigned");
  auto* action = new QAction(&window);
  action->setShortcut(shortCut);
  action->setShortcutContext(Qt::WindowShortcut);
  window.addAction(action);
  FormActionList().ListOf(window).push_back(action);
  if (onExec)
    QObject::connect(action, &QAction::triggered, action, [action, onExec] { onExec(action); });
  else
    QObject::connect(action, &QAction::triggered, action, [action] { FormActionList().ActionExec(action); });
  return action;
}

QAction* RegisterHotKey(QWidget& window, int key, Qt::KeyboardModifiers shift, TNotifyEvent onExec) {
  const int qtKey = QtKeyFromVirtualKey(key);
  if (qtKey == 0) return nullptr;
  return RegisterShortCut(window, QKeySequence(QKeyCombination(shift, static_cast<Qt::Key>(qtKey))), std::move(onExec));
}

QAction* RegisterHotKey(QWidget& window, QChar letter, Qt::KeyboardModifiers shift, TNotifyEvent onExec) {
  if (!IsAsciiLetter(letter)) return nullptr;
  return RegisterHotKey(window, letter.toUpper().unicode(), shift, std::move(onExec));
}

void RegisterHotKeys(QWidget& window, std::span<const int> keys, Qt::KeyboardModifiers shift, TNotifyEvent onExec) {
  for (int key : keys) RegisterHotKey(window, key, shift, onExec);
}

void RegisterHotKeys(QWidget& window, const QString& letters, Qt::KeyboardModifiers shift, TNotifyEvent onExec) {
  for (QChar c : letters) RegisterHotKey(window, c, shift, onExec);
}

std::vector<QAction*> RegisteredActions(const QWidget& window) {
  std::vector<QAction*> result;
  if (const auto* actions = FormActionList().Find(&window))
    for (const QPointer<QAction>& a : *actions)
      if (a) result.push_back(a.data());
  return result;
}

}  // namespace tessel
