#pragma once
// What the self-update's tests share: a private runtime folder per test (so
// the log and staging folders are the test's own), a developer folder that
// switches the log on, and small files on disk.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "process/spawn_fixture.h"

namespace tessel::test {

// The whole file as bytes in a string; empty when it cannot be read.
std::string FileText(const std::string& name);

class TUpdateTest : public TSpawnTest {
 protected:
  void SetUp() override;

  // The log's lines, without their time stamps.
  QStringList LogLines() const;
  std::string Std(const QString& name) const { return PathOf(name).toStdString(); }
  void Write(const QString& name, const std::string& contents, unsigned mode = 0644) const;
  std::string Read(const QString& name) const;
  bool Exists(const QString& name) const;

  QString Runtime;    // XDG_RUNTIME_DIR of the test
  QString Developer;  // the developer folder, which exists
};

}  // namespace tessel::test
