#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace fw
{

class WebView;

// The plug-in's side of its editor: the web view it talks to, the script calls that
// send to the page, and the editor hooks. Everything here runs on the user-interface
// thread. Scripts sent while no web view is attached are dropped.
class EditorDelegate
{
public:
    // Message tag of JSON documents sent with SendJSONFromDelegate.
    static constexpr int kJsonMsgTag = -1;

    EditorDelegate() = default;
    virtual ~EditorDelegate() = default;
    EditorDelegate(const EditorDelegate&) = delete;
    EditorDelegate& operator=(const EditorDelegate&) = delete;

    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    // Commands from the page. Handles none; returns whether the message was handled.
    virtual bool OnArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* data);

    // Sends dataSize bytes to the page's SAMFD. A negative size, or a positive size
    // without data, sends nothing.
    void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data);
    // Sends the document's compact text with kJsonMsgTag. Text that is not valid UTF-8
    // makes the JSON library throw its type error; nothing is sent then.
    void SendJSONFromDelegate(const nlohmann::json& document);
    void sendControlValueToPage(int ctrlTag, double value);
    void sendControlMsgToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
    void sendMidiMsgToPage(int status, int data1, int data2);

    // Called with no arguments each time a web view is ready for content.
    void setEditorInitFunc(std::function<void()> initFunc);
    void attachWebView(WebView& webView) noexcept { mWebView = &webView; }
    void detachWebView() noexcept { mWebView = nullptr; }
    bool hasWebView() const noexcept { return mWebView != nullptr; }
    // Runs the editor initialisation function, if there is one.
    void notifyWebViewReady();

    void loadHtml(std::string_view html);
    void loadFile(std::string_view path);

protected:
    // SPVFD with a value that is already normalised.
    void sendParamValueScript(int paramIdx, double normalized);
    void evaluateScript(const std::string& script);

private:
    WebView* mWebView = nullptr;
    std::function<void()> mEditorInitFunc;
};

} // namespace fw
