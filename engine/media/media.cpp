/*
 * Runs the sound, animation and effect components. Audio and Animation each hook a tick into the
 * App's Animate phase and walk a list of Refs, which sources and animators join in awake and from
 * which dead ones are dropped first. A source turns its clip and volume into calls on the current
 * backend and, when the clip's length is known, tells by the unscaled clock when it ends. An
 * animator takes at most one transition a step, then moves its clip time and calls the events it
 * crossed. Particles and trails advance on scaled time in their own update and lateUpdate.
 */
#include "engine/media/media.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

// --- recording backend

void RecordingAudioBackend::play(int source, const AudioClip& clip, float volume, bool loop) {
    events_.push_back({Event::Play, source, clip.name, volume, loop});
    // A source played again logs another event but is listed once.
    if (std::find(playing_.begin(), playing_.end(), source) == playing_.end()) {
        playing_.push_back(source);
    }
}

void RecordingAudioBackend::stop(int source) {
    events_.push_back({Event::Stop, source, {}, 0, false});
    // Clips do not run out by themselves here: a source counts as playing until it is stopped, and
    // clear() drops the events but not this list.
    std::erase(playing_, source);
}

void RecordingAudioBackend::setVolume(int source, float volume) {
    events_.push_back({Event::Volume, source, {}, volume, false});
}

bool RecordingAudioBackend::isPlaying(int source) const {
    return std::find(playing_.begin(), playing_.end(), source) != playing_.end();
}

std::vector<std::string> RecordingAudioBackend::playedClips() const {
    std::vector<std::string> clips;
    for (const Event& event : events_) {
        if (event.kind == Event::Play) clips.push_back(event.clip);
    }
    return clips;
}

// --- audio

Audio::Audio(App& app) {
    auto recording = std::make_unique<RecordingAudioBackend>();
    // Taken before the move below, which leaves the local pointer null; backend_ stays the owner.
    recording_ = recording.get();
    backend_ = std::move(recording);
    app.addFrameHook(FramePhase::Animate, [this] { tick(); });
}

Audio::~Audio() = default;

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Ignoring null keeps backend_ set, which backend() relies on when it dereferences it.
    if (!backend) return;
    backend_ = std::move(backend);
    // The assignment above destroyed the backend this may have pointed to.
    recording_ = nullptr;
}

void Audio::setMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.f, 1.f);
    for (auto& source : sources_) {
        // Setting a source to its own volume sends the product with the new master: 0.5 under a
        // master of 0.4 plays at 0.2. Silent sources pick the master up in play().
        if (AudioSource* alive = source.get()) alive->setVolume(alive->volume());
    }
}

void Audio::tick() {
    std::erase_if(sources_, [](const Ref<AudioSource>& source) { return !source; });
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (AudioSource* source = sources_[i].get()) source->tick();
    }
}

// --- audio source

void AudioSource::awake() {
    if (audio_) return;  // play() before awake already joined the App's audio
    audio_ = &audio(app());
    // Counting up first makes the first id 1, so 0 marks a source that has not joined yet.
    id_ = ++audio_->nextSource_;
    audio_->sources_.emplace_back(this);
}

void AudioSource::start() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    // This also cancels a delayed start that is still pending.
    stop();
}

void AudioSource::play() {
    if (!audio_) awake();
    // Cleared before the clip check, so a delayed start without a clip warns once instead of on
    // every tick.
    pendingStart_ = -1;
    if (!clip) {
        app().log().warning("AudioSource on \"" + gameObject().name() + "\": no clip to play");
        return;
    }
    audio_->backend().play(id_, *clip, volume_ * audio_->masterVolume(), loop);
    playing_ = true;
    startedAt_ = app().time().unscaledTime();
}

void AudioSource::playDelayed(double seconds) {
    if (!audio_) awake();
    // At time 12, a delay of 1.5 gives 13.5, and the first tick from then on calls play(). The
    // clamp keeps a negative delay from producing a value below zero, which would read as no start
    // pending. A second call replaces the first.
    pendingStart_ = app().time().unscaledTime() + std::max(seconds, 0.0);
}

void AudioSource::stop() {
    pendingStart_ = -1;
    if (!playing_) return;
    playing_ = false;
    if (audio_) audio_->backend().stop(id_);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return true;
    // With a known length the clock decides, not the backend: a 2 second clip started at 10 is
    // over at 12.
    if (clip->durationSeconds > 0) {
        return app().time().unscaledTime() - startedAt_ < clip->durationSeconds;
    }
    // playing_ is set in play() after audio_ was, so audio_ is not null here.
    return audio_->backend().isPlaying(id_);
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (playing_ && audio_) audio_->backend().setVolume(id_, volume_ * audio_->masterVolume());
}

