#pragma once

#include "platform/fake/fake_user_folders.h"
#include "platform/fake/fake_web_engine.h"
#include "platform/fake/fake_web_services.h"
#include "tests/webview/web_test_folders.h"
#include "webview/shared_environment.h"
#include "webview/web_view2_host.h"

namespace testsupport {

// Fake backings for a WebView2Host and the services that refer to them; not
// copyable, as the services hold references to the members.
struct FakeHostServices {
  FakeHostServices() = default;
  FakeHostServices(const FakeHostServices&) = delete;
  FakeHostServices& operator=(const FakeHostServices&) = delete;

  platform::FakeWebEngine engine;
  plugkit::SharedEnvironment shared;
  platform::FakeUserFolders folders = WebTestFolders();
  platform::FakeWindowMetrics metrics;
  platform::FakeShell shell;
  platform::FakeNetworkStatus network;
  plugkit::WebView2HostServices services{engine, shared, folders, metrics, shell, network};
};

}  // namespace testsupport
