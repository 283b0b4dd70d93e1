#include "foundation/qt/scrambler.h"

#include "foundation/qt/debug_out.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <array>

namespace tessel {

namespace {

uint32_t& GeneratorState() {
  static uint32_t state = 0;
  return state;
}

// Puts the caller's generator state back however the scrambler leaves.
struct TSavedRandomState {
  TSavedRandomState() : Saved(RandomState()) {}
  ~TSavedRandomState() { SetRandomState(Saved); }
  TSavedRandomState(const TSavedRandomState&) = delete;
  TSavedRandomState& operator=(const TSavedRandomState&) = delete;
  uint32_t Saved;
};

bool IsHexText(QStringView text) {
  if (text.size() % 2 != 0) return false;
  for (QChar c : text)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
      return false;
  return true;
}

uint8_t Low8(QChar c) { return uint8_t(c.unicode() & 0xFF); }

QString Hex2(uint32_t value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

QChar PaddingCharacter() {
  switch (Random(3) + 1) {
    case 1:
      return QChar(char16_t(u'A' + Random(26)));
    case 2:
      return QChar(char16_t(u'a' + Random(26)));
    default:
      return QChar(char16_t(u'0' + Random(10)));
  }
}

}  // namespace

uint32_t RandomState() { return GeneratorState(); }

void SetRandomState(uint32_t state) { GeneratorState() = state; }

uint32_t Random(uint32_t n) {
  GeneratorState() = GeneratorState() * 134775813u + 1u;
  return uint32_t((uint64_t(GeneratorState()) * n) >> 32);
}

uint16_t PasswordCheck(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (IsEncodedPassword(text) && colon >= 0 && text.size() - colon - 1 == 4)
    return uint16_t(text.mid(colon + 1).toUInt(nullptr, 16));
  uint8_t x = 0;
  uint8_t sum = 0;
  for (QChar c : text) {
    x ^= Low8(c);
    sum = uint8_t(sum + Low8(c));
  }
  return uint16_t(x * 256 + sum);
}

bool IsEncodedPassword(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return IsHexText(text);
  const QStringView check = QStringView(text).mid(colon + 1);
  return check.size() == 4 && IsHexText(check) && IsHexText(QStringView(text).first(colon));
}

QString EncodePassword(const QString& text, uint32_t seed) {
  if (text.isEmpty()) return {};
  TSavedRandomState caller;
  SetRandomState(seed);
  QString result;
  for (QChar c : text) result += Hex2(Low8(c) ^ Random(256));
  // Padding characters come from the caller's sequence, which they advance.
  for (qsizetype i = text.size(); i < MinPasswordLength; ++i) {
    const uint32_t scrambling = RandomState();
    SetRandomState(caller.Saved);
    const QChar padding = PaddingCharacter();
    caller.Saved = RandomState();
    SetRandomState(scrambling);
    result += Hex2(Low8(padding) ^ Random(256));
  }
  return result + QLatin1Char(':') + QStringLiteral("%1").arg(PasswordCheck(text), 4, 16, QLatin1Char('0')).toUpper();
}

QString DecodePassword(const QString& text, uint32_t seed) {
  if (!IsEncodedPassword(text)) return text;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  const QString body = colon < 0 ? text : text.first(colon);
  const uint16_t check = colon < 0 ? 0 : uint16_t(text.mid(colon + 1).toUInt(nullptr, 16));
  TSavedRandomState caller;
  SetRandomState(seed);
  QString result;
  for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
    const uint32_t b = (body.mid(i, 2).toUInt(nullptr, 16) ^ Random(256)) & 0xFF;
    if (b < 32 || b > 127) return {};
    result += QChar(char16_t(b));
  }
  if (check == 0) return result;
  for (qsizetype length = 0; length <= result.size(); ++length) {
    if (PasswordCheck(result.first(length)) == check) return result.first(length);
  }
  DebugOut(QStringLiteral("Cannot decode password \"%1\"").arg(body));
  return {};
}

uint32_t Crc32Register(const QByteArray& bytes, uint32_t crc) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (char byte : bytes) crc = table[(crc ^ uint8_t(byte)) & 0xFF] ^ (crc >> 8);
  return crc;
}

// A regular file only: a pipe or device of that name would stall start-up.
uint32_t MachineSeed() {
  const QString name = QSysInfo::machineHostName();
  const QFileInfo info(name);
  if (!name.isEmpty() && info.isFile()) {
    QFile file(name);
    if (file.open(QIODevice::ReadOnly)) return Crc32Register(file.readAll());
  }
  return Crc32Register(name.toUtf8());
}

void PasswordSelfCheck() {
  const QString sample = QStringLiteral("Hello, World!");
  const uint32_t seed = MachineSeed();
  if (DecodePassword(EncodePassword(sample, seed), seed) != sample) throw EAssertionFailed();
}

}  // namespace tessel
