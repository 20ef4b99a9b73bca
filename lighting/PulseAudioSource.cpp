// fragsize is one period: left at its default the server buffers about two seconds before the
// first packet arrives, and the keyboard's lights would trail the music by as much.
#include "lighting/PulseAudioSource.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

uint32_t PeriodBytes(int periodMs) {
    // Frames per period, truncated by the integer division; a period of 0 or less counts as 1 ms,
    // so the fragment is never empty. For 33 ms this is kSampleRate * 33 / 1000 frames.
    int frames = PulseAudioSource::kSampleRate * (periodMs > 0 ? periodMs : 1) / 1000;
    // Each frame holds kChannels signed 16-bit samples, hence 2 bytes per channel.
    return static_cast<uint32_t>(frames * PulseAudioSource::kChannels * 2);
}

} // namespace

PulseAudioSource::~PulseAudioSource() {
    Close();
}

bool PulseAudioSource::Open(int periodMs, WaveFormat& format) {
    // Reopening drops any stream already held, so at most one stream is open at a time.
    Close();
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = kSampleRate;
    sampleFormat.channels = kChannels;
    pa_buffer_attr attributes{};
    // Setting the other fields to -1 lets the server choose them; only fragsize is fixed.
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(-1);
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = PeriodBytes(periodMs);
    int error = 0;
    // Records the default sink's monitor source, that is, what is being played.
    m_stream = pa_simple_new(nullptr, "Molvane", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "Music level",
                             &sampleFormat, nullptr, &attributes, &error);
    if (m_stream == nullptr) return false;
    // format is filled only on success; on failure it keeps whatever the caller passed in.
    format.channels = kChannels;
    format.sampleRate = kSampleRate;
    format.bitsPerSample = 16;
    format.blockAlign = kChannels * 2;
    format.bytesPerSecond = format.blockAlign * kSampleRate;
    return true;
}

bool PulseAudioSource::Read(int periodMs, std::vector<int16_t>& samples) {
    if (m_stream == nullptr) return false;
    // Half the period's byte count, as each sample is 2 bytes; pa_simple_read blocks until that
    // many bytes have arrived.
    samples.resize(PeriodBytes(periodMs) / 2);
    int error = 0;
    if (pa_simple_read(m_stream, samples.data(), samples.size() * 2, &error) < 0) {
        // A failed read leaves the vector empty, so stale samples are never handed on.
        samples.clear();
        return false;
    }
    return true;
}

void PulseAudioSource::Close() {
    if (m_stream != nullptr) pa_simple_free(m_stream);
    m_stream = nullptr;
}
