/*
 * Hosts the editor page in a WebKit view and relays messages between the page and the bridge.
 * OpenWebView builds a configuration with a message handler, preference keys and three user
 * scripts, asks the factory for a view, keeps both and then tells the bridge the view is ready.
 * CloseWebView undoes the handler and delegate registrations. Scripts and loads reach the page
 * only while a view is open, and each page message returns to the bridge as indented JSON text.
 */
#include "platform/MacWebView.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/editor/DiagnosticLine.h"

namespace
{
using fw::webkit::UserScript;
using fw::webkit::UserScriptInjectionTime;

// Defines the page's sender before any of the page's own scripts run.
constexpr std::string_view kSendMessageScript =
    "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }";

// Fixes the page's scale to the view's once the document has been parsed.
constexpr std::string_view kViewportScript =
    "var meta = document.createElement('meta'); meta.name = 'viewport';"
    "                                "
    "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, shrink-to-fit=YES';"
    "                                "
    "var head = document.getElementsByTagName('head')[0];"
    "                                "
    "head.appendChild(meta);";

// Announces the page ready a little after it has loaded, in case its own announcements
// came before the view could hear them.
constexpr std::string_view kReadyScript =
    "window.addEventListener('load', function() { setTimeout(function() {"
    "                                 "
    "console.log(\"sending JSREADY\");"
    "                                 "
    "IPlugSendMsg({'msg': 'JSREADY'})"
    "                               "
    "}, 100)});";

// Configuration and preference keys.
constexpr std::string_view kUniversalFileAccessKey = "allowUniversalAccessFromFileURLs";
constexpr std::string_view kDeveloperExtrasKey = "developerExtrasEnabled";
// These two are always set, so the page may paste and use the clipboard from script.
constexpr std::string_view kDomPasteKey = "DOMPasteAllowed";
constexpr std::string_view kClipboardKey = "javaScriptCanAccessClipboard";

// Spaces per indent level in the JSON text handed to the bridge.
constexpr int kMessageIndent = 2;

// Gives the directory part of a path with its trailing slash kept: "/a/b/page.html" gives "/a/b/",
// and a bare "page.html" gives ".".
std::string folderOf(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash + 1));
}
} // namespace

MacWebView::MacWebView(fw::WebViewBridge& bridge, fw::webkit::WebKitViewFactory factory)
    : mBridge(bridge), mFactory(std::move(factory)), mDiagnosticSink(fw::writeLineToStandardOutput)
{
}

// Closing here unregisters the message handler and clears the navigation delegate, so neither is
// left pointing at this object.
MacWebView::~MacWebView() { CloseWebView(); }

std::shared_ptr<fw::webkit::WebViewConfiguration> MacWebView::makeConfiguration()
{
    auto configuration = std::make_shared<fw::webkit::WebViewConfiguration>();
    auto preferences = std::make_shared<fw::webkit::WebPreferences>();
    auto content = std::make_shared<fw::webkit::UserContentController>();
    configuration->userContentController = content;
    // File URL universal access is a configuration value, unlike the other keys, which go to the
    // preferences.
    configuration->values.insert_or_assign(std::string(kUniversalFileAccessKey), true);

    // Registers this object for messages posted under kMessageHandlerName; CloseWebView removes it
    // under the same name.
    content->addScriptMessageHandler(*this, kMessageHandlerName);

    if (mDevToolsEnabled)
        preferences->values.insert_or_assign(std::string(kDeveloperExtrasKey), true);
    preferences->values.insert_or_assign(std::string(kDomPasteKey), true);
    preferences->values.insert_or_assign(std::string(kClipboardKey), true);
    configuration->preferences = preferences;

    // The sender is injected at document start so the page's own scripts can call it; the viewport
    // script waits for document end, when the head exists.
    content->addUserScript(UserScript{std::string(kSendMessageScript), UserScriptInjectionTime::AtDocumentStart, true});
    content->addUserScript(UserScript{std::string(kViewportScript), UserScriptInjectionTime::AtDocumentEnd, true});
    content->addUserScript(UserScript{std::string(kReadyScript), UserScriptInjectionTime::AtDocumentStart, true});
    return configuration;
}

std::shared_ptr<fw::webkit::WebKitView> MacWebView::OpenWebView(double x, double y, double width, double height)
{
    // Any earlier view is closed first, so reopening replaces it rather than leaving two
    // registered.
    CloseWebView();
    auto configuration = makeConfiguration();
    // Without a factory, or when the factory yields no view, nothing is kept and nullptr is
    // returned.
    auto view = mFactory ? mFactory({x, y, width, height}, configuration) : nullptr;
    if (!view)
        return nullptr;
    if (!mOpaque)
        view->setDrawsBackground(false);
    view->setAllowsMagnification(false);
    view->setNavigationDelegate(this);

    // View and configuration are stored before the bridge is told it is ready, so scripts it sends
    // at once reach the view.
    mConfiguration = std::move(configuration);
    mWebView = view;
    mBridge.OnWebViewReady();
    return view;
}

void MacWebView::CloseWebView()
{
    if (mConfiguration && mConfiguration->userContentController)
        mConfiguration->userContentController->removeScriptMessageHandler(kMessageHandlerName);
    if (mWebView)
    {
        mWebView->setNavigationDelegate(nullptr);
        mWebView->removeFromSuperview();
    }
    mWebView.reset();
    mConfiguration.reset();
}

void MacWebView::evaluateScript(std::string_view script)
{
    // Scripts sent while no view is open are dropped, and the completion result is ignored.
    if (mWebView)
        mWebView->evaluateJavaScript(std::string(script), [](bool /*succeeded*/) {});
}

void MacWebView::loadHtml(std::string_view html)
{
    if (mWebView)
        mWebView->loadHTMLString(std::string(html), {});
}

void MacWebView::loadFile(std::string_view path)
{
    if (mWebView)
        mWebView->loadFileURL(std::string(path), folderOf(path));
}

void MacWebView::didReceiveScriptMessage(const fw::webkit::ScriptMessage& message)
{
    // Messages under any other handler name are ignored.
    if (message.name != kMessageHandlerName)
        return;
    std::string text;
    try
    {
        text = message.body.dump(kMessageIndent);
    }
    catch (const nlohmann::json::type_error&)
    {
        return; // text that is not UTF-8 has no JSON form
    }
    mBridge.OnPageMessage(text);
}

void MacWebView::didFinishNavigation()
{
    // Reports each finished navigation as a fixed line to the diagnostic sink, which the
    // constructor sets to write to standard output.
    if (mDiagnosticSink)
        mDiagnosticSink(kFinishedNavigationLine);
}
