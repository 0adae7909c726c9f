#include "radio/sound_player.h"

#include <alsa/asoundlib.h>

#include <vector>

#include "radio/audio_devices.h"

namespace {

// About half a second of buffer, so that a slow frame does not starve the
// sound, and a start as soon as any sample is written.
int configure(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_U8);
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 1);
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, SoundPlayer::sampleRate, 0);
  unsigned bufferUs = 500000, periodUs = 50000;
  if (err >= 0) err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
  if (err >= 0) err = snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
  if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
  if (err < 0) return err;
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  err = snd_pcm_sw_params_current(pcm, sw);
  if (err >= 0) err = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
  if (err >= 0) err = snd_pcm_sw_params(pcm, sw);
  return err;
}

// Writes as much of the rest of the sound as the device takes now; false
// when the device failed (the rest of the sound is then dropped).
bool writeSome(SoundPlayer* player) {
  for (int tries = 0; player->written < player->samples.size() && tries < 4; tries++) {
    snd_pcm_sframes_t put = snd_pcm_writei(player->handle, player->samples.data() + player->written,
                                           player->samples.size() - player->written);
    if (put > 0) {
      player->written += static_cast<size_t>(put);
      continue;
    }
    if (put == 0 || put == -EAGAIN) return true;
    // An underrun after a slow frame: prepare again and go on.
    if ((put == -EPIPE || put == -ESTRPIPE) && snd_pcm_recover(player->handle, static_cast<int>(put), 1) >= 0)
      continue;
    player->written = player->samples.size();
    return false;
  }
  return true;
}

}  // namespace

bool playWav(SoundPlayer*& player, const Config& config, const std::string& wav) {
  std::vector<std::string> names;
  int device = speakerDevice(config, names);
  if (device < 0 || wav.size() <= SoundPlayer::headerBytes) {
    closePlayer(player);
    return false;
  }
  if (player && player->name != names[device]) closePlayer(player);
  if (!player) {
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, names[device].c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err >= 0) err = configure(pcm);
    if (err < 0) {
      if (pcm) snd_pcm_close(pcm);
      return false;
    }
    player = new SoundPlayer;
    player->handle = pcm;
    player->device = device;
    player->name = names[device];
  }
  player->device = device;
  // A sound still playing stops at once.
  snd_pcm_drop(player->handle);
  player->samples.assign(wav, SoundPlayer::headerBytes);
  player->written = 0;
  bool played = snd_pcm_prepare(player->handle) >= 0 && writeSome(player) && player->written > 0;
  // An unplugged device never works again on this handle: the next sound
  // opens it afresh.
  if (!played && snd_pcm_state(player->handle) == SND_PCM_STATE_DISCONNECTED) closePlayer(player);
  return played;
}

void pollPlayer(SoundPlayer* player) {
  if (player) writeSome(player);
}

void closePlayer(SoundPlayer*& player) {
  if (!player) return;
  snd_pcm_drop(player->handle);
  snd_pcm_close(player->handle);
  delete player;
  player = nullptr;
}
