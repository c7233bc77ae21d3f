/*
 * Plays the batting sounds by passing each named event to the shell's audio player. The player is
 * looked up afresh at each call, and without one the call does nothing.
 */
#include "games/cricket/batting/batting.h"

namespace cricket::sounds {
namespace {

// Takes the call as a lambda so that the null check stands in one place.
template <class Play>
void withPlayer(Play&& play) {
    if (shell::audioManager* player = shell::audioManager::Inst) play(*player);
}

}  // namespace

void batHit() {
    withPlayer([](shell::audioManager& p) { p.PlayBatHitAudio(); });
}

void bounce() {
    withPlayer([](shell::audioManager& p) { p.PlayBounceAudio(); });
}

void randomBounce(int index) {
    withPlayer([index](shell::audioManager& p) { p.PlayRandomBounceAudio(index); });
}

void wicket(int index) {
    withPlayer([index](shell::audioManager& p) { p.PlayWicketAudio(index); });
}

void fourApplause() {
    withPlayer([](shell::audioManager& p) { p.PlayFourApplauseAudio(); });
}

void sixApplause() {
    withPlayer([](shell::audioManager& p) { p.PlaySixApplauseAudio(); });
}

}  // namespace cricket::sounds
