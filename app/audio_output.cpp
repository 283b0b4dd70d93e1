#include "app/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "foundation/qt/debug_out.h"
#include "tape/byte_order.h"

namespace tessel {

namespace {

// The sink reads ahead of what the speaker plays; after the last byte has left
// the buffer this long is allowed for the sound server to play out its queue.
constexpr int DrainMarginMs = 250;

[[noreturn]] void Refuse(uint32_t code, const std::string& reason) {
  throw EPlaybackException(PlaybackErrorMessage(code, reason));
}

bool TagAt(const std::vector<uint8_t>& b, std::size_t at, const char* tag) {
  return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

struct TPcmImage {
  QAudioFormat Format;
  std::size_t DataOffset = 0;
  std::size_t DataSize = 0;
};

// The 44-byte canonical header that TWaveFile writes: RIFF, WAVE, a 16-byte
// "fmt " chunk, then "data". A data size beyond the image (an image that was
// never closed) is cut to what is there.
TPcmImage ReadPcmImage(const std::vector<uint8_t>& b) {
  if (b.size() < 44 || !TagAt(b, 0, "RIFF") || !TagAt(b, 8, "WAVE") || !TagAt(b, 12, "fmt ") || !TagAt(b, 36, "data"))
    Refuse(PlaybackBadImage, "The sound is not a WAV image");
  const uint32_t format = ReadLE16(&b[20]), channels = ReadLE16(&b[22]), rate = ReadLE32(&b[24]);
  const uint32_t bits = ReadLE16(&b[34]);
  if (format != 1 || channels < 1 || channels > 2 || rate == 0 || (bits != 8 && bits != 16))
    Refuse(PlaybackBadImage, "The sound is not 8- or 16-bit PCM in one or two channels");
  TPcmImage pcm;
  pcm.Format.setSampleRate(static_cast<int>(rate));
  pcm.Format.setChannelCount(static_cast<int>(channels));
  pcm.Format.setSampleFormat(bits == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  pcm.DataOffset = 44;
  pcm.DataSize = std::min<std::size_t>(ReadLE32(&b[40]), b.size() - 44);
  pcm.DataSize -= pcm.DataSize % static_cast<std::size_t>(pcm.Format.bytesPerFrame());
  return pcm;
}

std::string SinkErrorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return "The audio output could not be opened";
    case QAudio::IOError:
      return "Writing to the audio output failed";
    case QAudio::UnderrunError:
      return "The audio output ran out of data";
    case QAudio::FatalError:
      return "The audio output failed";
    case QAudio::NoError:
      break;
  }
  return "The audio output stopped at once";
}

}  // namespace

std::string PlaybackErrorMessage(uint32_t code, const std::string& reason) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", code);
  return "Cannot play audio: Error " + std::string(hex) + ": " + reason;
}

TAudioOutput::TAudioOutput(QObject* parent) : QObject(parent), DrainTimer(std::make_unique<QTimer>()) {
  DrainTimer->setSingleShot(true);
  connect(DrainTimer.get(), &QTimer::timeout, this, &TAudioOutput::Drained);
}

TAudioOutput::~TAudioOutput() { Stop(); }

void TAudioOutput::Play(std::shared_ptr<const TWaveFile> wave) {
  Stop();
  if (!wave) Refuse(PlaybackBadImage, "There is no sound to play");
  const TPcmImage pcm = ReadPcmImage(wave->Bytes());
  if (QMediaDevices::audioOutputs().isEmpty()) Refuse(PlaybackNoDevice, "No audio output device is available");
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) Refuse(PlaybackNoDevice, "No audio output device is available");
  if (!device.isFormatSupported(pcm.Format))
    Refuse(PlaybackOpenError, "The audio output cannot play " + std::to_string(pcm.Format.sampleRate()) +
                                  " Hz sound in this sample format");

  Wave = std::move(wave);
  Source = std::make_unique<QBuffer>();
  // fromRawData borrows the image's bytes; Wave keeps them alive and unchanged.
  Source->setData(QByteArray::fromRawData(reinterpret_cast<const char*>(Wave->Bytes().data() + pcm.DataOffset),
                                          static_cast<qsizetype>(pcm.DataSize)));
  Source->open(QIODevice::ReadOnly);
  Sink = std::make_unique<QAudioSink>(device, pcm.Format);
  connect(Sink.get(), &QAudioSink::stateChanged, this, &TAudioOutput::SinkStateChanged);
  Sink->start(Source.get());
  const QAudio::Error error = Sink->error();
  if (error != QAudio::NoError || Sink->state() == QAudio::StoppedState) {
    Stop();
    Refuse(error == QAudio::NoError ? PlaybackOpenError : static_cast<uint32_t>(error), SinkErrorText(error));
  }
}

void TAudioOutput::Stop() {
  DrainTimer->stop();
  if (Sink) {
    Sink->disconnect(this);
    Sink->stop();
  }
  Sink.reset();
  Source.reset();
  Wave.reset();
}

bool TAudioOutput::Playing() const { return Sink != nullptr; }

void TAudioOutput::SinkStateChanged() {
  if (!Sink) return;
  switch (Sink->state()) {
    case QAudio::IdleState:
      if (Source && Source->atEnd()) {
        const qint64 queuedUs = Sink->format().durationForBytes(static_cast<qint32>(Sink->bufferSize()));
        DrainTimer->start(static_cast<int>(queuedUs / 1000) + DrainMarginMs);
      }
      break;
    case QAudio::StoppedState:
      if (Sink->error() != QAudio::NoError) {
        // The server went away while playing. Nothing is left to hear, so this
        // ends like a played-out sound; the sink is dropped outside its own signal.
        DebugOut(QString::fromStdString(PlaybackErrorMessage(Sink->error(), SinkErrorText(Sink->error()))));
        DrainTimer->start(0);
      }
      break;
    default:
      DrainTimer->stop();
      break;
  }
}

void TAudioOutput::Drained() {
  Stop();
  emit Finished();
}

}  // namespace tessel