void AudioSource::tick() {
    // The small tolerance lets a start through when rounding leaves the clock a hair short of the
    // sum made in playDelayed().
    if (pendingStart_ >= 0 && app().time().unscaledTime() >= pendingStart_ - 1e-9) play();
    // Settles the flag once the clip has run out; a later stop() then returns early and sends the
    // backend nothing.
    if (playing_ && !isPlaying()) playing_ = false;
}

// --- animator

Animation::Animation(App& app) : app_(app) {
    app.addFrameHook(FramePhase::Animate, [this] { tick(); });
}

void Animation::tick() {
    std::erase_if(animators_, [](const Ref<Animator>& animator) { return !animator; });
    const Time& time = app_.time();
    // Goes by index because advance() calls events, and one that adds an Animator can grow this
    // list and move its storage.
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* animator = animators_[i].get();
        if (!animator || !animator->isActiveAndEnabled()) continue;
        const double dt = animator->updateMode == Animator::UpdateMode::UnscaledTime
                              ? time.unscaledDeltaTime()
                              : time.deltaTime();
        app_.guarded("animator", [&] { animator->advance(dt * animator->speed); });
    }
}

void Animator::awake() {
    app().extension<Animation>().animators_.emplace_back(this);
}

void Animator::addClip(AnimationClip clip) {
    // The first named clip becomes the current one, so an animator runs without a call to play().
    // The name has to be read before the move below.
    if (current_.empty()) current_ = clip.name;
    clips_.push_back(std::move(clip));
}

void Animator::addTransition(std::string trigger, std::string clip) {
    transitions_.emplace_back(std::move(trigger), std::move(clip));
    transitionsSettled_ = false;
}

