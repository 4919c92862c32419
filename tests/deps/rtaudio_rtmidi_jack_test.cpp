// RtAudio and RtMidi against the JACK dummy server tools/test-env starts
// (44100 Hz, period 512).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RtAudio.h"
#include "RtMidi.h"

using namespace std::chrono_literals;

namespace {

// Runs one audio stream and one MIDI message through a live JACK server. Both arrive
// asynchronously, so the tests poll a condition every 5 ms until it holds or the limit passes. The
// audio callback reports through an atomic counter handed over as user data, so that counter must
// outlive the stream.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Runs on the audio thread. The stream is interleaved stereo, hence frames * 2 floats, and
// returning 0 keeps it running.
int countBlocks(void* out, void*, unsigned int frames, double, RtAudioStreamStatus, void* user)
{
    std::fill_n(static_cast<float*>(out), frames * 2, 0.f);
    ++*static_cast<std::atomic<int>*>(user);
    return 0;
}

} // namespace

TEST(RtAudioJack, RunsAStreamOnTheSystemDeviceAtTheServerRate)
{
    std::string lastError;
    RtAudio audio(RtAudio::UNIX_JACK,
                  [&](RtAudioErrorType, const std::string& text) { lastError = text; });
    const std::vector<unsigned int> ids = audio.getDeviceIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_GE(ids[0], 129u);
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(ids[0]);
    EXPECT_EQ(info.name, "system");
    EXPECT_EQ(info.outputChannels, 2u);
    EXPECT_EQ(info.inputChannels, 2u);

    RtAudio::StreamParameters out;
    out.deviceId = ids[0];
    out.nChannels = 2;
    std::atomic<int> blocks{0};
    unsigned int frames = 256;
    // The server fixes the rate, so 48000 is refused and the error text names the rate that would
    // work.
    EXPECT_NE(audio.openStream(&out, nullptr, RTAUDIO_FLOAT32, 48000, &frames, countBlocks, &blocks),
              RTAUDIO_NO_ERROR);
    EXPECT_NE(lastError.find("44100"), std::string::npos) << lastError;

    ASSERT_EQ(audio.openStream(&out, nullptr, RTAUDIO_FLOAT32, 44100, &frames, countBlocks, &blocks),
              RTAUDIO_NO_ERROR) << lastError;
    EXPECT_EQ(frames, 512u) << "the buffer is the server's period";
    ASSERT_EQ(audio.startStream(), RTAUDIO_NO_ERROR) << lastError;
    EXPECT_TRUE(waitFor([&] { return blocks >= 4; })) << "callbacks seen: " << blocks;
    EXPECT_EQ(audio.stopStream(), RTAUDIO_NO_ERROR);
    audio.closeStream();
}

TEST(RtMidiJack, MessagesTravelFromAnOutputToAVirtualInput)
{
    RtMidiIn in(RtMidi::UNIX_JACK, "orrinvale-smoke-in");
    in.openVirtualPort("notes"); // isPortOpen() stays false for virtual ports

    RtMidiOut out(RtMidi::UNIX_JACK, "orrinvale-smoke-out");
    // Starts at the port count, an index no port has, so a failed search trips the assertion
    // below.
    unsigned int target = out.getPortCount();
    for (unsigned int i = 0; i < out.getPortCount(); ++i)
        if (out.getPortName(i) == "orrinvale-smoke-in:notes")
            target = i;
    ASSERT_LT(target, out.getPortCount()) << "virtual input not listed";
    out.openPort(target);
    ASSERT_TRUE(out.isPortOpen());

    const std::vector<unsigned char> noteOn{0x90, 60, 100};
    out.sendMessage(&noteOn);
    std::vector<unsigned char> received;
    // getMessage leaves the vector empty while nothing is queued, so a non-empty one means the
    // note has arrived.
    EXPECT_TRUE(waitFor([&] {
        in.getMessage(&received);
        return !received.empty();
    }));
    EXPECT_EQ(received, noteOn);
}
