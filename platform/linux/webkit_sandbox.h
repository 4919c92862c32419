#pragma once

namespace platform {

// Whether the WebKit sandbox can start here: it needs user namespaces
// (tried with bubblewrap), and a failed start aborts the process.
bool WebKitSandboxCanStart();

}  // namespace platform
