#include "menu/audio_manager.h"

#include <optional>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "menu/sound_design.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

Ref<AudioManager>& livingManager() {
  static Ref<AudioManager> manager;
  return manager;
}

// "true" or "false" in any letter case, with spaces around allowed; anything else is no
// boolean word at all.
std::optional<bool> parseBooleanWord(std::u16string_view text) {
  auto isSpace = [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::u16string lower;
  for (char16_t c : text) lower += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  if (lower == u"true") return true;
  if (lower == u"false") return false;
  return std::nullopt;
}

}  // namespace

void AudioManager::visitFields(FieldVisitor& v) { v.field("instance", instance); }

AudioManager* AudioManager::living() { return livingManager().get(); }

void AudioManager::start() {
  AudioManager* alive = living();
  if (alive && alive != this) {
    // The scene was entered again: the first manager keeps playing, this copy goes.
    engine().destroy(object());
    return;
  }
  livingManager() = this;
  if (!instance) instance = this;
  if (object().parent()) object().setParent(nullptr);
  engine().dontDestroyOnLoad(object());
  // Making the sounds takes longer than a frame; they arrive while the menu is already up.
  if (AudioSystem* audio = engine().system<AudioSystem>(); audio && !audio->mixer().hasClip(sounds::MenuMusic))
    audio->prepareClips("sound design", soundDesignJobs());
  Button::onAnyPress = [](Engine& e) { playSound(e, sounds::ButtonPress); };
  InitializeManager();
}

void AudioManager::onDestroy() {
  if (living() == this) livingManager() = nullptr;
}

void AudioManager::InitializeManager() {
  StoredPrefs prefs(prefStore(engine()));
  // A damaged entry stops the loading there: it and the ones after it keep their values.
  std::optional<bool> read = parseBooleanWord(prefs.getString(keys::Music, u"true"));
  if (read) {
    music = *read;
    read = parseBooleanWord(prefs.getString(keys::Sounds, u"true"));
    if (read) sounds = *read;
  }
  apply(engine());
}

void AudioManager::saveSettings(Engine& engine) {
  StoredPrefs prefs(prefStore(engine));
  prefs.setString(keys::Music, music ? u"True" : u"False");
  prefs.setString(keys::Sounds, sounds ? u"True" : u"False");
  prefs.save();
  apply(engine);
}

void AudioManager::apply(Engine& engine) {
  if (AudioSystem* audio = engine.system<AudioSystem>()) {
    audio->mixer().setMusicEnabled(music);
    audio->mixer().setSoundsEnabled(sounds);
  }
}

const char* AudioManager::musicFor(const std::string& sceneName) {
  for (const char* battle : {"CrystorScene", "VarlaScene", "SkarmBallBeachScene", "LastfallScene", "Game"})
    if (sceneName == battle) return sounds::BattleMusic;
  return sounds::MenuMusic;
}

void AudioManager::update() {
  // The manager outlives scenes, so it is the one that notices a new one and picks its loop.
  if (musicScene_ == engine().activeSceneName()) return;
  musicScene_ = engine().activeSceneName();
  if (AudioSystem* audio = engine().system<AudioSystem>()) audio->mixer().playMusic(musicFor(musicScene_));
}

}  // namespace skarm
