// Orrinvale.clap as a host loads it: entry, factory, descriptor, and the
// life cycle of its instances under the strict host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clap/plugin-factory.h"
#include "tests/clap/harness/clap_module.h"
#include "tests/clap/harness/strict_host.h"

namespace clapharness {
namespace {

constexpr const char* kPluginId = "com.BRACKENFELL.Orrinvale";

class ClapModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_.Entry(), nullptr) << module_.Error(); }

  const clap_plugin_entry& Entry() const { return *module_.Entry(); }
  const clap_plugin_factory& Factory() const {
    return *static_cast<const clap_plugin_factory*>(Entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  }

  ClapModule module_{ORRINVALE_CLAP_PATH};
};

TEST_F(ClapModuleTest, EntryNamesVersionOneTwoTenAndOnlyThePluginFactory) {
  EXPECT_EQ(Entry().clap_version.major, 1u);
  EXPECT_EQ(Entry().clap_version.minor, 2u);
  EXPECT_EQ(Entry().clap_version.revision, 10u);
  void* handle = dlopen(ORRINVALE_CLAP_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Entry().get_factory(CLAP_PLUGIN_FACTORY_ID), dlsym(handle, "clap_factory"));
  dlclose(handle);
  for (const char* other : {"clap.plugin-factory/1", "clap.plugin-factor", "", "clap.preset-discovery-factory/2"}) {
    EXPECT_EQ(Entry().get_factory(other), nullptr) << other;
  }
  EXPECT_EQ(Entry().get_factory(nullptr), nullptr);
}

TEST_F(ClapModuleTest, DescriptorExistsOnlyBetweenInitAndDeinit) {
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  EXPECT_EQ(Factory().get_plugin_count(&Factory()), 1u);
  const clap_plugin_descriptor* descriptor = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 1), nullptr);
  EXPECT_EQ(descriptor->clap_version.major, 1u);
  EXPECT_EQ(descriptor->clap_version.minor, 2u);
  EXPECT_EQ(descriptor->clap_version.revision, 10u);
  EXPECT_STREQ(descriptor->id, kPluginId);
  EXPECT_STREQ(descriptor->name, "Orrinvale");
  EXPECT_STREQ(descriptor->vendor, "BRACKENFELL");
  ASSERT_NE(descriptor->url, nullptr);
  ASSERT_NE(descriptor->manual_url, nullptr);
  ASSERT_NE(descriptor->support_url, nullptr);
  EXPECT_STREQ(descriptor->manual_url, "");
  EXPECT_STREQ(descriptor->support_url, "");
  EXPECT_STREQ(descriptor->version, "1.0.8");
  EXPECT_STREQ(descriptor->description,
               "Orrinvale - a multi-channel meditation / self-feedback synth with layered visualizers");
  ASSERT_NE(descriptor->features, nullptr);
  EXPECT_STREQ(descriptor->features[0], "instrument");
  EXPECT_EQ(descriptor->features[1], nullptr);
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
}

TEST_F(ClapModuleTest, CreateNeedsInitAndTheExactId) {
  StrictHost host;
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), kPluginId), nullptr);
  ASSERT_TRUE(Entry().init("/folder/holding/the/module"));
  for (const char* wrong : {"com.BRACKENFELL.orrinvale", "com.BRACKENFELL.Orrinvale ", "com.BRACKENFELL", ""}) {
    EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), wrong), nullptr) << wrong;
  }
  EXPECT_EQ(Factory().create_plugin(&Factory(), host.Host(), nullptr), nullptr);
  EXPECT_EQ(Factory().create_plugin(&Factory(), nullptr, kPluginId), nullptr);
  EXPECT_TRUE(host.Violations().empty());
  Entry().deinit();
}

// Hosts nest init with instances: init, create, init, create, destroy,
// deinit, destroy, deinit. Every descriptor pointer handed out stays valid.
TEST_F(ClapModuleTest, DescriptorOutlivesNestedInitsAndInstances) {
  StrictHost first;
  StrictHost second;
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  const clap_plugin_descriptor* handedOut = Factory().get_plugin_descriptor(&Factory(), 0);
  ASSERT_NE(first.Create(Factory(), kPluginId), nullptr);
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), handedOut);
  ASSERT_NE(second.Create(Factory(), kPluginId), nullptr);
  EXPECT_EQ(first.Plugin()->desc, handedOut);
  first.Destroy();
  Entry().deinit();
  EXPECT_STREQ(handedOut->id, kPluginId);
  EXPECT_STREQ(second.Plugin()->desc->name, "Orrinvale");
  ASSERT_NE(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  second.Destroy();
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
  EXPECT_EQ(first.Create(Factory(), kPluginId), nullptr);
  EXPECT_STREQ(handedOut->version, "1.0.8");
  Entry().deinit();
  EXPECT_EQ(Factory().get_plugin_descriptor(&Factory(), 0), nullptr);
}

TEST_F(ClapModuleTest, TwoThreadsCreateAtOnce) {
  ASSERT_TRUE(Entry().init(ORRINVALE_CLAP_PATH));
  std::vector<const clap_plugin*> created(2, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      StrictHost host;
      created[i] = host.Create(Factory(), kPluginId);
      if (created[i] != nullptr && host.Init()) host.Destroy();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_NE(created[0], nullptr);
  EXPECT_NE(created[1], nullptr);
  EXPECT_NE(created[0], created[1]);
  Entry().deinit();
}

}  // namespace
}  // namespace clapharness
