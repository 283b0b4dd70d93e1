#pragma once
// The question every "save as" of the window asks: where, and for pictures
// at which zoom.

#include <QString>
#include <QStringList>

class QWidget;

namespace tessel {

struct TSaveRequest {
  QString Title;
  QString ObjectName;
  QString Folder;
  QString Proposed;       // file name only
  QStringList Filters;    // "PNG image (*.png)", ...
  QString DefaultSuffix;  // added to a name typed without one
  int Zoom = 0;           // 1-8 adds a zoom box starting there; 0 asks none
};

struct TSaveChoice {
  QString File;  // empty when cancelled
  int Zoom = 1;
  QString Filter;  // the filter chosen, of Filters
};

// A non-native save dialog that asks before replacing a file.
TSaveChoice RunSaveDialog(QWidget* parent, const TSaveRequest& request);

}  // namespace tessel
