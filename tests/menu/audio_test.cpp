// The sound preferences: loading them, keeping one audio manager, and what the mixer makes
// of them over a second of output.
#include <cmath>
#include <future>

#include "menu/audio_manager.h"
#include "menu/sound_design.h"
#include "platform/audio/audio_system.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

class AudioTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    engine.addSystem(std::make_unique<AudioSystem>());
    engine.registerScene("SoundScene", [](Engine& e) { e.createObject("AudioManager").addComponent<AudioManager>(); });
    AudioManager::music = AudioManager::sounds = true;
  }
  void TearDown() override {
    AudioManager::music = AudioManager::sounds = true;
    MenuTest::TearDown();
  }
  Mixer& mixer() { return engine.system<AudioSystem>()->mixer(); }
  std::vector<AudioManager*> managers() {
    std::vector<AudioManager*> out;
    for (Object* root : engine.roots())
      if (AudioManager* m = root->getComponent<AudioManager>()) out.push_back(m);
    return out;
  }
  // The loudest sample of one second of output.
  float peakOfOneSecond() {
    std::vector<float> out(2 * static_cast<size_t>(Mixer::kSampleRate), 1.0f);
    mixer().mix(out.data(), Mixer::kSampleRate);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    return peak;
  }
};

TEST_F(AudioTest, ThePreferencesLoadAsBooleanWordsAndABadEntryStopsTheLoadingThere) {
  struct Case {
    const char16_t* music;  // null: absent
    const char16_t* sounds;
    bool musicAfter, soundsAfter;  // from false, false before the load
  };
  const std::vector<Case> cases{Case{nullptr, nullptr, true, true},      Case{u"False", u"FALSE", false, false},
                                Case{u" true\t", u"False", true, false}, Case{u"tRuE", u"true", true, true},
                                Case{u"yes", u"True", false, false},     Case{u"", u"True", false, false},
                                Case{u"True", u"1", true, false},        Case{u"True", nullptr, true, true}};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("music \"" + (c.music ? toUtf8(c.music) : "<absent>") + "\", sounds \"" +
                 (c.sounds ? toUtf8(c.sounds) : "<absent>") + "\"");
    // A store of its own per case: a store has no removal, and absent entries matter here.
    freshScene();
    std::string error;
    auto own = PrefStore::open(dir.file("audio" + std::to_string(i) + ".sqlite3"), error);
    ASSERT_TRUE(own) << error;
    engine.system<StoreSystem>()->setStore(*own);
    if (c.music) own->setString(keys::Music, c.music);
    if (c.sounds) own->setString(keys::Sounds, c.sounds);
    AudioManager::music = AudioManager::sounds = false;
    controller<AudioManager>().InitializeManager();
    EXPECT_EQ(AudioManager::music, c.musicAfter);
    EXPECT_EQ(AudioManager::sounds, c.soundsAfter);
    freshScene();
    engine.system<StoreSystem>()->setStore(*store);
  }
}

TEST_F(AudioTest, OneManagerLivesAcrossSceneLoadsHoweverOftenItsSceneIsEntered) {
  ASSERT_TRUE(engine.loadSceneNow("SoundScene"));
  step();
  ASSERT_EQ(managers().size(), 1u);
  AudioManager* first = managers().front();
  EXPECT_EQ(first->instance.get(), first);
  for (const char* next : {"MenuScene", "SoundScene", "SoundScene", "SettingsScene", "SoundScene"}) {
    engine.loadScene(next);
    step(2);
    ASSERT_EQ(managers().size(), 1u) << "after entering " << next;
    EXPECT_EQ(managers().front(), first) << "after entering " << next;
  }
  EXPECT_EQ(AudioManager::living(), first);
}

TEST_F(AudioTest, TheManagerPlaysTheMenuLoopInMenusAndTheBattleLoopInBattles) {
  EXPECT_STREQ(AudioManager::musicFor("MenuScene"), sounds::MenuMusic);
  EXPECT_STREQ(AudioManager::musicFor("SettingsScene"), sounds::MenuMusic);
  for (const char* battle : {"CrystorScene", "VarlaScene", "SkarmBallBeachScene", "LastfallScene"})
    EXPECT_STREQ(AudioManager::musicFor(battle), sounds::BattleMusic) << battle;
}

