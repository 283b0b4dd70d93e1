#pragma once
// Small files built in the tests: screens, tapes, a fresh folder per test.

#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* out) { *out << s.width() << "x" << s.height(); }
inline void PrintTo(const QPoint& p, std::ostream* out) { *out << p.x() << "," << p.y(); }

namespace tessel::test {

using Bytes = std::vector<uint8_t>;

// 6912 bytes: every pixel byte `pixels`, every attribute `attribute`.
Bytes Screen(uint8_t pixels, uint8_t attribute);
// A screen whose bytes differ from one cell to the next, so variants differ.
Bytes PatternScreen(uint8_t seed);

// One tape block as stored: length word, flag, data, checksum.
Bytes TapeBlock(uint8_t flag, const Bytes& data);
// A 17-byte header of `type` with the name padded to 10 characters.
Bytes Header(uint8_t type, const std::string& name, uint16_t length = 6912);
Bytes Join(std::initializer_list<Bytes> parts);

Bytes ReadBytes(const QString& path);

// Runs the event loop until `done` holds or two seconds have passed.
bool WaitUntil(const std::function<bool()>& done);
void WriteBytes(const QString& path, const Bytes& bytes);

// A fresh temporary folder per test; files are named inside it.
class TFolder {
 public:
  QString Path(const QString& name) const { return Dir.filePath(name); }
  std::string Std(const QString& name) const { return Path(name).toStdString(); }
  QString Write(const QString& name, const Bytes& bytes) const;

 private:
  QTemporaryDir Dir;
};

}  // namespace tessel::test
