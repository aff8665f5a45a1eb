#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "framework/editor/KeyPress.h"
#include "framework/editor/WebViewBridge.h"
#include "framework/os/WindowsSystem.h"
#include "framework/plugin/InstanceInfo.h"

namespace fw
{

class WebView;

// The plug-in's side of its editor: the web view it talks to, the script calls that
// send to the page, the messages the page posts and the editor hooks. Everything here
// runs on the user-interface thread, except that scripts may be sent from any thread
// on macOS. Scripts sent while no web view is attached are dropped.
//
// On macOS every script waits in a queue until the page has first reported itself ready
// and is then sent in order, right after the framework's "params" document; from then
// on, for the delegate's life, scripts go at once. The queue lives only while a web view
// is attached: closing the view before the page was ready empties it.
class EditorDelegate : public WebViewBridge
{
public:
    // Message tag of JSON documents sent with SendJSONFromDelegate.
    static constexpr int kJsonMsgTag = -1;
    // The address a page loaded from a file is shown under: this origin and the file's name.
    static constexpr std::string_view kFilePageOrigin = "https://plugin.localhost/";

    // Diagnostic lines of the page's arrival.
    static constexpr std::string_view kContentLoadedLine = "OnWebContentLoaded called!";
    static constexpr std::string_view kWebViewReadyLine = "WebView is now ready!";
    static constexpr std::string_view kSendingParamsLine = "Sending params via SendJSONFromDelegate";
    static constexpr std::string_view kJsReadyLine = "Received JSREADY message from JavaScript - DOM is ready!";

    // Receives each diagnostic line, without its line end.
    using DiagnosticSink = std::function<void(std::string_view line)>;

    explicit EditorDelegate(Platform platform = Platform::Windows);
    ~EditorDelegate() override = default;
    EditorDelegate(const EditorDelegate&) = delete;
    EditorDelegate& operator=(const EditorDelegate&) = delete;

    // ---- What the web view calls -----------------------------------------------------------
    // One message posted by the page. Text that is not a JSON object, an unknown "msg",
    // a missing or unusable member, or a command that fails drops that message only.
    void OnPageMessage(std::string_view json) override;
    // The page is there: sends the framework's "params" document, then OnEditorOpened.
    void OnWebContentLoaded() override;
    void OnWebViewReady() override { notifyWebViewReady(); }
    std::string EditorPageAddress() const override { return mPageAddress; }

    // ---- Hooks -------------------------------------------------------------------------------
    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    // Commands from the page. Handles none; returns whether the message was handled.
    virtual bool OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data);
    // A right click on a parameter's control; x and y in CSS pixels. Does nothing.
    virtual void OnContextMenuFromUI(int paramIdx, float x, float y, float dpr);

    // ---- Entries for the page's messages -------------------------------------------------------
    // Parameter entries; the index is within 0 .. pageParamCount() - 1 and the value 0 .. 1.
    virtual void setParamFromPage(int index, double normalized);
    virtual void beginParamGestureFromPage(int index);
    virtual void endParamGestureFromPage(int index);
    virtual void midiFromPage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // The space key goes to the host's window as a key-down, so that a host's transport
    // keeps working while the editor has the focus; other keys stay with the editor.
    // Returns whether the key was passed on.
    bool keyDownFromPage(const KeyPress& key);
    bool keyUpFromPage(const KeyPress& key);

    // ---- Sending to the page -------------------------------------------------------------------
    // Sends dataSize bytes to the page's SAMFD. A negative size, or a positive size
    // without data, sends nothing.
    void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data);
    // Sends the document's compact text with kJsonMsgTag. Text that is not valid UTF-8
    // makes the JSON library throw its type error; nothing is sent then.
    void SendJSONFromDelegate(const nlohmann::json& document);
    void sendControlValueToPage(int ctrlTag, double value);
    void sendControlMsgToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
    void sendMidiMsgToPage(int status, int data1, int data2);

    // ---- The web view and the window around it --------------------------------------------------
    // Called with no arguments each time a web view is ready for content.
    void setEditorInitFunc(std::function<void()> initFunc);
    void attachWebView(WebView& webView) noexcept { mWebView = &webView; }
    void detachWebView();
    bool hasWebView() const noexcept { return mWebView != nullptr; }
    // Runs the editor initialisation function, if there is one.
    void notifyWebViewReady();
    // The host's window that receives the space key; none at first.
    void setHostWindow(WindowsSystem& system, WindowHandle window) noexcept;
    void clearHostWindow() noexcept { mSystem = nullptr; }

    void loadHtml(std::string_view html);
    void loadFile(std::string_view path);

    // True from the first content-loaded step on, for the delegate's life.
    bool pageReady() const;
    Platform platform() const noexcept { return mPlatform; }

    // ---- The macOS script queue ------------------------------------------------------------------
    // Every script for the page on macOS: sent now when the page is ready, else held back
    // (only while a web view is attached).
    void EvaluateScriptWhenReady(const std::string& script);
    // Sends the held scripts in order. Scripts that other threads send meanwhile join the
    // queue behind them; a flush started while one runs leaves the work to it.
    void FlushPendingScripts();
    std::size_t pendingScriptCount() const;

    // Replaces where the diagnostic lines go (standard output at first); an empty sink
    // discards them.
    void setDiagnosticSink(DiagnosticSink sink) { mDiagnosticSink = std::move(sink); }

protected:
    // The parameters the page may address, and the framework's JSON description of one.
    virtual int pageParamCount() const { return 0; }
    virtual std::string pageParamDescription(int /*index*/) const { return "{}"; }

    // SPVFD with a value that is already normalised.
    void sendParamValueScript(int paramIdx, double normalized);
    void evaluateScript(const std::string& script);
    void writeDiagnostic(std::string_view line) const;

private:
    void dispatchPageMessage(std::string_view kind, const nlohmann::json& message);
    void sendArbitraryScript(int msgTag, const void* data, std::size_t size);

    // Evaluates in the web view, if there is one; never under mScriptQueueMutex, since
    // a view may answer at once with a message that sends again.
    void evaluateNow(std::string_view script);

    const Platform mPlatform;
    WebView* mWebView = nullptr;
    std::function<void()> mEditorInitFunc;
    std::string mPageAddress;
    // The last arbitrary message's script; kept so that the large ones sent on every
    // idle tick reuse one allocation.
    std::string mScript;
    WindowsSystem* mSystem = nullptr;
    WindowHandle mHostWindow = 0;
    DiagnosticSink mDiagnosticSink;

    mutable std::mutex mScriptQueueMutex;
    // Guarded by mScriptQueueMutex.
    std::deque<std::string> mScriptQueue;
    bool mPageReady = false;
    bool mFlushingScripts = false;
};

} // namespace fw
