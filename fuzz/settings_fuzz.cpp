// The settings file reader, as any hand-edited or damaged file may hold it.
// Beside not crashing: whatever the reader accepts, the writer writes and the
// reader gives back the same; and a store loaded from any such file goes on
// saving — a value written afterwards is on disk, and so is every other text
// the file held.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/qt/debug_out.h"
#include "foundation/qt/settings_file.h"
#include "foundation/qt/settings_store.h"
#include "fuzz/fuzz_check.h"

using namespace tessel;

namespace {

// Made once the run starts and removed when it ends; a crash leaves it
// behind.
std::unique_ptr<QTemporaryDir> Folder;

// FormatSettings reads its text back and gives nothing unless that is the
// map it was given: its having a value is the whole check.
void CheckFormat(const QByteArray& bytes) {
  const std::optional<TSettingsMap> parsed = ParseSettings(bytes);
  if (parsed) FUZZ_CHECK(FormatSettings(*parsed).has_value());
}

void CheckStore(const QByteArray& bytes, const QString& value) {
  const QString path = Folder->filePath(QStringLiteral("s.conf"));
  QFile::remove(path);
  QFile file(path);
  FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
  file.close();
  const TSettingsMap before = ParseSettings(bytes).value_or(TSettingsMap());
  const bool holds = SettingsCanHold(QStringLiteral("CONFIG/FuzzValue"), value);
  {
    TSettingsStore store(path);
    store.WriteString(QStringLiteral("CONFIG"), QStringLiteral("FuzzValue"), value);
    FUZZ_CHECK(store.Flush());
  }
  QFile saved(path);
  FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
  const QByteArray savedBytes = saved.readAll();
  // A value refused leaves nothing to save: the file is as it was.
  if (!holds) {
    FUZZ_CHECK(savedBytes == bytes);
    return;
  }
  const std::optional<TSettingsMap> after = ParseSettings(savedBytes);
  FUZZ_CHECK(after.has_value());
  // Every other entry is kept; the one written may be any spelling of its name.
  for (auto it = before.begin(); it != before.end(); ++it)
    if (it.key().compare(QStringLiteral("CONFIG/FuzzValue"), Qt::CaseInsensitive) != 0)
      FUZZ_CHECK(after->value(it.key()) == it.value());
  if (holds)
    FUZZ_CHECK(TSettingsStore(path).ReadString(QStringLiteral("CONFIG"), QStringLiteral("FuzzValue"), {}) == value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // RAM where there is some: every input makes a few small files.
  if (QDir(QStringLiteral("/dev/shm")).exists()) ::setenv("TMPDIR", "/dev/shm", 1);
  Folder = std::make_unique<QTemporaryDir>();
  FUZZ_CHECK(Folder->isValid());
  SetDebugOutHook([](const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first line is a value to write; the rest is the file.
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype newline = input.indexOf('\n');
  const QString value = QString::fromUtf8(newline < 0 ? QByteArray() : input.left(newline));
  const QByteArray file = newline < 0 ? input : input.mid(newline + 1);
  CheckFormat(file);
  // The store makes some twenty files: one input in eight takes that road.
  if (size > 0 && (data[size - 1] & 7) == 0) CheckStore(file, value);
  return 0;
}
