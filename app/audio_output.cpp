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

// The sound server is fed from the GUI thread every 20 ms. A buffer of about
// one and a half seconds rides out a busy machine; with Qt's default (some
// 140 ms) a loaded desktop leaves gaps in the signal, and a Spectrum loading
// from it stops with "R Tape loading error". The server splits the latency it
// is asked for between its own buffer and the device, hence twice the figure.
constexpr int AskedLatencyMs = 3000;
// How often the device's position is looked at while playing.
constexpr int WatchMs = 50;
// A position that rests this close to the end for SettledMs has reached it (a
// server may round the last period away); one that rests anywhere for
// StalledMs belongs to a stalled server. Servers pause for over a second while
// a stream starts, and a starved one longer, so the second figure is generous.
constexpr int64_t NearEndUs = 100'000;
constexpr int SettledMs = 400;
constexpr int StalledMs = 10000;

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

TAudioOutput::TAudioOutput(QObject* parent) : QObject(parent), WatchTimer(std::make_unique<QTimer>()) {
  WatchTimer->setInterval(WatchMs);
  connect(WatchTimer.get(), &QTimer::timeout, this, &TAudioOutput::Watch);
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
  Sink->setBufferSize(pcm.Format.bytesForDuration(int64_t{AskedLatencyMs} * 1000));
  connect(Sink.get(), &QAudioSink::stateChanged, this, &TAudioOutput::SinkStateChanged);
  vDurationUs = pcm.Format.durationForBytes(static_cast<qint32>(pcm.DataSize));
  LastPosition = -1;
  FirstSoundMs = -1;
  AllHandedOver = false;
  SinceAdvance.start();
  SincePlay.start();
  Sink->start(Source.get());
  const QAudio::Error error = Sink->error();
  if (error != QAudio::NoError || Sink->state() == QAudio::StoppedState) {
    Stop();
    Refuse(error == QAudio::NoError ? PlaybackOpenError : static_cast<uint32_t>(error), SinkErrorText(error));
  }
  WatchTimer->start();
}

void TAudioOutput::Stop() {
  WatchTimer->stop();
  if (Sink) {
    Sink->disconnect(this);
    Sink->stop();
  }
  Sink.reset();
  Source.reset();
  Wave.reset();
  vDurationUs = 0;
}

bool TAudioOutput::Playing() const { return Sink != nullptr; }

int64_t TAudioOutput::PlayedUs() const { return Sink ? Sink->processedUSecs() : -1; }

bool TAudioOutput::Advancing() const { return Sink && SinceAdvance.elapsed() < StalledMs; }

void TAudioOutput::SinkStateChanged() {
  if (!Sink) return;
  switch (Sink->state()) {
    case QAudio::IdleState:
      // Idle before the image is used up means the server ran dry: a gap in
      // the signal. Playback picks up again by itself once data arrives.
      if (Source && Source->atEnd()) {
        AllHandedOver = true;
      } else {
        DebugOut(QString("Audio underrun at %1 s of %2 s: the sound server ran out of data")
                     .arg(double(PlayedUs()) / 1e6, 0, 'f', 2)
                     .arg(double(vDurationUs) / 1e6, 0, 'f', 2));
      }
      break;
    case QAudio::StoppedState:
      if (Sink->error() != QAudio::NoError) {
        // The server went away while playing. Nothing is left to hear, so this
        // ends like a played-out sound; the sink is dropped outside its own signal.
        DebugOut(QString::fromStdString(PlaybackErrorMessage(Sink->error(), SinkErrorText(Sink->error()))));
        QTimer::singleShot(0, this, &TAudioOutput::Drained);
      }
      break;
    default:
      break;
  }
}

// The sink turns idle when it has read the last byte, while up to its whole
// buffer and the device's latency are still to be heard. The end takes both:
// the device's own position has reached the last sample, and the sound has
// had its own length of real time since its first sample was heard. (The
// position is interpolated between the server's reports; it never passes
// what was written, but it runs on while a starved server stands still.)
void TAudioOutput::Watch() {
  if (!Sink) return;
  const int64_t position = PlayedUs();
  if (position != LastPosition) {
    LastPosition = position;
    SinceAdvance.restart();
    if (FirstSoundMs < 0 && position > 0) FirstSoundMs = SincePlay.elapsed() - position / 1000;
  }
  if (!AllHandedOver && Source && Source->atEnd() && Sink->state() == QAudio::IdleState) AllHandedOver = true;
  if (!AllHandedOver) return;
  const int64_t resting = SinceAdvance.elapsed();
  const bool reached = position >= vDurationUs || (position >= vDurationUs - NearEndUs && resting >= SettledMs);
  const bool ended = reached && FirstSoundMs >= 0 && (SincePlay.elapsed() - FirstSoundMs) * 1000 >= vDurationUs;
  if (!ended && resting < StalledMs) return;
  if (!ended)
    DebugOut(QString("Audio output stalled at %1 s of %2 s; playback ends")
                 .arg(double(position) / 1e6, 0, 'f', 2)
                 .arg(double(vDurationUs) / 1e6, 0, 'f', 2));
  Drained();
}

void TAudioOutput::Drained() {
  Stop();
  emit Finished();
}

}  // namespace tessel