const AnimationClip* Animator::findClip(std::string_view name) const {
    for (const AnimationClip& clip : clips_) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

void Animator::play(std::string_view clip) {
    // An unknown name leaves the current clip and its time as they were.
    if (!findClip(clip)) {
        app().log().warning("Animator on \"" + gameObject().name() + "\": no clip " +
                            std::string(clip));
        return;
    }
    current_ = std::string(clip);
    clipTime_ = 0;
}

void Animator::setTrigger(std::string_view name) {
    if (isTriggerSet(name)) return;
    triggers_.emplace_back(name);
    transitionsSettled_ = false;
}

void Animator::resetTrigger(std::string_view name) {
    std::erase(triggers_, name);
}

bool Animator::isTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

namespace {
// Linear search shared by const and mutable callers. The pointer leads into the vector, so it
// holds only until the next insertion; null means the name is absent.
template <class Values>
auto valueOf(Values& values, std::string_view name) -> decltype(&values.front().second) {
    for (auto& [key, value] : values) {
        if (key == name) return &value;
    }
    return nullptr;
}
}  // namespace

void Animator::setFloat(std::string_view name, float value) {
    if (float* existing = valueOf(values_, name)) {
        *existing = value;
    } else {
        values_.emplace_back(std::string(name), value);
    }
}

float Animator::getFloat(std::string_view name) const {
    const float* value = valueOf(values_, name);
    return value ? *value : 0.f;
}

void Animator::setBool(std::string_view name, bool value) {
    // Bools, integers and floats share one set of names, so setting a bool overwrites a float of
    // the same name.
    setFloat(name, value ? 1.f : 0.f);
}
bool Animator::getBool(std::string_view name) const {
    return getFloat(name) != 0;
}
void Animator::setInteger(std::string_view name, int value) {
    // A float holds whole numbers exactly up to 16777216; 16777217 reads back as 16777216.
    setFloat(name, static_cast<float>(value));
}
int Animator::getInteger(std::string_view name) const {
    // The cast cuts towards zero: a stored 2.7 reads as 2.
    return static_cast<int>(getFloat(name));
}

void Animator::advance(double dt) {
    if (!transitionsSettled_) {
        // Set before the search, so a pass that finds no set trigger leaves the list settled and
        // later steps skip it.
        transitionsSettled_ = true;
        for (const auto& [trigger, clip] : transitions_) {
            // Transitions are tried in the order they were added, whatever order the triggers were
            // set in.
            if (!isTriggerSet(trigger)) continue;
            resetTrigger(trigger);
            play(clip);
            transitionsSettled_ = false;  // another set trigger may take the next one
            break;
        }
    }
    const AnimationClip* clip = findClip(current_);
    if (!clip) return;
    const double from = clipTime_;
    double to = from + dt;
    // Events fire when play crosses their time; a looping clip wraps and fires them again.
    auto fire = [&](double lo, double hi, bool includeLo) {
        for (const AnimationEvent& event : clip->events) {
            // The lower end is normally left out, because the step before already covered it; a
            // step from 0 includes it so that events at time 0 are called.
            const bool after = includeLo ? event.time >= lo : event.time > lo;
            if (after && event.time <= hi && event.call) event.call();
        }
    };
    // Keeps a length of zero away from the fmod below.
    if (clip->length <= 0) {
        fire(from, 0, true);
        to = 0;
    } else if (to < clip->length) {
        fire(from, to, from == 0);
    } else if (clip->loop) {
        // A wrap takes two ranges. With length 1, going from 0.9 by 0.3 calls the events after 0.9
        // up to 1, then those from 0 to 0.2, where the time ends up.
        fire(from, clip->length, from == 0);
        to = std::fmod(to, clip->length);
        fire(0, to, true);
    } else {
        // For a clip already held at its end, from equals the length and the range is empty, so
        // its last events are not called again.
        fire(from, clip->length, from == 0);
        // The next clip starts at 0 and the overshoot is dropped. Its events at time 0 come with
        // the next step. A name that matches no clip holds this one at its end.
        if (!clip->next.empty() && findClip(clip->next)) {
            current_ = clip->next;
            clipTime_ = 0;
            return;
        }
        to = clip->length;
    }
    clipTime_ = to;
}

// --- particles, trails, lines

void ParticleSystem::play() {
    playing_ = true;
}
void ParticleSystem::stop() {
    playing_ = false;
}

float ParticleSystem::ageOf(const Particle& particle) const {
    if (startLifetime <= 0) return 1;
    const double age = (app().time().time() - particle.born) / startLifetime;
    return static_cast<float>(std::clamp(age, 0.0, 1.0));
}

void ParticleSystem::emit(int count) {
    // The first call seeds, even with a count of 0, so randomSeed must be set before the system
    // first updates while playing.
    if (!std::exchange(seeded_, true)) random_.reseed(randomSeed);
    const double now = app().time().time();
    // The cosine of this angle is the lowest height drawn: about 0.906 for 25 degrees, and -1 for
    // 180, the whole sphere. Equal bands of height cover equal areas of a sphere, so a uniform
    // height gives uniform directions.
    const float spread = std::clamp(coneAngle, 0.f, 180.f) * 0.0174532925f;
    for (int i = 0; i < count; ++i) {
        // Uniform over the cone's cap of the unit sphere.
        const float height = random_.range(std::cos(spread), 1.f);
        const float around = random_.range(0.f, 6.2831853f);
        // Rounding could push the difference just below zero, and the root would then be NaN.
        const float side = std::sqrt(std::max(0.f, 1 - height * height));
        const Vec3 local{side * std::cos(around), height, side * std::sin(around)};
        particles_.push_back(
            {transform().position(), transform().rotation() * local * startSpeed, now});
    }
    emitted_ += std::max(count, 0);
}

void ParticleSystem::update() {
    const double now = app().time().time();
    std::erase_if(particles_,
                  [&](const Particle& particle) { return now - particle.born >= startLifetime; });
    const float dt = static_cast<float>(app().time().deltaTime());
    const Vec3 pull{0, -9.81f * gravityModifier * dt, 0};
    for (Particle& particle : particles_) {
        // Velocity changes first, so this frame's pull already counts in the move below.
        particle.velocity += pull;
        particle.position += particle.velocity * dt;
    }
    // Stopping ends emission alone; live particles go on moving and expiring.
    if (!playing_) return;
    // Fractions carry over between frames. At 10 per second and 0.016 seconds a frame, the seventh
    // frame reaches 1.12: one particle leaves and 0.12 stays.
    carry_ += emissionRate * app().time().deltaTime();
    const int whole = static_cast<int>(carry_);
    carry_ -= whole;
    emit(whole);
}

std::vector<Vec3> TrailRenderer::positions() const {
    std::vector<Vec3> out;
    for (const Point& point : points_) out.push_back(point.position);
    return out;
}

float TrailRenderer::widthAt(float along) const {
    return lerpClamped(startWidth, endWidth, along);
}

Color TrailRenderer::colorAt(float along) const {
    return lerp(startColor, endColor, std::clamp(along, 0.f, 1.f));
}

void TrailRenderer::lateUpdate() {
    const double now = app().time().time();
    // Points are added in time order, so the expired ones lead the list.
    const auto kept = std::find_if(points_.begin(), points_.end(),
                                   [&](const Point& point) { return !(now - point.born > time); });
    points_.erase(points_.begin(), kept);
    // A point is added every frame, moved or not. With emitting off, the remaining points still
    // expire above.
    if (emitting) points_.push_back({transform().position(), now});
}

void LineRenderer::setPosition(int index, Vec3 position) {
    // An index outside the line is ignored; only setPositionCount() and setPositions() change the
    // number of points.
    if (index >= 0 && index < positionCount())
        positions_[static_cast<std::size_t>(index)] = position;
}

void LineRenderer::setPositionCount(int count) {
    // Existing points are kept, new ones start at the origin, and a negative count empties the
    // line.
    positions_.resize(static_cast<std::size_t>(std::max(count, 0)), Vec3(0));
}

Vec3 LineRenderer::getPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)]
                                                 : Vec3(0);
}

}  // namespace engine
