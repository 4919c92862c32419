// The built Orrinvale.vst3 loaded as a host loads it: module, factory,
// instances, state.
#include "tests/vst3/vst3_host_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace {

using Steinberg::kResultOk;

// Loads the built module from disk and checks it from outside, through its exported functions and
// the VST3 interfaces. Most tests share a fixture that loads the bundle afresh and makes instances
// from its host. The sound test plays one instance, saves its state, restores that into new ones
// and compares their output at both sample sizes. The last test goes beneath the harness and calls
// the module's entry points itself.
constexpr const char* kBundle = ORRINVALE_VST3_BUNDLE;
// Joined by the compiler from adjacent literals, so the macro has to expand to a string literal.
constexpr const char* kModuleFile = ORRINVALE_VST3_BUNDLE "/Contents/x86_64-linux/Orrinvale.so";

// The host is a member, so each test gets its own load of the bundle. A failed load stops the test
// in SetUp, before its body uses the factory.
class LoadedBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Load(kBundle, error)) << error;
  }

  testsupport::Vst3Host host;
};

TEST_F(LoadedBundle, TheFactoryNamesTheMakerAndItsOneInstrument) {
  const VST3::Hosting::FactoryInfo info = host.Factory().info();
  EXPECT_EQ(info.vendor(), "BRACKENFELL");
  EXPECT_EQ(info.url(), "https://brackenfell.example");
  EXPECT_EQ(info.email(), "contact@brackenfell.example");
  EXPECT_EQ(info.flags(), Steinberg::PFactoryInfo::kUnicode);
  // The count is asserted because front() below needs at least one class.
  ASSERT_EQ(host.Factory().classCount(), 1u);
  const VST3::Hosting::ClassInfo cls = host.Factory().classInfos().front();
  EXPECT_EQ(cls.ID().toString(), "0DE7AEF2DE004E4F4B4C505157767274");
  EXPECT_EQ(cls.category(), "Audio Module Class");
  EXPECT_EQ(cls.name(), "Orrinvale");
  EXPECT_EQ(cls.subCategoriesString(), "Instrument|Synth");
  EXPECT_EQ(cls.version(), "1.0.8");
  EXPECT_EQ(cls.vendor(), "BRACKENFELL");
  EXPECT_EQ(cls.cardinality(), Steinberg::PClassInfo::kManyInstances);
  EXPECT_EQ(cls.classFlags(), 2u);
}

TEST_F(LoadedBundle, InstancesAreIndependentAndTheirStateGoesAcross) {
  std::unique_ptr<testsupport::Vst3Instance> first = host.Instantiate();
  std::unique_ptr<testsupport::Vst3Instance> second = host.Instantiate();
  ASSERT_TRUE(first && first->IsConnected());
  ASSERT_TRUE(second && second->IsConnected());
  ASSERT_EQ(first->controller->setParamNormalized(0, 0.6), kResultOk);
  // A value set on the first instance must not show in the second, which would happen if
  // parameters lived in data shared across the module.
  EXPECT_DOUBLE_EQ(second->controller->getParamNormalized(0), 0.0);
  const std::string saved = first->SaveState();
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(saved, second->SaveState());
  ASSERT_EQ(second->LoadState(saved), kResultOk);
  // Saving again right after loading must give the same bytes, so nothing is lost or reordered on
  // the way.
  EXPECT_EQ(second->SaveState(), saved);
  EXPECT_DOUBLE_EQ(second->controller->getParamNormalized(0), 0.6);
  // A state that is one byte short must be refused as a whole. The next line checks that no part
  // of it was applied before the end was found missing.
  EXPECT_NE(second->LoadState(saved.substr(0, saved.size() - 1)), kResultOk);
  EXPECT_EQ(second->SaveState(), saved);
}

