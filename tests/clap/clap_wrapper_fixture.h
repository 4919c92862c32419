/*
 * Sets up a plug-in under a strict host in three depths, each built on the one before: created,
 * initialised, and processing at 48000 Hz with blocks of 1 to 512 frames. A test calls one of them
 * first, since host_ and plugin_ are null until then. Teardown runs for each test and turns the
 * violations the host gathered into failures.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/clap/harness/strict_host.h"
#include "tests/clap/test_clap_plugin.h"

namespace clapharness {

// A strict host with a TestClapPlugin created (not yet initialised); checks
// at the end that no call went out of place.
class ClapWrapperTest : public ::testing::Test {
 protected:
  void Make(HostOptions hostOptions = {}, TestClapPlugin::Options pluginOptions = {}) {
    host_ = std::make_unique<StrictHost>(hostOptions);
    host_->CreateWith([&](const clap_host* clapHost) {
      plugkit::InstanceContext context;
      context.clapHost = clapHost;
      // The fixture keeps this pointer only to look inside the plug-in and never deletes it; the
      // host's destroy call ends its life.
      plugin_ = new TestClapPlugin(context, pluginOptions);
      return plugin_->ClapPlugin();
    });
  }
  void MakeInitialized(HostOptions hostOptions = {}, TestClapPlugin::Options pluginOptions = {}) {
    Make(hostOptions, pluginOptions);
    ASSERT_TRUE(host_->Init());
  }
  void MakeProcessing(HostOptions hostOptions = {}, TestClapPlugin::Options pluginOptions = {}) {
    MakeInitialized(hostOptions, pluginOptions);
    ASSERT_TRUE(host_->Activate(48000.0, 1, 512));
    ASSERT_TRUE(host_->StartProcessing());
  }

  void TearDown() override {
    if (host_ == nullptr) return;
    // Destroys before reading the violations, so that wrong calls made during the shutdown count
    // too.
    if (host_->State() != PluginState::Destroyed) host_->Destroy();
    EXPECT_EQ(host_->Violations(), std::vector<std::string>{});
  }

  template <typename Extension>
  const Extension& Ext(const char* id) {
    const Extension* extension = host_->PluginExtension<Extension>(id);
    EXPECT_NE(extension, nullptr) << id;
    return *extension;
  }
  const clap_plugin* P() const { return host_->Plugin(); }

  std::unique_ptr<StrictHost> host_;
  TestClapPlugin* plugin_ = nullptr;
};

}  // namespace clapharness