TEST_F(AudioTest, ASecondOfOutputSoundsWithThePreferencesOnAndIsSilentWithThemOff) {
  ASSERT_TRUE(engine.loadSceneNow("SoundScene"));
  step(2);
  engine.system<AudioSystem>()->waitUntilPrepared();
  ASSERT_TRUE(mixer().hasClip(sounds::MenuMusic));
  EXPECT_GT(peakOfOneSecond(), 0.05f);  // the menu loop

  AudioManager::music = false;
  AudioManager::saveSettings(engine);
  EXPECT_EQ(store->getString(keys::Music), u"False");
  EXPECT_EQ(store->getString(keys::Sounds), u"True");
  EXPECT_FALSE(store->hasUnsavedChanges());
  EXPECT_EQ(peakOfOneSecond(), 0.0f);
  playSound(engine, sounds::Win);
  EXPECT_GT(peakOfOneSecond(), 0.05f);  // effects still sound

  AudioManager::sounds = false;
  AudioManager::saveSettings(engine);
  EXPECT_EQ(store->getString(keys::Sounds), u"False");
  playSound(engine, sounds::Win);
  playSound(engine, sounds::Hit);
  EXPECT_EQ(peakOfOneSecond(), 0.0f);

  // Switched back on, the music comes back where the manager left it.
  AudioManager::music = true;
  AudioManager::saveSettings(engine);
  EXPECT_GT(peakOfOneSecond(), 0.05f);
}

TEST_F(AudioTest, SoundsAreMadeWhileTheFramesGoOnAndMusicAskedForEarlyStartsWhenItsClipArrives) {
  AudioSystem& audio = *engine.system<AudioSystem>();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<AudioSystem::ClipJob> jobs;
  jobs.push_back([released](Mixer& m) {
    released.wait();  // a clip that takes as long as the test likes
    m.addClip("music/slow", std::vector<float>(4800, 0.25f));
  });
  jobs.push_back([](Mixer& m) { m.addClip("effect/late", std::vector<float>(4800, 0.5f)); });
  audio.prepareClips("slow", std::move(jobs));
  // Frames run while the clip is still being made: nothing here waits for it.
  step(3);
  mixer().playMusic("music/slow");
  mixer().playEffect("effect/late");
  EXPECT_FALSE(mixer().hasClip("music/slow"));
  EXPECT_EQ(peakOfOneSecond(), 0.0f);
  release.set_value();
  audio.waitUntilPrepared();
  ASSERT_TRUE(mixer().hasClip("effect/late"));
  // The music was waiting for its clip; the effect asked for too early is not played late.
  EXPECT_NEAR(peakOfOneSecond(), 0.25f * mixer().musicVolume, 1e-4f);
  // The same set asked for again is not made twice.
  bool again = false;
  audio.prepareClips("slow", {[&again](Mixer&) { again = true; }});
  audio.waitUntilPrepared();
  EXPECT_FALSE(again);
}

TEST_F(AudioTest, AGameThatNeverPlaysMakesNoClipsAndStaysSilent) {
  AudioSystem& audio = *engine.system<AudioSystem>();
  audio.makeNoClips();
  bool made = false;
  audio.prepareClips("never", {[&made](Mixer& m) {
                       made = true;
                       m.addClip("music/never", std::vector<float>(4800, 0.25f));
                     }});
  // The manager asks for the whole sound design as it starts; none of it is made either.
  engine.loadSceneNow("SoundScene");
  step(3);
  audio.waitUntilPrepared();
  EXPECT_FALSE(made);
  EXPECT_FALSE(mixer().hasClip(sounds::MenuMusic));
  mixer().playMusic("music/never");
  mixer().playEffect(sounds::ButtonPress);
  EXPECT_EQ(peakOfOneSecond(), 0.0f);
}

TEST_F(AudioTest, EverySoundOfTheDesignIsMadeAndAudible) {
  Mixer& m = mixer();
  loadSoundDesign(m);
  m.stopMusic();
  for (const char* effect : {sounds::ButtonPress, sounds::Attack, sounds::Hit, sounds::Coin, sounds::Gem,
                             sounds::BoxOpen, sounds::Win, sounds::Loss}) {
    ASSERT_TRUE(m.hasClip(effect)) << effect;
    m.playEffect(effect);
    EXPECT_GT(peakOfOneSecond(), 0.05f) << effect;
  }
}

}  // namespace
}  // namespace skarm::test
