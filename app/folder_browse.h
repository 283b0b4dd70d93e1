#pragma once
// The next or previous loadable file in a file's folder, in the order a file
// manager shows them.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tessel {

// Loadable file names of the folder (no folders, no hidden files), sorted
// naturally: letter case aside and runs of digits by their value, so
// "pic2.scr" comes before "pic10.scr". One pass of readdir: its entry types
// decide, and only a link (or an entry of a file system that gives no type)
// costs a stat. A file that cannot be read is listed; opening it says why.
QStringList BrowsableFiles(const QString& folder);

// Browsing with the folder's listing kept between steps: the folder is listed
// and sorted once per visit, and again only when the system says it changed
// or when the file a step lands on is gone. A step reads no other file.
class TFolderBrowser : public QObject {
 public:
  explicit TFolderBrowser(QObject* parent = nullptr);
  // The file `step` places after `current` (negative: before) among the
  // browsable files of its folder; `current` itself need not be browsable or
  // still exist. Empty when there is none that far.
  QString Neighbour(const QString& current, int step);
  // How many times a folder was listed, for those who watch the cost.
  int Listings() const { return vListings; }

 private:
  void List(const QString& folder);

  QFileSystemWatcher vWatcher;
  QString vFolder;
  QStringList vFiles;
  bool vStale = true;
  int vListings = 0;
};

}  // namespace tessel
