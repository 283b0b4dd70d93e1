#include "app/audio_output.h"
#include "app/sound_player.h"

namespace tessel {

namespace {

class TAudioSoundPlayer : public TSoundPlayer {
 public:
  TAudioSoundPlayer() {
    QObject::connect(&Output, &TAudioOutput::Finished, [this] {
      if (Finished) Finished();
    });
  }
  void Play(std::shared_ptr<const TWaveFile> wave) override { Output.Play(std::move(wave)); }
  void Stop() override { Output.Stop(); }
  bool Advancing() const override { return Output.Advancing(); }
  int64_t PlayedUs() const override { return Output.PlayedUs(); }

 private:
  TAudioOutput Output;
};

}  // namespace

std::unique_ptr<TSoundPlayer> MakeAudioPlayer() { return std::make_unique<TAudioSoundPlayer>(); }

}  // namespace tessel
