// RtAudio and RtMidi are the version-6 builds with the Linux back-ends we
// compile in, and fail cleanly when no JACK server runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "RtAudio.h"
#include "RtMidi.h"

using ::testing::UnorderedElementsAre;

namespace {

// A server name nobody runs, and no autostart: libjack would otherwise spawn
// a jackd that outlives the test.
const bool kNoServer = [] {
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", ("orrinvale-none-" + std::to_string(getpid())).c_str(), 1);
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    return true;
}();

} // namespace

TEST(RtAudio, IsVersion6WithJackAlsaAndPulse)
{
    EXPECT_EQ(RtAudio::getVersion(), "6.0.1");
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    EXPECT_THAT(apis, UnorderedElementsAre(RtAudio::UNIX_JACK, RtAudio::LINUX_ALSA,
                                           RtAudio::LINUX_PULSE));
    EXPECT_EQ(RtAudio::getCompiledApiByName("jack"), RtAudio::UNIX_JACK);
}

TEST(RtAudio, JackWithoutServerHasNoDevicesAndRefusesToOpen)
{
    ASSERT_TRUE(kNoServer);
    std::string lastError;
    RtAudio audio(RtAudio::UNIX_JACK,
                  [&](RtAudioErrorType, const std::string& text) { lastError = text; });
    EXPECT_TRUE(audio.getDeviceIds().empty());

    RtAudio::StreamParameters out;
    out.deviceId = 129;
    out.nChannels = 2;
    unsigned int frames = 512;
    const auto started = std::chrono::steady_clock::now();
    const RtAudioErrorType result = audio.openStream(
        &out, nullptr, RTAUDIO_FLOAT32, 44100, &frames,
        [](void*, void*, unsigned int, double, RtAudioStreamStatus, void*) { return 0; });
    EXPECT_NE(result, RTAUDIO_NO_ERROR);
    EXPECT_FALSE(audio.isStreamOpen());
    EXPECT_FALSE(lastError.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(RtMidi, IsVersion6WithJackAndAlsa)
{
    EXPECT_EQ(RtMidi::getVersion(), "6.0.0");
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    EXPECT_THAT(apis, UnorderedElementsAre(RtMidi::UNIX_JACK, RtMidi::LINUX_ALSA));
}
