#pragma once
// Places controls from a design made at 96 dpi: each keeps its distance to the
// window edges it is anchored to and stretches between opposite anchors.

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace tessel {

enum TAnchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
inline constexpr unsigned AnchorsDefault = AnchorLeft | AnchorTop;
inline constexpr unsigned AnchorsAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

class TAnchorLayout {
 public:
  // design: the client size at 96 dpi.
  explicit TAnchorLayout(QSize design) : Design(design) {}

  // rect at 96 dpi; a control without a size keeps its own size hint.
  void Add(QWidget* control, QRect rect, unsigned anchors = AnchorsDefault);
  // Places every control for a client area of `client` pixels at `dpi`.
  void Apply(QSize client, double dpi) const;
  // Where a control lands; used by Apply and the tests.
  static QRect Place(QRect design, unsigned anchors, QSize designClient, QSize client, double dpi);

 private:
  struct TItem {
    QWidget* Control;
    QRect Rect;
    unsigned Anchors;
  };
  QSize Design;
  std::vector<TItem> Items;
};

// n x dpi / 96, to the nearest whole number, halves away from zero.
int ScaleAt(int n, double dpi);

}  // namespace tessel
