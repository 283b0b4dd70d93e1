#include "app/screen_export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

#include "foundation/file_errors.h"
#include "formats/flash_gif.h"
#include "foundation/gif_writer.h"
#include "foundation/qt/prompts.h"
#include "tape/screen_tape.h"

namespace tessel {

QImage ZoomedPicture(const Frame& frame, int zoom) {
  const QImage image(frame.Pixels.data(), Frame::Width, Frame::Height, Frame::BytesPerLine, QImage::Format_RGB888);
  // A nearest-neighbour scale by a whole factor: each pixel a block, no blend.
  return image.scaled(Frame::Width * zoom, Frame::Height * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .convertToFormat(QImage::Format_RGB888);
}

std::vector<uint8_t> PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw EWriteError("Cannot encode the PNG image.");
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> FlashGifBytes(std::span<const uint8_t> screen, int zoom) {
  try {
    return FlashGif(screen, zoom);
  } catch (const EGifError& e) {
    throw EWriteError(std::string(e.what()) + ".");
  }
}

std::vector<uint8_t> ScreenFileBytes(const QString& target, std::span<const uint8_t> screen, const TSpeccyName& name) {
  if (QFileInfo(target).suffix().compare("tap", Qt::CaseInsensitive) == 0) return ScreenTape(screen, name);
  return {screen.begin(), screen.end()};
}

void WriteNewFile(const QString& path, std::span<const uint8_t> bytes, const QString& source) {
  std::error_code ec;
  if (!source.isEmpty() && std::filesystem::equivalent(path.toStdString(), source.toStdString(), ec))
    throw EFileError("Cannot write \"" + path.toStdString() +
                     "\": it is the file on display; use Save to write into it.");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw EFOpenError("Cannot write \"" + path.toStdString() + "\": " + file.errorString().toStdString() + ".");
  if (file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()) ||
      !file.commit())
    throw EWriteError("Cannot write \"" + path.toStdString() + "\": " + file.errorString().toStdString() + ".");
}

QString FolderOf(const QString& file) { return QFileInfo(file).absolutePath() + '/'; }

// The name with `suffix` appended unless it ends in it already (any letter
// case): a PNG is never written under another format's name.
QString WithSuffix(const QString& name, const QString& suffix) {
  if (QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0) return name;
  return name + '.' + suffix;
}

// A name the dialog did not ask about (a suffix was added) may replace a file.
bool MayWrite(const QString& chosen, const QString& name) {
  return chosen == name || !QFileInfo::exists(name) ||
         ConfirmNo(QString("\"%1\" already exists. Do you want to replace it?").arg(name));
}

}  // namespace tessel
