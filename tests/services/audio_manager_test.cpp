/*
 * Checks the sound player on a headless engine: a sound name is turned into a clip by the clip
 * holder, and the player makes a child object that plays it and is removed when it ends. Sounds
 * are observed through those child objects and through the player's activeAudio() list, which is
 * tidied a little later than the objects go. The player, the clip holder and the pool come into
 * being on first use and outlive scene loads. Muting is a shared variable, so it is reset around
 * each test.
 */
#include "game/services/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/resources.h"
#include "engine/platform/headless_host.h"
#include "game/game.h"
#include "game/services/sound_source.h"
#include "game/state/vars.h"

using game::AudioManager;
using game::SoundSource;
using game::Vars;

namespace {

// Counts the sound objects under the player (there is no other way to see what plays).
int soundObjects(const std::string& name) {
  // The player must still exist, as the pointer is used without a check.
  AudioManager* m = AudioManager::Instance();
  int n = 0;
  // An object that is already destroyed may still be listed among the children, so it is not
  // counted.
  for (engine::GameObject* c : m->gameObject().transform.children())
    if (!c->destroyed() && c->name == name) ++n;
  return n;
}

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound card is needed: the dummy driver mixes into nothing (an explicit choice wins).
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Vars::reset();
    game::registerGame();
    if (!engine::Resources::hasTemplate("ObjectPool"))
      engine::Resources::registerTemplate("ObjectPool", [](engine::GameObject* parent) {
        return engine::Engine::current().createObject("ObjectPool", parent);
      });
    // Two empty scenes, enough to have one loaded and another to change to.
    e.registerScene("one", 0, [](engine::Engine&) {});
    e.registerScene("two", 1, [](engine::Engine&) {});
    e.loadSceneNow("one");
  }
  void TearDown() override { Vars::reset(); }
  engine::HeadlessHost host;
  // Refers into host, so it has to be declared after it.
  engine::Engine& e = host.engine();
};

TEST_F(AudioManagerTest, CreationMakesTheClipHolderThenThePoolAndAllSurvive) {
  AudioManager* m = AudioManager::Instance();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->activeAudio().empty());
  EXPECT_EQ(m->transform().position(), (engine::Vec3{0, 0, 0}));
  engine::GameObject* holder = e.find("soundSource");
  engine::GameObject* pool = e.find("Pool");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(pool, nullptr);
  // Ids grow in order of creation, so the smaller one was made first.
  EXPECT_LT(holder->id(), pool->id()) << "the clip holder is made before the pool";
  EXPECT_EQ(Vars::soundSource.get(), holder->getComponent<SoundSource>());
  ASSERT_NE(Vars::soundSource->snd_btn, nullptr) << "clips load from assets/sounds";
  EXPECT_EQ(Vars::soundSource->snd_clear->name(), "snd_clear");

  e.loadScene("two");
  // loadScene() takes effect with a frame, unlike loadSceneNow().
  host.frame();
  EXPECT_EQ(AudioManager::Instance(), m);
  EXPECT_EQ(e.find("soundSource"), holder);
}

// The sound files are read once: scene loads keep the holder, and a holder made again (a new run
// in the same process) gets the very clips already read.
TEST_F(AudioManagerTest, SoundFilesAreReadOnce) {
  ASSERT_NE(AudioManager::Instance(), nullptr);
  SoundSource* holder = Vars::soundSource.get();
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->snd_btn, nullptr);
  // Keeps the addresses of the clips, so the comparison below holds only if the second holder
  // shares the same objects; equal copies would fail it.
  const std::vector<const engine::AudioClip*> clips{holder->snd_btn.get(), holder->snd_select.get(), holder->snd_wrong.get(), holder->snd_clear.get()};
  e.loadSceneNow("two");
  e.loadSceneNow("one");
  EXPECT_EQ(Vars::soundSource.get(), holder);
  // The first holder is still alive here, so both exist at once.
  engine::GameObject* again = engine::Resources::instantiate("soundSource");
  ASSERT_NE(again, nullptr);
  auto* second = again->getComponent<SoundSource>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(clips,
            (std::vector<const engine::AudioClip*>{second->snd_btn.get(), second->snd_select.get(), second->snd_wrong.get(),
                                                    second->snd_clear.get()}));
}

