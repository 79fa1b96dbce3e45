/*
 * Shows and flips two flags that live in AudioManager; no copy is kept here, so the labels are
 * drawn again from the flags after each flip.
 */
#include "menu/sound_switches.h"

#include "menu/audio_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/ui/elements.h"

namespace skarm {

void SoundSwitches::visitFields(FieldVisitor& v) {
  v.field("musicLabel", musicLabel);
  v.field("soundsLabel", soundsLabel);
}

void SoundSwitches::start() { showLabels(); }

void SoundSwitches::showLabels() {
  if (musicLabel) musicLabel->text = AudioManager::music ? u"MUSIC ON" : u"MUSIC OFF";
  if (soundsLabel) soundsLabel->text = AudioManager::sounds ? u"SOUNDS ON" : u"SOUNDS OFF";
}

void SoundSwitches::switchMusic() {
  AudioManager::music = !AudioManager::music;
  // The flip has to come before the save, which is handed no value and can only store the flags as
  // they stand.
  AudioManager::saveSettings(engine());
  showLabels();
}

void SoundSwitches::switchSounds() {
  AudioManager::sounds = !AudioManager::sounds;
  AudioManager::saveSettings(engine());
  showLabels();
}

}  // namespace skarm
