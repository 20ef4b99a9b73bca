// The music effect's settings and the level each captured packet sends while the effect is shown.
#include "lighting/MusicRhythm.h"

#include <algorithm>

#include "lighting/LightEffectBits.h"
#include "lighting/MusicLevel.h"

bool MusicRhythm::OnMusicEffect(int effect) {
    // Any other value, including 0, leaves the current effect as it was and returns false so the
    // caller can tell.
    if (effect != 1 && effect != 2) return false;
    m_effect = effect;
    return true;
}

void MusicRhythm::OnSensitivity(int position) {
    // The clamped position is stored as well, so TakeControls can rebuild the sensitivity later;
    // e.g. 150 becomes 100 and gives 2.0, while -5 becomes 0 and gives 0.
    m_sliderPosition = std::clamp(position, 0, kSliderMax);
    m_sensitivity = SensitivityFromSlider(m_sliderPosition);
}

bool MusicRhythm::OnPeriod(int periodMs) {
    if (periodMs <= 0) return false;
    // exchange stores the new period and returns the old one, so the listener is told only of real
    // changes, on the calling thread; an unchanged period still returns true.
    if (m_periodMs.exchange(periodMs) != periodMs && m_periodListener) m_periodListener(periodMs);
    return true;
}

bool MusicRhythm::OnMusicColour(int index) {
    if (index < 0 || index >= kMusicColourCount) return false;
    m_colour = index;
    return true;
}

void MusicRhythm::TakeControls() {
    m_sensitivity = SensitivityFromSlider(m_sliderPosition);
}

int MusicRhythm::OnMusicPacket(const int16_t* samples, int count) {
    // A null or short packet still sends level 0, since MusicLevelOfPacket answers 0 for it.
    if (!Sending() || !m_sender) return -1;
    return m_sender(MusicLevelOfPacket(samples, count), m_sensitivity.load(), m_effect.load(),
                    m_colour.load());
}