TEST_F(AudioManagerTest, ClipNamesAndUnknownNamesPlayTheClick) {
  const std::pair<const char*, const char*> cases[] = {
      {"snd_btn", "Audio: snd_btn"},     {"snd_select", "Audio: snd_select"}, {"snd_wrong", "Audio: snd_wrong"},
      {"snd_clear", "Audio: snd_clear"}, {"snd_nothing", "Audio: snd_btn"},   {"", "Audio: snd_btn"},
  };
  for (const auto& [name, object] : cases) {
    // No frame runs between the cases, so clicks from earlier ones are still present. Only the
    // increase by one shows that this call made a sound.
    const int before = soundObjects(object);
    game::playSound(name);
    EXPECT_EQ(soundObjects(object), before + 1) << name;
  }
}

TEST_F(AudioManagerTest, MutedPlaysCreateNothingAndReturnNothing) {
  AudioManager* m = AudioManager::Instance();
  // Counts the objects of the whole engine, so a muted play that left one anywhere would show.
  const std::size_t objects = e.objectCount();
  Vars::snd = 1;
  EXPECT_EQ(m->Play(Vars::soundSource->getSnd("snd_btn"), 1), nullptr);
  game::playSound("snd_clear");
  EXPECT_EQ(e.objectCount(), objects);
  EXPECT_TRUE(m->activeAudio().empty());

  // 0 means sound on and 1 means muted.
  Vars::snd = 0;
  engine::AudioSource* s = m->Play(Vars::soundSource->getSnd("snd_btn"), 0.5f);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->gameObject().name, "Audio: snd_btn");
  EXPECT_EQ(s->gameObject().transform.parent(), &m->gameObject());
  EXPECT_FLOAT_EQ(s->volume, 0.5f);
  EXPECT_FLOAT_EQ(s->dopplerLevel, 0.2f);
  EXPECT_FLOAT_EQ(s->minDistance, 150);
  EXPECT_FLOAT_EQ(s->maxDistance, 1500);
  EXPECT_FALSE(s->loop);
  EXPECT_TRUE(s->isPlaying());
  ASSERT_EQ(m->activeAudio().size(), 1u);
  EXPECT_FLOAT_EQ(m->activeAudio()[0].defaultVolume, 0.5f);

  EXPECT_EQ(m->Play(nullptr, 1), nullptr) << "no clip, no sound";
}

TEST_F(AudioManagerTest, TwoSoundsInOneFramePlayToTheirEndsAndAreTidiedAway) {
  AudioManager* m = AudioManager::Instance();
  game::playSound("snd_clear");
  game::playSound("snd_btn");
  ASSERT_EQ(m->activeAudio().size(), 2u);
  engine::ComponentRef<engine::AudioSource> longer = m->activeAudio()[0].source;
  engine::ComponentRef<engine::AudioSource> shorter = m->activeAudio()[1].source;
  const double clearLength = longer->clip->length(), btnLength = shorter->clip->length();
  // The difference must exceed the time spent past the click's end below, or the longer sound
  // might already be over when it is checked.
  ASSERT_GT(clearLength, btnLength + 0.1);
  const double start = e.time();

  // Stops 0.02 s before the click ends; the next step of 0.05 s goes about 0.03 s past it.
  host.advance(btnLength - 0.02);
  EXPECT_TRUE(longer && shorter) << "both sound while the shorter one lasts";
  EXPECT_TRUE(shorter->isPlaying());
  host.advance(0.05);
  EXPECT_FALSE(shorter) << "the click's object dies after its length";
  ASSERT_TRUE(longer) << "a click does not cut the longer sound";
  EXPECT_TRUE(longer->isPlaying());
  // The object goes first, and its entry in the list is dropped by a later frame.
  host.frame();
  EXPECT_EQ(m->activeAudio().size(), 1u) << "the finished one is tidied from the list";

  // Waits only for what is left of the longer sound, by subtracting the engine time passed since
  // both started.
  host.advance(clearLength - (e.time() - start) - 0.02);
  EXPECT_TRUE(longer);
  host.advance(0.05);
  EXPECT_FALSE(longer);
  host.frame();
  EXPECT_TRUE(m->activeAudio().empty());
  EXPECT_EQ(soundObjects("Audio: snd_clear"), 0);
}

TEST_F(AudioManagerTest, NothingHappensOnceThePlayerIsGone) {
  AudioManager* m = AudioManager::Instance();
  e.destroy(&m->gameObject());
  host.frame();
  // Once destroyed, the player is not made again: Instance() gives null, and playSound() has to
  // accept that without creating anything.
  EXPECT_EQ(AudioManager::Instance(), nullptr);
  const std::size_t objects = e.objectCount();
  game::playSound("snd_btn");
  EXPECT_EQ(e.objectCount(), objects);
}

}  // namespace
