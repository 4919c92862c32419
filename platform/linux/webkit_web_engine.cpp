/*
 * Builds WebKitGTK contexts and the controllers that show views in them. CreateWebKitEnvironment
 * initialises GTK and constructs the environment at once but hands it over from the main loop,
 * while CreateWebKitController defers both the making and the hand-over. CreateEnvironment and
 * CreateController wrap these two for callers that know only the general interfaces. Requests for
 * the mapped-host scheme arrive in ServeMappedHost, which finds the folder through the requesting
 * view and streams the file; downloads pass on to the controller class.
 */
#include "platform/linux/webkit_web_engine.h"

#include <gio/gunixinputstream.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/linux/webkit_page_folder.h"
#include "platform/linux/webkit_sandbox.h"
#include "platform/linux/webkit_web_controller.h"
#include "platform/path_in_folder.h"
#include "platform/web_view.h"

namespace platform {
namespace {

using GFreeString = std::unique_ptr<gchar, decltype(&g_free)>;

// Runs task once from the UI thread's main loop, as the engine's
// completions never run inside the call that asked for them.
void RunLater(std::function<void()> task) {
  // The source owns the heap copy of the task: GLib calls the deleter when the source is removed,
  // so the task must not be deleted in the callback too.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void RefuseRequest(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

std::string MimeTypeOf(const char* path) {
  // No file data is passed, so the type is guessed from the name alone.
  const GFreeString contentType(g_content_type_guess(path, nullptr, 0, nullptr), g_free);
  const GFreeString mimeType(contentType ? g_content_type_get_mime_type(contentType.get()) : nullptr, g_free);
  return mimeType ? std::string(mimeType.get()) : std::string("application/octet-stream");
}

// Views live inside windows of other processes, which may vanish at any
// time; GTK then still talks about them later, from the main loop, where no
// trap can be set around the call. GDK ends the process on an X error
// outside a trap, so one trap stays open below all others for the life of
// the process (inner traps still see their own errors).
void IgnoreLateXErrors() {
  // The static initialiser runs once per process, so further environments do not push a second
  // trap.
  static const bool installed = [] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) {
      return false;
    }
    gdk_x11_display_error_trap_push(display);
    return true;
  }();
  (void)installed;
}

}  // namespace

WebKitWebEnvironment::WebKitWebEnvironment(const std::string& userDataFolder) {
  WebKitWebsiteDataManager* data = nullptr;
  if (!userDataFolder.empty()) {
    const std::string dataFolder = PathInFolder(userDataFolder, "data");
    const std::string cacheFolder = PathInFolder(userDataFolder, "cache");
    data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                    dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(),
                                                    nullptr));
  } else {
    data = webkit_website_data_manager_new(nullptr);
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the manager.
  g_object_unref(data);
  if (WebKitSandboxCanStart()) {
    // WebKit wants this set before the context starts its first web process, hence here in the
    // constructor.
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
  }
  webkit_web_context_register_uri_scheme(context_, kMappedHostScheme, ServeMappedHost, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Pages of the scheme then count as secure origins and may be used from secure pages without
  // being mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(security, kMappedHostScheme);
  g_signal_connect(context_, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

WebKitWebEnvironment::~WebKitWebEnvironment() {
  // Other holders of a reference can keep the context alive after this object.
  g_signal_handlers_disconnect_by_func(context_, reinterpret_cast<gpointer>(OnDownloadStarted), nullptr);
  g_object_unref(context_);
}

void WebKitWebEnvironment::CreateController(NativeWindow parentWindow, ControllerCompletion completion) {
  CreateWebKitController(parentWindow, [completion = std::move(completion)](std::unique_ptr<WebKitWebController> made) {
    completion(std::move(made));
  });
}

void WebKitWebEnvironment::CreateWebKitController(NativeWindow parentWindow, WebKitControllerCompletion completion) {
  // The weak pointer lets the environment go while the task waits; the completion is then never
  // called. Locking it keeps the context valid through Create and the completion.
  RunLater([environment = weak_from_this(), parentWindow, completion = std::move(completion)] {
    const std::shared_ptr<WebKitWebEnvironment> strong = environment.lock();
    if (!strong) {
      return;
    }
    completion(WebKitWebController::Create(strong->context_, parentWindow));
  });
}

void WebKitWebEnvironment::ServeMappedHost(WebKitURISchemeRequest* request, gpointer) {
  // The flag keeps percent escapes in the path: "/a%20b.png" is passed on in that form.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) {
    RefuseRequest(request);
    return;
  }
  const char* host = g_uri_get_host(uri);
  // The lookup goes by view, so one host name can stand for different folders in two views.
  const std::string folder =
      WebKitWebController::MappedFolder(webkit_uri_scheme_request_get_web_view(request), host ? host : "");
  const int fd = OpenFileBelowFolder(folder, g_uri_get_path(uri));
  // The path belongs to uri, so the name is copied before uri is released.
  const GFreeString fileName(g_path_get_basename(g_uri_get_path(uri)), g_free);
  g_uri_unref(uri);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) close(fd);
    RefuseRequest(request);
    return;
  }
  // TRUE makes the stream close the descriptor, so only the refusal path above closes it by hand.
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  webkit_uri_scheme_request_finish(request, stream, info.st_size, MimeTypeOf(fileName.get()).c_str());
  g_object_unref(stream);
}

void WebKitWebEnvironment::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebController::StartDownload(download);
}

bool WebKitWebEngine::CreateEnvironment(const std::string& userDataFolder, EnvironmentCompletion completion) {
  return CreateWebKitEnvironment(userDataFolder, [completion = std::move(completion)](
                                                     std::shared_ptr<WebKitWebEnvironment> environment) {
    completion(std::move(environment));
  });
}

bool WebKitWebEngine::CreateWebKitEnvironment(const std::string& userDataFolder,
                                              WebKitEnvironmentCompletion completion) {
  // Views are embedded into X11 windows.
  gdk_set_allowed_backends("x11");
  // On failure the completion never runs; the return value is the only report.
  if (!gtk_init_check(nullptr, nullptr)) {
    return false;
  }
  // Needs the default display, which GTK's initialisation has just opened.
  IgnoreLateXErrors();
  auto environment = std::make_shared<WebKitWebEnvironment>(userDataFolder);
  // The task holds a strong reference, so the environment lives at least until the completion has
  // run; it ends with the task unless the completion keeps a copy.
  RunLater([environment, completion = std::move(completion)] { completion(environment); });
  return true;
}

}  // namespace platform