// Blocks of a drone with both channels up, a few notes and controller moves,
// as a host plays it.
std::vector<double> Play(testsupport::Vst3Instance& instance, int blocks) {
  std::vector<double> samples;
  for (int b = 0; b < blocks; ++b) {
    std::vector<Steinberg::Vst::Event> events;
    Steinberg::Vst::Event note{};
    note.type = Steinberg::Vst::Event::kNoteOnEvent;
    note.sampleOffset = 17;
    // The pitch climbs one key per block from 48, so forty blocks reach 87. No note-off is sent,
    // and the note starts at sample 17, inside the block rather than at its edge.
    note.noteOn = {0, static_cast<Steinberg::int16>(48 + b), 0.0f, 0.8f, 0, -1};
    events.push_back(note);
    // Parameter 65545 steps from 0 to 0.9 and falls back every ten blocks. Parameters 0 and 8 go
    // to 1.0 in the first block and are not sent again.
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> changes = {{65545, 0.1 * (b % 10)}};
    if (b == 0) changes.insert(changes.end(), {{0, 1.0}, {8, 1.0}});
    EXPECT_EQ(instance.Process(256, events, changes), kResultOk);
    // Whichever sample size the instance runs at, its samples end up as doubles in one list.
    // Channels follow each other whole within a block, so equal indexes in two runs mean the same
    // channel and frame.
    for (const auto& channel : instance.output32) samples.insert(samples.end(), channel.begin(), channel.end());
    for (const auto& channel : instance.output64) samples.insert(samples.end(), channel.begin(), channel.end());
  }
  return samples;
}

double Peak(const std::vector<double>& samples) {
  double peak = 0.0;
  for (double s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST_F(LoadedBundle, PlaysAndARestoredInstancePlaysTheSameIn32And64Bits) {
  std::unique_ptr<testsupport::Vst3Instance> player = host.Instantiate();
  ASSERT_TRUE(player && player->IsConnected());
  ASSERT_TRUE(player->Start(48000.0, 256, Steinberg::Vst::kSample32));
  const std::vector<double> played = Play(*player, 40);
  // Forty blocks of two channels with 256 frames give 20480 samples. A larger count would mean
  // that both output lists had been filled.
  ASSERT_EQ(played.size(), 40u * 2 * 256);
  EXPECT_GT(Peak(played), 0.01);
  EXPECT_LE(Peak(played), 1.0);
  player->Stop();
  const std::string saved = player->SaveState();
  ASSERT_FALSE(saved.empty());

  std::vector<double> outputs[2];
  const Steinberg::int32 sizes[2] = {Steinberg::Vst::kSample32, Steinberg::Vst::kSample64};
  // Both instances start from the same saved state and get the same events, so the sample size is
  // the one thing that differs between the two runs.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<testsupport::Vst3Instance> restored = host.Instantiate();
    ASSERT_EQ(restored->LoadState(saved), kResultOk);
    EXPECT_EQ(restored->SaveState(), saved);
    ASSERT_TRUE(restored->Start(48000.0, 256, sizes[i]));
    outputs[i] = Play(*restored, 40);
  }
  ASSERT_EQ(outputs[0].size(), outputs[1].size());
  EXPECT_GT(Peak(outputs[1]), 0.01);
  // The largest difference at any index. Rounding to float moves a value below 1 by at most 2^-25,
  // about 3e-8, so the limit leaves a factor of two.
  double worst = 0.0;
  for (std::size_t i = 0; i < outputs[0].size(); ++i) {
    worst = std::max(worst, std::fabs(outputs[0][i] - outputs[1][i]));
  }
  // The 32-bit output is the 64-bit one rounded to float.
  EXPECT_LE(worst, 6e-8);
}

TEST(ModuleEntry, GetPluginFactoryHandsOutOneFactoryWhileItLives) {
  void* module = dlopen(kModuleFile, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  using EntryFunction = bool (*)(void*);
  using FactoryFunction = Steinberg::IPluginFactory* (*)();
  auto entry = reinterpret_cast<EntryFunction>(dlsym(module, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
  auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(module, "GetPluginFactory"));
  ASSERT_TRUE(entry && exit && getFactory);
  // InitDll is the Windows entry name and must not be exported from the Linux module.
  EXPECT_EQ(dlsym(module, "InitDll"), nullptr);
  ASSERT_TRUE(entry(module));
  Steinberg::IPluginFactory* first = getFactory();
  Steinberg::IPluginFactory* second = getFactory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Each GetPluginFactory call adds a reference to the same object, so the two releases return 1
  // and then 0. After the 0 both pointers are dead, and the next call has to build a new factory
  // instead of handing out the old address as if it still lived.
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);
  Steinberg::IPluginFactory* again = getFactory();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->countClasses(), 1);
  // The factory's code lies in the module, so the last reference goes before ModuleExit, and
  // dlclose comes after both.
  again->release();
  EXPECT_TRUE(exit());
  dlclose(module);
}

}  // namespace
