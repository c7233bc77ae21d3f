/*
 * Plays the batting games' sounds, each kind through its own audio source. The methods that choose
 * a clip pass its index to `playClip`, which checks it; the others replay whatever clip their
 * source holds.
 */
#include "shell/behaviours/behaviours.h"

namespace shell {
namespace {

constexpr int kSixClip = 2;

}  // namespace

void audioManager::playClip(engine::AudioSource* source,
                            const std::vector<std::shared_ptr<const engine::AudioClip>>& clips,
                            int index, std::string_view what) {
    // A missing source is silent, while an index outside the list is logged and leaves the
    // source's clip unchanged.
    if (!source) return;
    if (index < 0 || index >= int(clips.size())) {
        app().log().warning("audioManager: no " + std::string(what) + " clip " +
                            std::to_string(index));
        return;
    }
    source->clip = clips[std::size_t(index)];
    source->play();
}

void audioManager::PlayRandomBounceAudio(int index) {
    const int count = int(bounceClips.size());
    // Only the clips between the first and the last are drawn; with no such clip, the first.
    const bool drawn = index == -1 && count > 2;
    // With four clips the draw gives 1 or 2.
    playClip(bounceAudioSource.get(), bounceClips, drawn ? app().random().range(1, count - 1) : 0,
             "bounce");
}

void audioManager::PlayBounceAudio() {
    // After a random bounce this repeats the clip drawn then, as `playClip` leaves it on the
    // source.
    if (engine::AudioSource* source = bounceAudioSource.get()) source->play();
}

void audioManager::PlayWicketAudio(int _index) {
    playClip(wicketAudioSource.get(), wicketClips, _index, "wicket");
}

void audioManager::PlayBatHitAudio() {
    if (engine::AudioSource* source = batHitAudioSource.get()) source->play();
}

void audioManager::PlayFourApplauseAudio() {
    const int count = int(applauseClips.size());
    playClip(applauseAudioSource.get(), applauseClips, app().random().range(0, count - 1), "four");
}

void audioManager::PlaySixApplauseAudio() {
    playClip(applauseAudioSource.get(), applauseClips, kSixClip, "six");
}

}  // namespace shell
