// GTK 3 and WebKitGTK 4.1 under the virtual display tools/test-env starts:
// a web view loads a page and runs script in it.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

// Shared between the test and its callbacks, which receive its address as user data. It must
// therefore live as long as any of them can still run.
struct Page {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool finished = false;
    bool failed = false;
    std::string result;
    ~Page() { g_main_loop_unref(loop); }
};

// Runs the loop until the handler quits it or 20 s pass; false on timeout.
bool runFor(GMainLoop* loop)
{
    bool timedOut = false;
    // The timeout source holds the address of this local, so the source must be gone before the
    // function returns.
    struct Timeout { GMainLoop* loop; bool* timedOut; } t{loop, &timedOut};
    const guint source = g_timeout_add_seconds(20, [](gpointer p) {
        auto* t = static_cast<Timeout*>(p);
        *t->timedOut = true;
        g_main_loop_quit(t->loop);
        return G_SOURCE_REMOVE;
    }, &t);
    g_main_loop_run(loop);
    // A source that fired has already been removed by its G_SOURCE_REMOVE result, and its id is no
    // longer valid. Only one that did not fire is removed by hand.
    if (!timedOut)
        g_source_remove(source);
    return !timedOut;
}

} // namespace

TEST(GtkWebKit, WebViewLoadsHtmlAndEvaluatesScript)
{
    ASSERT_NE(g_getenv("DISPLAY"), nullptr) << "run through tools/test-env --display";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);

    Page page;
    // The handlers are connected before the load starts, so no signal is missed. The unary plus
    // turns the lambda into a function pointer, which the G_CALLBACK cast needs.
    g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent,
                                                          gchar*, GError*, gpointer p) {
        static_cast<Page*>(p)->failed = true;
        // FALSE lets other handlers of the signal run as well.
        return FALSE;
    }), &page);
    // Load-finished follows a failed load as well.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e,
                                                           gpointer p) {
        if (e == WEBKIT_LOAD_FINISHED) {
            static_cast<Page*>(p)->finished = true;
            g_main_loop_quit(static_cast<Page*>(p)->loop);
        }
    }), &page);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<html><head><title>smoke</title></head><body>ok</body></html>",
                              nullptr);
    ASSERT_TRUE(runFor(page.loop)) << "no load-finished within 20 s";
    EXPECT_TRUE(page.finished);
    EXPECT_FALSE(page.failed);

    // The call returns at once; its callback runs inside the second runFor and quits the loop on
    // success and on error alike, so a script error shows up in the result rather than as a
    // timeout.
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), "document.title + '/' + document.body.textContent", -1, nullptr,
        nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer p) {
            auto* page = static_cast<Page*>(p);
            GError* error = nullptr;
            // Null means failure with error set. Otherwise the caller owns the value and the
            // string made from it, and each is released in its own way.
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(source), res, &error)) {
                gchar* text = jsc_value_to_string(value);
                page->result = text;
                g_free(text);
                g_object_unref(value);
            } else {
                page->result = std::string("error: ") + error->message;
                g_error_free(error);
            }
            g_main_loop_quit(page->loop);
        },
        &page);
    ASSERT_TRUE(runFor(page.loop)) << "no script result within 20 s";
    EXPECT_EQ(page.result, "smoke/ok");

    // Destroying the window takes the contained view with it, while page, whose address the view's
    // handlers hold, still exists.
    gtk_widget_destroy(window);
}
