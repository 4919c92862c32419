// The built Orrinvale.vst3 loaded as a host loads it: module, factory,
// instances, state.
#include "tests/vst3/vst3_host_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace {

using Steinberg::kResultOk;

constexpr const char* kBundle = ORRINVALE_VST3_BUNDLE;
constexpr const char* kModuleFile = ORRINVALE_VST3_BUNDLE "/Contents/x86_64-linux/Orrinvale.so";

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
  EXPECT_DOUBLE_EQ(second->controller->getParamNormalized(0), 0.0);
  const std::string saved = first->SaveState();
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(saved, second->SaveState());
  ASSERT_EQ(second->LoadState(saved), kResultOk);
  EXPECT_EQ(second->SaveState(), saved);
  EXPECT_DOUBLE_EQ(second->controller->getParamNormalized(0), 0.6);
  EXPECT_NE(second->LoadState(saved.substr(0, saved.size() - 1)), kResultOk);
  EXPECT_EQ(second->SaveState(), saved);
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
  EXPECT_EQ(dlsym(module, "InitDll"), nullptr);
  ASSERT_TRUE(entry(module));
  Steinberg::IPluginFactory* first = getFactory();
  Steinberg::IPluginFactory* second = getFactory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(first->release(), 0u);
  Steinberg::IPluginFactory* again = getFactory();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->countClasses(), 1);
  again->release();
  EXPECT_TRUE(exit());
  dlclose(module);
}

}  // namespace
