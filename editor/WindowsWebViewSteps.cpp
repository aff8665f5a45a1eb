#include "editor/WindowsWebViewSteps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "framework/os/Utf16ToUtf8.h"

namespace
{
// Defines the page's sender before any of the page's own scripts run.
constexpr std::string_view kSendMessageScript = "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};";

// Keys typed into form fields or editable text belong to the page and are never passed on.
constexpr std::string_view kUnlessTyping =
    "var a = document.activeElement; "
    "if(!(a && (a.isContentEditable || a.matches('input, select, textarea'))))";

// Every key press and release outside a field goes to the plug-in as SKPFUI; the
// framework's key-down entry turns only the space key into a key-down for the host.
std::string keyScript(std::string_view event, std::string_view isUp)
{
    std::string script = "document.addEventListener('";
    script.append(event)
        .append("', function(e) { ")
        .append(kUnlessTyping)
        .append(" { IPlugSendMsg({'msg': 'SKPFUI', 'keyCode': e.keyCode, 'utf8': e.key, 'S': e.shiftKey, "
                "'C': e.ctrlKey, 'A': e.altKey, 'isUp': ")
        .append(isUp)
        .append("}); }});");
    return script;
}

// The JSON form of the bare string that the page's older key script posted for every key.
constexpr std::string_view kLegacySpaceMessage = "\"kp32\"";

constexpr std::array<std::string_view, 2> kWebSchemes = {"http", "https"};

// True for http: and https: addresses, whatever the case of the scheme.
bool isWebAddress(std::string_view address)
{
    const auto colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(address.substr(0, colon));
    std::ranges::transform(scheme, scheme.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::find(kWebSchemes, scheme) != kWebSchemes.end();
}

// Runs one event handler's work. Nothing may leave a handler that the web view calls:
// what the plug-in throws (a document it cannot write, an allocation) ends that event only.
template <typename Work>
fw::HResult guarded(Work&& work) noexcept
{
    try
    {
        work();
        return fw::kOk;
    }
    catch (...)
    {
        return fw::kFailed;
    }
}
} // namespace

WindowsWebViewSteps::WindowsWebViewSteps(fw::WebViewBridge& bridge, fw::WindowsSystem& system) noexcept
    : mBridge(bridge), mSystem(system)
{
}

fw::HResult WindowsWebViewSteps::OnWebViewControllerCreated(fw::HResult /*result*/,
                                                            std::shared_ptr<fw::WebViewController> controller)
{
    if (controller)
    {
        mController = std::move(controller);
        mWebView = mController->coreWebView();
    }
    if (!mWebView)
        return fw::kOk;

    // The view's own errors are not ours to act on: each step goes ahead regardless.
    return guarded([this] {
        mController->setVisible(mVisible);
        applySettings();
        addDocumentScripts();
        registerHandlers();
        mController->setBounds(mBounds);
        mBridge.OnWebViewReady();
    });
}

fw::HResult WindowsWebViewSteps::OnWebMessageReceived(fw::CoreWebView& /*sender*/, const fw::WebMessageArgs& args)
{
    return guarded([&] {
        const std::string text = fw::utf16ToUtf8(args.json);
        // The page's SKPFUI key-down already gives the host its one space key-down, so a
        // bare "kp32" could only add a second one, or a space for some other key: dropped.
        if (text != kLegacySpaceMessage)
            mBridge.OnPageMessage(text);
    });
}

void WindowsWebViewSteps::applySettings()
{
    fw::WebViewSettings& settings = mWebView->settings();
    settings.setScriptsEnabled(true);
    settings.setDefaultScriptDialogsEnabled(true);
    settings.setWebMessagesEnabled(true);
    settings.setDefaultContextMenusEnabled(mDevToolsEnabled);
    settings.setDevToolsEnabled(mDevToolsEnabled);
}

void WindowsWebViewSteps::addDocumentScripts()
{
    mWebView->addDocumentCreatedScript(std::string(kSendMessageScript));
    mWebView->addDocumentCreatedScript(keyScript("keydown", "false"));
    mWebView->addDocumentCreatedScript(keyScript("keyup", "true"));
}

void WindowsWebViewSteps::registerHandlers()
{
    mTokens.webMessage = mWebView->addWebMessageHandler(
        [this](fw::CoreWebView& sender, fw::WebMessageArgs& args) { return OnWebMessageReceived(sender, args); });
    mTokens.navigationStarting =
        mWebView->addNavigationStartingHandler([this](fw::CoreWebView&, fw::NavigationStartingArgs& args) {
            return guarded([&] { onNavigationStarting(args); });
        });
    mTokens.navigationCompleted =
        mWebView->addNavigationCompletedHandler([this](fw::CoreWebView&, fw::NavigationCompletedArgs& args) {
            return guarded([&] { onNavigationCompleted(args); });
        });
    mTokens.newWindow = mWebView->addNewWindowHandler([this](fw::CoreWebView&, fw::NewWindowArgs& args) {
        return guarded([&] { onNewWindowRequested(args); });
    });
}

void WindowsWebViewSteps::onNavigationStarting(fw::NavigationStartingArgs& args) const
{
    // The view shows the editor page and nothing else: its scripts talk to the plug-in.
    // Refused until the page's address is known, so a failure to learn it refuses too.
    args.cancel = true;
    const std::string pageAddress = mBridge.EditorPageAddress();
    args.cancel = pageAddress.empty() || args.address != pageAddress;
}

void WindowsWebViewSteps::onNavigationCompleted(const fw::NavigationCompletedArgs& args)
{
    if (args.succeeded)
        mBridge.OnWebContentLoaded();
}

void WindowsWebViewSteps::onNewWindowRequested(fw::NewWindowArgs& args)
{
    // Only web pages go to the system's browser; anything else could start a program or
    // open a file, so it is opened neither there nor in a window of the view's own.
    if (!isWebAddress(args.address))
    {
        args.handled = true;
        return;
    }
    if (mSystem.isInternetConnected() && mSystem.openWithSystem(args.address))
        args.handled = true;
}
